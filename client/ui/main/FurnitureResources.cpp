/*
 * Registers the main window furniture's default texts and pictures in a resource module. The texts
 * come from a constant table, while the pictures are painted in code when the registration runs,
 * so no image file is read. The icon helpers share one canvas function, which prepares a
 * transparent 32 x 32 image and runs the helper's drawing lambda on it. The panel background
 * bypasses that canvas because it has its own size and is opaque.
 */
#include "client/ui/main/FurnitureResources.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The two entries with percent signs are format strings: the kind and order of their placeholders
// belong to the entry, so a reworded text has to keep them.
constexpr Text kTexts[] = {
    {furniture_text::kRecording, "Recording"},
    {furniture_text::kAddressBook, "Address book"},
    {furniture_text::kEMap, "E-map"},
    {furniture_text::kBrowsePhotos, "Browse photos"},
    {furniture_text::kInputAlarmList, "Input alarm list"},
    {furniture_text::kConnection, "Connection"},
    {furniture_text::kDomePanel, "Dome control panel"},
    {furniture_text::kArchives, "Archives"},
    {furniture_text::kScreenLayout, "Screen layout"},
    {furniture_text::kInputActivated, "%s : Input %d activated \r\n"},
    {furniture_text::kArchiveSpan, "Archive:\r\n%d days\r\n%d hours"},
    {furniture_text::kNoRecordings, "No recordings"},
};

// Palette shared by the drawing functions below; changing a value recolours each icon that uses
// it.
const QColor kRed(220, 45, 40);
const QColor kGrey(150, 156, 162);
const QColor kLight(225, 228, 230);
const QColor kDark(38, 38, 38);

// A 32 x 32 icon drawn by the function on a transparent field.
QImage DrawIcon(const std::function<void(QPainter&)>& draw)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // A QImage made from a size starts with undefined pixels, so the fill must come before any
    // drawing.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // The function runs before DrawIcon returns, so lambdas may capture their caller's locals by
    // reference, as Ring does.
    draw(p);
    return icon;
}

// The 4-wide pen is centred on radius 11, so the ring covers radii 9 to 13. The dot has radius 6,
// which leaves a transparent gap of 3. Without dot, dotColour is ignored.
QImage Ring(QColor ring, bool dot, QColor dotColour)
{
    return DrawIcon([&](QPainter& p) {
        p.setPen(QPen(ring, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 11, 11);
        if (dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(dotColour);
            p.drawEllipse(QPointF(16, 16), 6, 6);
        }
    });
}

// Radius 8 makes this dot larger than the one inside Ring.
QImage Dot()
{
    return DrawIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(16, 16), 8, 8);
    });
}

QImage Card()
{
    return DrawIcon([](QPainter& p) {
        p.setPen(QPen(kDark, 1));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(5, 8, 22, 16), 2, 2);
        p.setPen(QPen(kLight, 2));
        p.drawLine(QPointF(9, 13), QPointF(22, 13));
        p.drawLine(QPointF(9, 18), QPointF(18, 18));
    });
}

QImage Computers()
{
    return DrawIcon([](QPainter& p) {
        for (int i = 0; i < 2; ++i) {
            // Each computer is 13 wide, so they span 2 to 15 and 17 to 30, with a gap of 2 between
            // them.
            const qreal x = i == 0 ? 2 : 17;
            p.setPen(QPen(kDark, 1));
            p.setBrush(kGrey);
            p.drawRect(QRectF(x, 7, 13, 10));
            p.setBrush(QColor(107, 170, 255));
            p.drawRect(QRectF(x + 2, 9, 9, 6));
            p.setBrush(kGrey);
            p.drawRect(QRectF(x + 3, 20, 7, 3));
        }
        p.setPen(QPen(kLight, 2));
        p.drawLine(QPointF(8, 26), QPointF(24, 26));
    });
}

QImage Arrows()
{
    return DrawIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLight);
        for (int k = 0; k < 4; ++k) {
            // One upward arrow is drawn four times, turned about the centre. Save and restore keep
            // the turns from adding up: for k = 1 the tip at (0, -14) lands at (30, 16).
            p.save();
            p.translate(16, 16);
            p.rotate(90.0 * k);
            QPainterPath arrow;
            arrow.moveTo(0, -14);
            arrow.lineTo(6, -7);
            arrow.lineTo(-6, -7);
            arrow.closeSubpath();
            p.drawPath(arrow);
            p.restore();
        }
        p.setBrush(kGrey);
        p.drawEllipse(QPointF(16, 16), 4, 4);
    });
}

