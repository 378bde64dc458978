#include "client/ui/resources/ClientResources.h"

#include "client/dome/DomeTexts.h"
#include "client/emap/EMapExt.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "client/ui/main/FurnitureResources.h"
#include "client/ui/main/CameraPanelResources.h"
#include "client/emap/ui/EMapUi.h"
#include "client/ui/dialogs/photos/PhotoResources.h"
#include "client/ui/main/PanelResources.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/main/NotifyResources.h"

#include "client/ui/dialogs/settings/SettingsResources.h"
#include "framework/ResourceText.h"

#include <QColor>
#include <QPainter>

#include <cmath>

namespace {

struct Text {
    UINT id;
    const char* text;
};

// Texts of the program's windows (English).
constexpr Text kTexts[] = {
    {106, "Windows sockets initialization failed."},
    {127, "Break the current connection?"},
    {160, "Shutdown program ?"},
    {5206, "Please close the archive browser first.\r\nYou can also terminate it immediately. This is not recommended.\r\nTerminate it, now ?"},
    {451, "Yes"},
    {452, "No"},
    {453, "Cancel"},
    {454, "OK"},
    {455, "Close"},
    // The camera settings dialog and its pages, the recording list and
    // the archive source dialogs.
    {151, "Change text color"},
    {170, "Display"},
    {171, "Alarms"},
    {456, "DISABLED"},
    {457, "ENABLED"},
    {483, "Display settings"},
    {10005, "Open archives"},
    {10006, "Path to the folder containing archive files"},
    {10100, "Local"},
    {10101, "Read from disk ..."},
    {10310, "SERVER"},
    {10311, "CAMERA"},
    {10810, "Recording"},
    {10811, "REC%02d"},
    {5203, "Repairing database - loaded %d items.\r\n Please wait ..."},
    {5204, "Archive index corrupted. Please repair database !"},
    {5205, "Can't open media archive. Archive is open by other application."},
    // The cell menu's entries of outputs, cameras and sound channels.
    {11300, "OUT"},
    {11304, "CAM"},
    {11306, "SND"},
    // Shown on a connection's cameras while it connects, is up or failed.
    {10901, "Connecting ..."},
    {10902, "Connected"},
    {10903, "Error"},
    {10904, "Connection has expired."},
    // Branding defaults: the client's and the server product's short names,
    // the two editions' captions, the maker and the about box's texts.
    {50000, "ZEM-C"},
    {50001, "ZEM-S"},
    {50002, "ZEMORA CLIENT"},
    {50003, "ZEMORA SERVER"},
    {50004, "KESTRO"},
    {50005, "Operator client for the ZEMORA recording servers"},
    {50006, "Support: see the manual"},
};

// The program's own branding pictures: plain pictures in the product's
// colours; a reseller's library replaces them.
QImage Picture(int w, int h, QColor tint)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(tint.red() * (h + y) / (2 * h), tint.green() * (h + y) / (2 * h),
                          tint.blue() * (h + y) / (2 * h));
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(193, 197, 200), 2));
    p.setBrush(Qt::NoBrush);
    const int r = std::min(w, h) / 4;
    p.drawEllipse(QPoint(w / 2, h / 2), r, r);
    return image;
}

// The main window's side strips (777 left, 50 x 600; 778 right, 69 x 600):
// a dark band with a light bevel along the edge that faces the video. The
// frame stretches them by one row (575 and 560), so those rows are plain.
QImage Strip(int w, int h, bool bevelRight)
{
    QImage image(w, h, QImage::Format_RGB32);
    const QColor base(58, 62, 68), light(122, 123, 127), dark(38, 38, 38);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int edge = bevelRight ? w - 1 - x : x;
            QColor c = base;
            if (edge == 0)
                c = dark;
            else if (edge == 1)
                c = light;
            else if (edge < 6)
                c = base.lighter(100 + (6 - edge) * 4);
            row[x] = c.rgb();
        }
    }
    return image;
}

