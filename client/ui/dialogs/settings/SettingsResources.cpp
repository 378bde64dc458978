/*
 * Fills a resource module with user texts and icons. The texts come from a table of id and string.
 * The icons are painted at call time: Pictogram prepares the canvas and the painter, and each
 * caller passes only the drawing steps.
 */
#include "client/ui/dialogs/settings/SettingsResources.h"

#include "platform/ui/ResourceModule.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

struct Text {
    UINT id;
    const char* text;
};

constexpr Text kTexts[] = {
    {sett_text::kRestartQuestion, "Do you want to restart your computer now ?"},
    {sett_text::kMicrophone, "Microphone"},
    {sett_text::kCameraLabel, "Camera :"},
    {sett_text::kAudioLabel, "Audio channel :"},
    {sett_text::kLayoutLabel, "Layout number:"},
    {sett_text::kAlwaysAsk, "Always ask"},
    {sett_text::kPortrait, "Portrait"},
    {sett_text::kLandscape, "Landscape"},
    {sett_text::kLayoutManager, "Layout manager"},
    {sett_text::kReplaceSelected, "Replace selected element ?"},
    {sett_text::kAboutProgram, "About program"},
    {sett_text::kSettings, "Settings"},
    {sett_text::kGeneralPage, "General"},
    {sett_text::kPhotosPage, "Photos"},
    {sett_text::kSettingsPage, "Settings"},
};

const QColor kInk(220, 224, 228);

QImage Pictogram(const std::function<void(QPainter&)>& draw)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the antialiased edges blend with what lies beneath,
    // so the canvas is cleared first.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return icon;
}

QImage Arrow(bool up)
{
    return Pictogram([up](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        QPainterPath path;
        // y grows downwards. Up has its tip at 7 and its back edge at 20, down has 25 and 12:
        // mirror images about y = 16, the middle of the icon.
        const qreal tip = up ? 7 : 25, back = up ? 20 : 12;
        path.moveTo(16, tip);
        path.lineTo(6, back);
        path.lineTo(26, back);
        path.closeSubpath();
        p.drawPath(path);
        // The shaft overlaps the head by one unit (19 against 20 for up, 13 against 12 for down),
        // so antialiasing leaves no seam between the two.
        p.drawRect(QRectF(12, up ? 19 : 6, 8, 7));
    });
}

}  // namespace

void AddSettingsResources(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);
    module.AddIcon(ResourceIdName(IDI_MOVE_UP), Arrow(true));
    module.AddIcon(ResourceIdName(IDI_MOVE_DOWN), Arrow(false));
    // A screen of four cells.
    module.AddIcon(ResourceIdName(IDI_LAYOUTS_CAPTION), Pictogram([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 6, 24, 20));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
    }));
    // A screen with a play mark.
    module.AddIcon(ResourceIdName(IDI_SHOW_LAYOUT), Pictogram([](QPainter& p) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 6, 24, 20));
        // The pen goes off again, else the filled triangle would get an outline in the frame's
        // colour.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 149, 107));
        QPainterPath play;
        play.moveTo(13, 11);
        play.lineTo(22, 16);
        play.lineTo(13, 21);
        play.closeSubpath();
        p.drawPath(play);
    }));
    // A microphone.
    module.AddIcon(ResourceIdName(IDI_MICROPHONE_CAPTION), Pictogram([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(12, 4, 8, 16), 4, 4);
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 180 degrees and spanning 180 gives the lower half of the circle, which ends
        // its curve at y = 24, where the stand begins.
        p.drawArc(QRectF(8, 8, 16, 16), 180 * 16, 180 * 16);
        p.drawLine(QPointF(16, 24), QPointF(16, 28));
    }));
}
