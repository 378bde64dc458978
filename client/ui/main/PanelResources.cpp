/*
 * Supplies the watch window's texts, band and icons, drawing the pictures in code instead of
 * loading them. AddPanelResources puts them all into the given module under their ids. The icon
 * functions pass their drawing steps to Pictogram, which prepares the canvas, and their flag picks
 * the accent colour for the active state.
 */
#include "client/ui/main/PanelResources.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The last two are printf formats that take an integer and pad it to two digits: 7 gives C07 or
// S07.
constexpr Text kTexts[] = {
    {watch_text::kMotion, " MOTION "},
    {watch_text::kNoSignal, " NOSIGNAL "},
    {watch_text::kRecording, " RECORDING "},
    {watch_text::kSound, " SOUND "},
    {watch_text::kNoResponse, " NO RESPONSE FROM SERVER "},
    {watch_text::kCamera, "C%02d"},
    {watch_text::kSoundChannel, "S%02d"},
};

const QColor kInk(230, 232, 235);
const QColor kAccent(255, 149, 107);

// The band, 200 x 10: a dark groove with a light top edge and an accent
// mark in the product's colour at its right end. Its left part stays plain:
// the status line is written over it.
QImage Band()
{
    QImage band(200, 10, QImage::Format_RGB32);
    for (int y = 0; y < band.height(); ++y) {
        // Below the light top row each row is darker by 2 per channel, from 56, 60, 66 at y 1 to
        // 40, 44, 50 at y 9.
        const QColor row = y == 0 ? QColor(122, 123, 127) : QColor(58 - y * 2, 62 - y * 2, 68 - y * 2);
        for (int x = 0; x < band.width(); ++x)
            band.setPixel(x, y, row.rgb());
    }
    QPainter p(&band);
    p.fillRect(QRect(190, 3, 6, 4), kAccent);
    return band;
}

QImage Pictogram(const std::function<void(QPainter&)>& draw)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return icon;
}

QImage Camera(bool moving)
{
    return Pictogram([moving](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(moving ? kAccent : kInk);
        p.drawRoundedRect(QRectF(1, 4, 10, 8), 1.5, 1.5);
        QPainterPath lens;
        // The lens starts at x 11, exactly where the body's right edge ends, so the two shapes
        // touch.
        lens.moveTo(11, 8);
        lens.lineTo(15, 5);
        lens.lineTo(15, 11);
        lens.closeSubpath();
        p.drawPath(lens);
    });
}

QImage Speaker(bool on)
{
    return Pictogram([on](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(on ? kAccent : kInk);
        QPainterPath body;
        body.moveTo(2, 6);
        body.lineTo(5, 6);
        body.lineTo(9, 2);
        body.lineTo(9, 14);
        body.lineTo(5, 10);
        body.lineTo(2, 10);
        body.closeSubpath();
        p.drawPath(body);
        if (on) {
            p.setPen(QPen(kAccent, 1.5));
            p.setBrush(Qt::NoBrush);
            // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
            // From -60 over 120 degrees the wave bulges to the right, away from the speaker.
            p.drawArc(QRectF(7, 4, 7, 8), -60 * 16, 120 * 16);
        }
    });
}

}  // namespace

void AddPanelResources(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);
    module.AddBitmap(ResourceIdName(IDB_PANEL_BAND), Band());
    module.AddIcon(ResourceIdName(IDI_WATCH_CAMERA), Camera(false));
    module.AddIcon(ResourceIdName(IDI_WATCH_CAMERA_MOTION), Camera(true));
    module.AddIcon(ResourceIdName(IDI_WATCH_SOUND), Speaker(false));
    module.AddIcon(ResourceIdName(IDI_WATCH_SOUND_ON), Speaker(true));
}
