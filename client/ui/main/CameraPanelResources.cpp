/*
 * Fills a resource module with the captions and icons of the camera panel. The icons are painted
 * in code when the function is called, so no image files are needed. Each one is a small drawing
 * routine handed to a shared helper, which prepares a transparent 16 by 16 canvas and returns the
 * finished picture. All coordinates are therefore pixels of that canvas, with its centre at (8,
 * 8).
 */
#include "client/ui/main/CameraPanelResources.h"

#include "client/ui/main/ZemcCameraPanel.h"
#include "framework/ResourceText.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk(220, 222, 225);
const QColor kRed(230, 50, 40);

template <typename Draw>
QImage Pictogram(Draw draw)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return icon;
}

} // namespace

void AddCameraPanelResources(CResourceModule& module)
{
    module.AddString(IDS_PANEL_RECORD, "Manual recording");
    module.AddString(IDS_PANEL_PHOTO, "Take a photo");
    module.AddString(IDS_PANEL_ZOOM, "Zoom in area");
    module.AddString(IDS_PANEL_DOME, "Dome control");
    module.AddString(IDS_PANEL_MICROPHONE, "Microphone");
    // A grey ring; recording: a red dot.
    module.AddIcon(ResourceIdName(IDI_PANEL_RECORD), Pictogram([](QPainter& p) {
        p.setPen(QPen(QColor(150, 152, 156), 2));
        // Radius 5 plus half of the 2 pixel pen reaches 6, the radius of the red dot, so the icon
        // keeps its size when recording starts.
        p.drawEllipse(QPointF(8, 8), 5, 5);
    }));
    module.AddIcon(ResourceIdName(IDI_PANEL_RECORDING), Pictogram([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 6, 6);
    }));
    // A photo camera.
    module.AddIcon(ResourceIdName(IDI_PANEL_PHOTO), Pictogram([](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawRect(QRectF(5, 2.5, 5, 2));
        p.drawEllipse(QPointF(8, 9), 2.6, 2.6);
    }));
    // Four arrows.
    module.AddIcon(ResourceIdName(IDI_PANEL_DOME), Pictogram([](QPainter& p) {
        p.setPen(QPen(kInk, 1.4));
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int k = 0; k < 4; ++k) {
            // Without save and restore the shifts and turns would add up and push the later heads
            // off the canvas. The tip at (0, -7.5) lands on (8, 0.5) for k = 0 and on (15.5, 8)
            // for k = 1.
            p.save();
            p.translate(8, 8);
            p.rotate(90.0 * k);
            QPainterPath head;
            head.moveTo(0, -7.5);
            head.lineTo(-3, -4);
            head.lineTo(3, -4);
            head.closeSubpath();
            p.drawPath(head);
            p.restore();
        }
    }));
    // A magnifier with a plus.
    module.AddIcon(ResourceIdName(IDI_PANEL_ZOOM), Pictogram([](QPainter& p) {
        p.setPen(QPen(kInk, 1.5));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
    }));
    // A microphone.
    module.AddIcon(ResourceIdName(IDI_PANEL_MICROPHONE), Pictogram([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(5.5, 1.5, 5, 8), 2.5, 2.5);
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 180 and spanning 180 gives the lower half, whose lowest point (8, 12) is
        // where the stem begins.
        p.drawArc(QRectF(3.5, 4, 9, 8), 180 * 16, 180 * 16);
        p.drawLine(QPointF(8, 12), QPointF(8, 14.5));
        p.drawLine(QPointF(5.5, 14.5), QPointF(10.5, 14.5));
    }));
    // A loudspeaker with sound waves.
    module.AddIcon(ResourceIdName(IDI_PANEL_CODE), Pictogram([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        QPainterPath speaker;
        speaker.moveTo(1.5, 6);
        speaker.lineTo(4.5, 6);
        speaker.lineTo(8.5, 2.5);
        speaker.lineTo(8.5, 13.5);
        speaker.lineTo(4.5, 10);
        speaker.lineTo(1.5, 10);
        speaker.closeSubpath();
        p.drawPath(speaker);
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        // From -60 over 120 degrees both arcs open towards the speaker and bulge to the right.
        // Both are centred on y = 8, like the speaker.
        p.drawArc(QRectF(6.5, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 2.5, 9, 11), -60 * 16, 120 * 16);
    }));
}
