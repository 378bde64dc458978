/*
 * Supplies the English texts and the icons that the alarm windows look up by number.
 * AddAlarmResources is the one way in: it passes a constant table of texts to the module, then
 * paints each icon in memory, so no picture files are needed. The lamps share one drawing routine
 * and differ in their colour alone, while the bell and the cross are drawn by routines of their
 * own. No state is kept between calls.
 */
#include "client/ui/dialogs/alarm/AlarmResources.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The numbers must differ from one another: an entry replaces an earlier one of the same number,
// so a duplicate would lose a text. The strings are literals, so the table owns nothing.
constexpr Text kTexts[] = {
    {alarm_text::kRemoveSelected, "Are you sure you want to remove selected elements ?"},
    {alarm_text::kLayoutStored, "Current layout was stored as an alarm layout for this input."},
    {alarm_text::kEvents, "EVENTS"},
    {alarm_text::kDeleteAllEvents, "Delete all events ?"},
    {alarm_text::kTooManyConnections,
     "Only 16 active connections allowed at the same time. You have to disconnect from some servers. Do it now ?"},
    {alarm_text::kNotConnected, "The server could not be connected."},
    {alarm_text::kActiveLimit, "16 connections are active already."},
    {alarm_text::kNoFreeSlot, "Every connection slot serves a server of the address book."},
    {alarm_text::kBadCamera, "Enter a server from 1 to 64 and a camera from 1 to 32."},
    {alarm_text::kAlarmInputs, "Alarm inputs"},
    {alarm_text::kInputButtons, "Input buttons"},
    {alarm_text::kLoading, "Loading alarms. Please wait ..."},
    {alarm_text::kNoAlarms, "No alarms recorded."},
    {alarm_text::kLastAlarms, "Last 10 alarms: "},
    {alarm_text::kOutputButtons, "Output buttons"},
    {alarm_text::kOut, "OUT"},
    {alarm_text::kIn, "IN"},
    {alarm_text::kOff, "OFF"},
};

// A round lamp in the colour with a dark rim.
QImage Lamp(QColor colour)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill the area around the drawing would
    // show garbage.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(38, 38, 38), 2));
    // The light sits up and left of the lamp's centre (16, 16), which gives the round look. Beyond
    // 16 pixels from (12, 12) the gradient stays at the plain colour.
    QRadialGradient light(QPointF(12, 12), 16);
    light.setColorAt(0, colour.lighter(160));
    light.setColorAt(1, colour);
    p.setBrush(light);
    p.drawEllipse(4, 4, 24, 24);
    return icon;
}

// The alarm input: a bell.
QImage Bell()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 149, 107));
    QPainterPath bell;
    bell.moveTo(6, 24);
    // The two curves mirror each other about x = 16: control points 10 and 8 on the left answer 22
    // and 24 on the right. Change them in pairs.
    bell.cubicTo(10, 20, 8, 6, 16, 6);
    bell.cubicTo(24, 6, 22, 20, 26, 24);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(13, 24, 6, 5);
    return icon;
}

// The close box: a cross.
QImage Cross()
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 220, 220), 2));
    p.drawLine(4, 4, 12, 12);
    p.drawLine(12, 4, 4, 12);
    return icon;
}

}  // namespace

void AddAlarmResources(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);
    // The names are built from the same numbers the dialogs pass to SetIcon or SetTitle.
    module.AddIcon(ResourceIdName(IDI_ALARM_INPUT), Bell());
    module.AddIcon(ResourceIdName(IDI_ALARM_CLOSE), Cross());
    module.AddIcon(ResourceIdName(IDI_ALARM_ACTIVE), Lamp(QColor(230, 50, 40)));
    module.AddIcon(ResourceIdName(IDI_ALARM_LATCHED), Lamp(QColor(240, 170, 40)));
    module.AddIcon(ResourceIdName(IDI_ALARM_IDLE), Lamp(QColor(110, 120, 130)));
    module.AddIcon(ResourceIdName(IDI_INPUT_BUTTON), Lamp(QColor(90, 100, 110)));
    module.AddIcon(ResourceIdName(IDI_INPUT_BUTTON_ON), Lamp(QColor(255, 149, 107)));
    module.AddIcon(ResourceIdName(IDI_OUTPUT_BUTTON), Lamp(QColor(80, 110, 90)));
    module.AddIcon(ResourceIdName(IDI_OUTPUT_BUTTON_ON), Lamp(QColor(120, 220, 120)));
}