QImage Magnifier()
{
    return DrawIcon([](QPainter& p) {
        p.setPen(QPen(kDark, 1));
        p.setBrush(kGrey);
        p.drawRect(QRectF(2, 4, 24, 18));
        p.setBrush(QColor(58, 62, 68));
        p.drawRect(QRectF(4, 6, 20, 14));
        // The lens comes after the screen so that it lies on top. Its rim crosses the diagonal at
        // about 22.2, so the thicker handle starting at 22.5 joins it.
        p.setPen(QPen(kLight, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(18, 18), 6, 6);
        p.setPen(QPen(kLight, 4));
        p.drawLine(QPointF(22.5, 22.5), QPointF(29, 29));
    });
}

QImage Diamond()
{
    return DrawIcon([](QPainter& p) {
        QPainterPath diamond;
        diamond.moveTo(16, 3);
        diamond.lineTo(29, 16);
        diamond.lineTo(16, 29);
        diamond.lineTo(3, 16);
        diamond.closeSubpath();
        p.setPen(QPen(kDark, 1));
        p.setBrush(kGrey);
        p.drawPath(diamond);
    });
}

QImage Windows()
{
    return DrawIcon([](QPainter& p) {
        for (int i = 0; i < 2; ++i) {
            // The second window is drawn later and covers the lower right part of the first.
            const QRectF r = i == 0 ? QRectF(3, 4, 18, 15) : QRectF(11, 12, 18, 15);
            p.setPen(QPen(kDark, 1));
            p.setBrush(kLight);
            p.drawRect(r);
            p.setBrush(QColor(107, 170, 255));
            p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
        }
    });
}

QImage AlarmList()
{
    return DrawIcon([](QPainter& p) {
        p.setPen(QPen(kLight, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(4, 9), QPointF(28, 9));
        // The sign: an exclamation mark.
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey);
        // The bar is 3 wide from 14.5, which centres it on 16, above the dot.
        p.drawRect(QRectF(14.5, 12, 3, 9));
        p.drawEllipse(QPointF(16, 24.5), 1.8, 1.8);
    });
}

// 61 x 163: a flat grey field inside a one-pixel frame.
QImage PanelBackground()
{
    QImage image(61, 163, QImage::Format_RGB32);
    image.fill(QColor(44, 47, 51));
    QPainter p(&image);
    // The inner field is 2 smaller than the image each way, so the first fill stays visible as the
    // frame. A new image size needs a matching change here.
    p.fillRect(1, 1, 59, 161, QColor(79, 83, 87));
    return image;
}

}  // namespace

void AddFurnitureResources(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);
    module.AddIcon(ResourceIdName(IDI_TOOL_RECORD), Ring(kRed, false, kRed));
    module.AddIcon(ResourceIdName(IDI_TOOL_RECORD_ON), Ring(kLight, true, kRed));
    module.AddIcon(ResourceIdName(IDI_TOOL_RECORD_OFF), Ring(kGrey, false, kGrey));
    module.AddIcon(ResourceIdName(IDI_TOOL_RECORD_BLINK), Dot());
    module.AddIcon(ResourceIdName(IDI_TOOL_ADDRESS_BOOK), Card());
    module.AddIcon(ResourceIdName(IDI_TOOL_CONNECTION), Computers());
    module.AddIcon(ResourceIdName(IDI_TOOL_DOME), Arrows());
    module.AddIcon(ResourceIdName(IDI_TOOL_ARCHIVES), Magnifier());
    module.AddIcon(ResourceIdName(IDI_TOOL_EMAP), Diamond());
    module.AddIcon(ResourceIdName(IDI_TOOL_PHOTOS), Windows());
    module.AddIcon(ResourceIdName(IDI_TOOL_ALARM_LIST), AlarmList());
    module.AddBitmap(ResourceIdName(IDB_MAIN_PANEL), PanelBackground());
}
