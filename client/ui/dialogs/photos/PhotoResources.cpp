/*
 * Fills a program's resource table with the photo windows' English texts, icons and list tile, and
 * reads the program's photo mark value. The texts come from one constant table. The pictures are
 * painted with QPainter into QImage objects when AddPhotoResources runs, most of them by handing a
 * small drawing function to a helper that sets up the canvas. GetProgramPhotoMarkValue stands
 * apart from the table and goes to the ini file on each call, so nothing has to be called before
 * it.
 */
#include "client/ui/dialogs/photos/PhotoResources.h"

#include "client/media/PhotoMark.h"
#include "framework/IniFile.h"
#include "framework/ZureIni.h"

#include <QPainter>
#include <QPainterPath>

namespace {

struct Text {
    UINT id;
    const char* text;
};

constexpr Text kTexts[] = {
    {photo_text::kSaveFrameTitle, "Save frame to a file"},
    {photo_text::kPanelTitle, "PHOTOS"},
    {photo_text::kBadFormat, "Bad file format !"},
    {photo_text::kFileNotFound, "File not found !"},
    {photo_text::kPrintError, "Print error !"},
    {photo_text::kPrinting, "Printing on %s. Please wait ..."},
    {photo_text::kCannotCreate, "Can't create file !"},
    {photo_text::kMarkOk, "Watermark detection ok."},
    {photo_text::kNoMark, "NO WATERMARK DETECTED !"},
    {photo_text::kBadName, "A photo name may hold only letters, digits, blanks, \"-\" and \"_\"."},
    {photo_text::kSelectCameras, "Select cameras"},
    {photo_text::kNextMonth, "Show next month"},
    {photo_text::kPreviousMonth, "Show previous month"},
    {photo_text::kOneMonth, "Show photos from one month"},
    {photo_text::kRemoveSelected, "Remove selected element?"},
    {photo_text::kTooManyPhotos, "More than 1000 photos found, only first 1000 photos will be shown."},
};

const QColor kInk(220, 222, 225);
const QColor kAccent(255, 149, 107);
const QColor kDark(38, 38, 38);

// A 32 x 32 pictogram drawn by fn on a transparent ground.
template <typename Draw>
QImage Pictogram(Draw draw)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill whatever the drawing leaves open
    // would show memory noise instead of transparency.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return icon;
}

// The body spans x 3 to 23 and y 10 to 24; the lens starts on its right edge at x 23 and widens
// from 6 units to 14 at x 30. The dark dot sits at the body's centre, (13, 17).
QImage CameraIcon(QColor body)
{
    return Pictogram([body](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRoundedRect(QRectF(3, 10, 20, 14), 3, 3);
        QPainterPath lens;
        lens.moveTo(23, 14);
        lens.lineTo(30, 10);
        lens.lineTo(30, 24);
        lens.lineTo(23, 20);
        lens.closeSubpath();
        p.drawPath(lens);
        p.setBrush(kDark);
        p.drawEllipse(QPointF(13, 17), 3.5, 3.5);
    });
}

QImage ArrowIcon(bool right)
{
    return Pictogram([right](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        QPainterPath path;
        // The two arrows mirror each other about the middle, x = 16: 32 - 24 = 8 for the tip and
        // 32 - 11 = 21 for the back.
        const qreal tip = right ? 24 : 8, back = right ? 11 : 21;
        path.moveTo(tip, 16);
        path.lineTo(back, 6);
        path.lineTo(back, 26);
        path.closeSubpath();
        p.drawPath(path);
    });
}

// The photo list's tile: a dark card with a light edge.
QImage TileBitmap()
{
    QImage tile(185, 96, QImage::Format_RGB32);
    QPainter p(&tile);
    QLinearGradient ground(0, 0, 0, 96);
    ground.setColorAt(0, QColor(72, 77, 84));
    ground.setColorAt(1, QColor(50, 54, 60));
    p.fillRect(tile.rect(), ground);
    p.setPen(QColor(122, 123, 127));
    // A one pixel pen draws on column x + width, so 184 and 95 put the right and bottom edges on
    // the last column and row of the 185 x 96 picture.
    p.drawRect(0, 0, 184, 95);
    return tile;
}

}  // namespace

