/*
 * Fills a resource module with the texts and small icons that the connection dialogs look up by
 * number. The texts come from a constant table, while the icons are painted at run time, so no
 * image file is read. Each drawing starts from the same transparent 16 by 16 canvas and is handed
 * back by value, so the drawing functions share no state. The one function outside the unnamed
 * namespace ties texts and pictures to their numbers.
 */
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"

#include "platform/ui/ResourceModule.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The table is walked whole, so a new row is registered without a count to adjust. A text with %s
// is a format string that takes exactly one string argument; a changed wording must keep that
// single %s.
constexpr Text kTexts[] = {
    {IDS_FORM_NOT_FILLED, "Form is not filled"},
    {IDS_REMOVE_SELECTED, "Are you sure you want to remove selected elements ?"},
    {IDS_SYNOPTIC_TITLE, "Synoptic table"},
    {IDS_SYNOPTIC_ACTIVE, "Active"},
    {IDS_SYNOPTIC_CHECKING, "Checking"},
    {IDS_SYNOPTIC_INACTIVE, "Inactive"},
    {IDS_SYNOPTIC_NOT_TESTED, "Not tested"},
    {IDS_SYNOPTIC_COL_NR, "Nr"},
    {IDS_SYNOPTIC_COL_NAME, "Name"},
    {IDS_SYNOPTIC_COL_STATE, "State"},
    {IDS_COL_SERVER_NAME, "           Server name           "},
    {IDS_COL_LOGIN, "Login"},
    {IDS_SERVER_EVENTS, "Server events"},
    {IDS_ADDRESS_BOOK, "Address book"},
    {IDS_CONNECTION, "Connection"},
    {IDS_ENTER_PASSWORD, "Enter password :"},
    {IDS_CHOOSE_PASSWORD, "Choose your password :"},
    {IDS_PASSWORDS_DIFFER, "Passwords don't match !"},
    {IDS_PASSWORD_EMPTY, "Password must not be empty !"},
    {IDS_PASSWORD_WRONG, "Incorrect password !"},
    {IDS_TAB_SERVERS, "Servers"},
    {IDS_TAB_OPTIONS, "Options"},
    {IDS_TAB_CONNECTIONS, "Connections"},
    {IDS_SLOT_SERVER, "SERVER"},
    {IDS_CHOOSE_SERVER, "Choose server:"},
    {IDS_NEW_ITEM, "New item"},
    {IDS_SERVER_NAME_INVALID, "Every server needs a name of its own: groups find their servers by name.\r\n'%s'"},
    {IDS_GROUP_NAME_INVALID, "Every connection group needs a name of its own.\r\n'%s'"},
    {IDS_ADDRESS_SAVE_FAILED, "The address book could not be saved. Nothing was changed.\r\n%s"},
    {IDS_SETTINGS_SET_NOT_DELETED, "The stored settings of the deleted group %s could not be removed."},
    {IDS_EVENT_PASSWORD_REQUIRED, "Choose a password before you enable listening for server events."},
    {IDS_STATE_DISCONNECTED, "Disconnected"},
    {IDS_ROW_CONNECT, "Connect ..."},
    {IDS_ROW_DISCONNECT, "Disconnect"},
    {IDS_NO_DIALUP, "No dialup connection"},
    {IDS_CONNECTION_LIST, "Connection list"},
    {IDS_CONNECTIONS_TAB, "Connections"},
    {IDS_GO_TO_CONNECTION_LIST, "Go to connection list dialog"},
};

QImage Canvas()
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A QImage made from a size and format starts with undefined pixels, so it has to be cleared
    // before anything is painted on it.
    icon.fill(Qt::transparent);
    return icon;
}

// Two plugs meeting.
QImage ConnectionIcon()
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 149, 107), 2));
    p.drawLine(1, 8, 6, 8);
    p.drawLine(10, 8, 15, 8);
    // Without a pen the rectangles fill just their own size, columns 5 to 7 and 9 to 10, which
    // leaves column 8 as the gap. They come after the lines to cover their inner ends.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(193, 197, 200));
    p.drawRect(5, 4, 3, 8);
    p.drawRect(9, 5, 2, 6);
    return icon;
}

QImage BookIcon()
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setPen(QColor(38, 38, 38));
    p.setBrush(QColor(111, 119, 128));
    p.drawRect(3, 1, 10, 13);
    p.setPen(QColor(255, 149, 107));
    for (int y = 4; y <= 10; y += 3)
        p.drawLine(5, y, 11, y);
    return icon;
}

QImage KeyIcon()
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 200, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(1, 4, 6, 6);
    p.drawLine(7, 7, 15, 7);
    p.drawLine(12, 7, 12, 11);
    p.drawLine(15, 7, 15, 10);
    return icon;
}

QImage ListIcon()
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setPen(QColor(193, 197, 200));
    for (int y = 3; y <= 12; y += 3) {
        p.fillRect(2, y, 2, 2, QColor(255, 149, 107));
        p.drawLine(6, y, 14, y);
    }
    return icon;
}

QImage ArrowIcon(bool up)
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(193, 197, 200));
    // Qt's y axis grows downwards: the up arrow has its tip at y 3 and its base at y 11, the down
    // arrow its base at y 5 and its tip at y 13.
    const QPolygon shape = up ? QPolygon({QPoint(8, 3), QPoint(14, 11), QPoint(2, 11)})
                              : QPolygon({QPoint(2, 5), QPoint(14, 5), QPoint(8, 13)});
    p.drawPolygon(shape);
    return icon;
}

QImage BellIcon()
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 90));
    // Pie angles count in sixteenths of a degree, so 180 * 16 is a half turn. The ellipse spans y
    // 2 to 20 with its centre at y 11; the upper half forms the dome, and the small circle hangs
    // below it from y 11.
    p.drawPie(2, 2, 12, 18, 0, 180 * 16);
    p.drawEllipse(6, 11, 4, 4);
    return icon;
}

QImage StateIcon(QColor colour)
{
    QImage icon = Canvas();
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(38, 38, 38), 1));
    p.setBrush(colour);
    p.drawEllipse(2, 2, 12, 12);
    return icon;
}

} // namespace

void AddConnectionDialogResources(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);
    module.AddIcon(ResourceIdName(IDI_CONNECTION), ConnectionIcon());
    module.AddIcon(ResourceIdName(IDI_ADDRESS_BOOK), BookIcon());
    module.AddIcon(ResourceIdName(IDI_KEY), KeyIcon());
    module.AddIcon(ResourceIdName(IDI_CONNECTION_LIST), ListIcon());
    module.AddIcon(ResourceIdName(IDI_ADDRESS_MOVE_UP), ArrowIcon(true));
    module.AddIcon(ResourceIdName(IDI_ADDRESS_MOVE_DOWN), ArrowIcon(false));
    module.AddIcon(ResourceIdName(IDI_SERVER_EVENTS), BellIcon());
    // The position in this array is the reachability state added to IDI_SYNOPTIC_STATE0, so the
    // order is fixed: state 4, for example, becomes icon 3714 in red. States 2 and 3 share one
    // yellow. The loop bound below must match the number of colours.
    const QColor states[] = {QColor(150, 150, 150), QColor(70, 190, 90), QColor(240, 200, 60),
                             QColor(240, 200, 60), QColor(220, 60, 50)};
    for (UINT i = 0; i < 5; ++i)
        module.AddIcon(ResourceIdName(IDI_SYNOPTIC_STATE0 + i), StateIcon(states[i]));
}