// 708: the emblem in the left strip, 32 x 300: a column of lenses in the
// product's accent colour.
QImage Emblem()
{
    QImage image(32, 300, QImage::Format_RGB32);
    image.fill(QColor(58, 62, 68));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(122, 123, 127), 1));
    p.drawLine(16, 10, 16, 290);
    for (int i = 0; i < 5; ++i) {
        const int cy = 30 + i * 60;
        p.setBrush(i == 0 ? QColor(255, 149, 107) : QColor(111, 119, 128));
        p.drawEllipse(QPoint(16, cy), 11, 11);
        p.setBrush(QColor(38, 38, 38));
        p.drawEllipse(QPoint(16, cy), 4, 4);
    }
    return image;
}

QImage Icon(QColor colour)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(3, 3, 26, 26);
    p.setBrush(QColor(38, 38, 38));
    p.drawEllipse(11, 11, 10, 10);
    return icon;
}

std::shared_ptr<CResourceModule> Build()
{
    auto module = std::make_shared<CResourceModule>("ZEM-C");
    module->SetFileVersion("1.0.0.0");
    AddFrameworkTexts(*module);
    AddDomeTexts(*module);
    EMAP::AddEMapTexts(*module);
    AddConnectionDialogResources(*module);
    EMAP::AddEMapUiTexts(*module);
    for (const Text& t : kTexts)
        module->AddString(t.id, t.text);
    const QColor client(111, 119, 128), server(122, 123, 127), dealer(130, 130, 130);
    module->AddBitmap("DEALER_BITMAP_START_C", Picture(400, 240, client));
    module->AddBitmap("DEALER_BITMAP_START_S", Picture(400, 240, server));
    module->AddBitmap("DEALER_BITMAP_CAMERA_C", Picture(160, 120, client));
    module->AddBitmap("DEALER_BITMAP_CAMERA_S", Picture(160, 120, server));
    module->AddBitmap("DEALER_BITMAP_ABOUT_C", Picture(300, 120, client));
    module->AddBitmap("DEALER_BITMAP_ABOUT_S", Picture(300, 120, server));
    // The reseller's picture in the main panel: at most 50 pixels high, so
    // the panel's status text shows below it.
    module->AddBitmap("DEALER_BITMAP_DEALER", Picture(50, 50, dealer));
    module->AddIcon("DEALER_ICON_APP_C", Icon(QColor(255, 149, 107)));
    module->AddIcon("DEALER_ICON_APP_S", Icon(QColor(144, 154, 166)));
    module->AddBitmap(ResourceIdName(777), Strip(50, 600, true));
    module->AddBitmap(ResourceIdName(778), Strip(69, 600, false));
    module->AddBitmap(ResourceIdName(708), Emblem());
    // Icon 133: the caption icon of the message boxes.
    module->AddIcon(ResourceIdName(133), Icon(QColor(255, 149, 107)));
    // Captions of the camera settings dialog, the recording list and the
    // archive dialogs.
    module->AddIcon(ResourceIdName(3901), Icon(QColor(107, 170, 255)));
    module->AddIcon(ResourceIdName(3902), Icon(QColor(230, 60, 60)));
    module->AddIcon(ResourceIdName(3903), Icon(QColor(150, 200, 120)));
    AddPhotoResources(*module);
    AddPanelResources(*module);
    AddAlarmResources(*module);
    AddNotifyTexts(*module);
    AddFurnitureResources(*module);
    AddCameraPanelResources(*module);

    AddSettingsResources(*module);
    return module;
}

}  // namespace

ResourceModulePtr ClientResources()
{
    // Built on first use, on the GUI thread (pictures need the GUI module).
    static const ResourceModulePtr module = Build();
    return module;
}

ResourceModulePtr RegisterClientResources()
{
    ResourceModulePtr module = ClientResources();
    SetProgramResources(module);
    return module;
}