void AddPhotoResources(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);

    module.AddIcon(ResourceIdName(IDI_PHOTO_CAPTION), Pictogram([](QPainter& p) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kInk);
                       p.drawRoundedRect(QRectF(3, 8, 26, 18), 3, 3);
                       p.drawRect(QRectF(10, 5, 8, 4));
                       p.setBrush(kDark);
                       p.drawEllipse(QPointF(16, 17), 6, 6);
                       p.setBrush(kAccent);
                       p.drawEllipse(QPointF(16, 17), 3, 3);
                   }));
    module.AddIcon(ResourceIdName(IDI_PHOTO_SAVE), Pictogram([](QPainter& p) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kInk);
                       p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
                       p.setBrush(kDark);
                       p.drawRect(QRectF(10, 5, 12, 8));
                       p.drawRect(QRectF(9, 17, 14, 10));
                   }));
    module.AddIcon(ResourceIdName(IDI_PHOTO_PRINT), Pictogram([](QPainter& p) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kInk);
                       p.drawRect(QRectF(9, 4, 14, 9));
                       p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
                       p.setBrush(QColor(250, 250, 250));
                       // Painted after the body, which ends at y 24, so the sheet covers its lower
                       // part and sticks out 5 units below it.
                       p.drawRect(QRectF(9, 19, 14, 10));
                       p.setBrush(kAccent);
                       p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
                   }));
    module.AddIcon(ResourceIdName(IDI_PHOTO_SEARCH), Pictogram([](QPainter& p) {
                       p.setPen(QPen(kInk, 3));
                       p.setBrush(Qt::NoBrush);
                       p.drawEllipse(QPointF(13, 13), 7, 7);
                       // The ring's outer edge lies 7 + 1.5 = 8.5 from its centre; (19, 19) is
                       // about 8.49 away, so the round cap joins the handle to the ring without a
                       // gap.
                       p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
                       p.drawLine(QPointF(19, 19), QPointF(27, 27));
                   }));
    // The lookup must come before the add. It also means that a second call keeps the icon the
    // first one put there.
    if (module.FindIcon(ResourceIdName(IDI_PHOTO_CAMERAS)).isNull())
        module.AddIcon(ResourceIdName(IDI_PHOTO_CAMERAS), CameraIcon(kAccent));
    module.AddIcon(ResourceIdName(IDI_PHOTO_NEXT_MONTH), ArrowIcon(true));
    module.AddIcon(ResourceIdName(IDI_PHOTO_PREVIOUS_MONTH), ArrowIcon(false));
    module.AddIcon(ResourceIdName(IDI_PHOTO_MONTH), Pictogram([](QPainter& p) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(kInk);
                       p.drawRoundedRect(QRectF(4, 6, 24, 22), 2, 2);
                       p.setBrush(kAccent);
                       p.drawRect(QRectF(4, 6, 24, 6));
                       p.setBrush(kDark);
                       // The last cell ends at x 7 + 16.5 + 3 = 26.5 and y 14 + 9 + 3 = 26, inside
                       // the sheet that reaches to 28 both ways.
                       for (int row = 0; row < 3; ++row)
                           for (int col = 0; col < 4; ++col)
                               p.drawRect(QRectF(7 + col * 5.5, 14 + row * 4.5, 3, 3));
                   }));
    module.AddIcon(ResourceIdName(IDI_CAMERA_OFF), CameraIcon(QColor(111, 119, 128)));
    module.AddIcon(ResourceIdName(IDI_CAMERA_ON), CameraIcon(kAccent));
    module.AddBitmap(ResourceIdName(IDB_PHOTO_TILE), TileBitmap());
}

DWORD GetProgramPhotoMarkValue()
{
    std::string text;
    // The reader object lives for this statement only; the text is copied out through the
    // reference and outlives it.
    CIniFile(GetProgramIniPath("zure.ini")).GetString(text, "ZEMC", kPhotoMarkSettingKey, "");
    return PhotoMarkValueFromSetting(text);
}
