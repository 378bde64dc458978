/*
 * Turns two colours and a width into four gradient strips and copies each, clipped to a mitred
 * outline, into the image kept for the target widget. ColorLine works out the colours across one
 * side, BuildGradientBitmap lays them out as a band one entry wider than the border, and
 * StretchAcross fits that band to the border's width. DisplayBorder runs these steps, and both
 * loading and naming a target end in it, so the settings have to be stored before it is called.
 */
#include "launcher/ui/MorphBorder.h"

#include "launcher/ui/KeptImage.h"

#include "platform/base/CodePage.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/SysColors.h"

#include <QWidget>

namespace zem::launcher {

namespace {

constexpr LONG kDefaultWidth = 10;
constexpr DWORD kDefaultColor1 = 0;
constexpr DWORD kDefaultColor2 = 0xC0C0C0;

// A gradient band of width x height: for the angle 90 row y counted from
// the bottom is entry y of the line, for 180 column x is entry x. Returned
// top-down.
QImage BuildGradientBitmap(int width, int height, COLORREF p, COLORREF q, int angle, bool middleOut)
{
    // An empty band is answered with a null image, which DisplayBorder tests for.
    if (width < 1 || height < 1)
        return {};
    // Rows are read from the bottom but columns from the left, so the plain 180 band needs its
    // colours swapped to begin with q at its left edge as the 90 band does at its top. A folded
    // line has to begin with p, and the second swap undoes the first.
    if (angle == 180)
        std::swap(p, q);
    if (angle == 180 && middleOut)
        std::swap(p, q);
    QImage band(width, height, QImage::Format_RGB32);
    const auto line = CMorphBorder::ColorLine(angle == 90 ? height : width, p, q, middleOut);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = angle == 90 ? line[height - 1 - y] : line[x];
            band.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return band;
}

// Spreads the band's inner entries (1 .. width - 1 across the side) over the
// side's width pixels, each pixel taking the entry under its centre. With
// a width of 1 there is no inner entry: the side shows entry 1.
int InnerEntry(int pixel, int width) { return 1 + (2 * pixel + 1) * (width - 1) / (2 * width); }

QImage StretchAcross(const QImage& band, int width, bool horizontal)
{
    QImage surface(horizontal ? band.width() : width, horizontal ? width : band.height(), QImage::Format_RGB32);
    for (int k = 0; k < width; ++k) {
        // For a width of 10 the band has entries 0 to 10. Pixel 0 takes entry 1, pixels 4 and 5
        // both take entry 5 and pixel 9 takes entry 9, so the two outermost entries never show.
        const int source = InnerEntry(k, width);
        if (horizontal)
            for (int x = 0; x < band.width(); ++x)
                surface.setPixel(x, k, band.pixel(x, source));
        else
            for (int y = 0; y < band.height(); ++y)
                surface.setPixel(k, y, band.pixel(source, y));
    }
    return surface;
}

bool ReadBool(const PropertyBag& bag, const char16_t* name, bool defaultValue)
{
    const std::u16string text = bag.ReadProperty(name, defaultValue ? u"True" : u"False");
    return text == u"True" || text == u"-1" || text == u"1";
}

long long ReadNumber(const PropertyBag& bag, const char16_t* name, long long defaultValue)
{
    const std::string text = WideToAnsi(bag.ReadProperty(name));
    // Text without a leading number and a number out of range both throw and give the default;
    // "12px" reads as 12. The wide type is needed for colours such as 2147483663 (0x8000000F),
    // which do not fit a signed 32-bit value.
    try {
        return text.empty() ? defaultValue : std::stoll(text);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

} // namespace

CMorphBorder::CMorphBorder(QWidget* form) : QObject(form), m_form(form) {}

COLORREF CMorphBorder::TranslateColor(DWORD oleColor)
{
    // The top byte decides: 0 means the value is already RGB, 0x80 means a system colour index.
    // 0x8000000F is looked up as index 15, while 0x8000001F (index 31) and 0x02C0C0C0 give white.
    if ((oleColor & 0xFF000000u) == 0)
        return oleColor;
    if ((oleColor & 0xFF000000u) == 0x80000000u && (oleColor & 0x00FFFFFFu) <= 30)
        return ResolveOleColor(oleColor);
    return RGB(255, 255, 255);
}

std::vector<COLORREF> CMorphBorder::ColorLine(int n, COLORREF p, COLORREF q, bool middleOut)
{
    std::vector<COLORREF> line;
    if (n < 1)
        return line;
    const int pr = GetRValue(p), pg = GetGValue(p), pb = GetBValue(p);
    const int qr = GetRValue(q), qg = GetGValue(q), qb = GetBValue(q);
    // A single entry would make the divisor n - 1 zero below, so it gets the sum of the halves:
    // 255 and 0 give 127.
    if (n == 1)
        return {RGB(pr / 2 + qr / 2, pg / 2 + qg / 2, pb / 2 + qb / 2)};
    // Multiplying before dividing makes the last entry exactly q: from 0 to 192 with n = 11 the
    // values run 0, 19, 38 and so on to 172, 192.
    for (int i = 0; i < n; ++i)
        line.push_back(RGB(pr + (qr - pr) * i / (n - 1), pg + (qg - pg) * i / (n - 1), pb + (qb - pb) * i / (n - 1)));
    if (!middleOut)
        return line;
    // The even entries rising, then the odd ones falling: P at both ends,
    // Q in the middle.
    std::vector<COLORREF> folded;
    for (int i = 0; i < n; i += 2)
        folded.push_back(line[i]);
    // Starts at the highest odd index, so no entry is lost or used twice: n = 5 gives the order 0,
    // 2, 4, 3, 1 and n = 4 gives 0, 2, 3, 1.
    for (int i = (n - 1) % 2 == 1 ? n - 1 : n - 2; i >= 1; i -= 2)
        folded.push_back(line[i]);
    return folded;
}

CRegion CMorphBorder::CreateSideRegion(int length, int thickness, Side side)
{
    const int l = length;
    // Both mitres must fit in the length. A length of 12 with a thickness of 10 gives t = 6, and
    // the two inner corners of the top side meet at (6, 6).
    const int t = l < 2 * thickness ? l / 2 : thickness;
    std::vector<POINT> points;
    switch (side) {
    case Top:
        points = {{0, 0}, {t, t}, {l - t, t}, {l, 0}};
        break;
    case Bottom:
        points = {{t - 1, 0}, {-1, t}, {l + 1, t}, {l + 1 - t, 0}};
        break;
    case Left:
        points = {{0, -1}, {0, l}, {t, l - t}, {t, t - 1}};
        break;
    case Right:
        points = {{0, t - 1}, {0, l - t}, {t, l}, {t, -1}};
        break;
    }
    points.push_back(points.front());
    return CRegion::Polygon(points);
}

void CMorphBorder::SetTargetControlName(const QString& name)
{
    m_targetName = name;
    DisplayBorder();
}

void CMorphBorder::ReadProperties(const PropertyBag& bag)
{
    m_borderWidth = static_cast<LONG>(ReadNumber(bag, u"BorderWidth", kDefaultWidth));
    m_color1 = static_cast<DWORD>(ReadNumber(bag, u"Color1", kDefaultColor1));
    m_color2 = static_cast<DWORD>(ReadNumber(bag, u"Color2", kDefaultColor2));
    m_middleOut = ReadBool(bag, u"MiddleOut", true);
    // Stored directly, since SetTargetControlName would paint an extra time.
    m_targetName = QString::fromStdU16String(bag.ReadProperty(u"TargetControlName"));
    DisplayBorder();
}

void CMorphBorder::WriteProperties(PropertyBag& bag) const
{
    // A setting left out here is restored from the default in ReadProperties, so both methods must
    // use the same defaults.
    if (m_borderWidth != kDefaultWidth)
        bag.WriteProperty(u"BorderWidth", AnsiToWide(std::to_string(m_borderWidth)));
    if (m_color1 != kDefaultColor1)
        bag.WriteProperty(u"Color1", AnsiToWide(std::to_string(m_color1)));
    if (m_color2 != kDefaultColor2)
        bag.WriteProperty(u"Color2", AnsiToWide(std::to_string(m_color2)));
    if (!m_middleOut)
        bag.WriteProperty(u"MiddleOut", u"False");
    if (!m_targetName.isEmpty())
        bag.WriteProperty(u"TargetControlName", m_targetName.toStdU16String());
}

QWidget* CMorphBorder::Target() const
{
    if (m_targetName.isEmpty())
        return m_form;
    // The search includes nested children, and the first match wins.
    for (QWidget* child : m_form->findChildren<QWidget*>())
        if (child->objectName().compare(m_targetName, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

void CMorphBorder::DisplayBorder()
{
    QWidget* target = Target();
    if (!target)
        return; // no such control: nothing is drawn
    m_w = target->width() + 1;
    m_h = target->height();
    const int bw = m_borderWidth;
    if (bw < 1)
        return;
    const COLORREF c1 = TranslateColor(m_color1), c2 = TranslateColor(m_color2);
    const QImage a = BuildGradientBitmap(m_w, bw + 1, c1, c2, 90, m_middleOut);
    const QImage c = BuildGradientBitmap(bw + 1, m_h, c1, c2, 180, m_middleOut);
    // Bottom and right have their outer edge at the far end of the band, so the plain gradient is
    // built with the colours exchanged. A folded one looks nearly the same from both ends and is
    // reused.
    const QImage b = m_middleOut ? a : BuildGradientBitmap(m_w, bw + 1, c2, c1, 90, false);
    const QImage d = m_middleOut ? c : BuildGradientBitmap(bw + 1, m_h, c2, c1, 180, false);
    // The other two bands have the sizes of these, so two tests are enough; a target of height 0
    // ends here.
    if (a.isNull() || c.isNull())
        return;

    CKeptImage* kept = CKeptImage::Of(target);
    CDrawContext dc(kept->Image());
    const auto draw = [&](const QImage& band, Side side, int x, int y) {
        const bool horizontal = side == Top || side == Bottom;
        const QImage surface = StretchAcross(band, bw, horizontal);
        CRegion region = CreateSideRegion(horizontal ? m_w : m_h, bw, side);
        // Some outlines start at -1, so the region is moved by its box corner, not by its origin,
        // to land on the strip drawn at (x, y).
        const RECT box = region.Box();
        region.Offset(x - box.left, y - box.top);
        dc.SelectClipRgn(&region);
        dc.BitBlt(x, y, surface.width(), surface.height(), surface, 0, 0);
        dc.SelectClipRgn(nullptr);
    };
    draw(a, Top, 0, 0);
    draw(c, Left, 0, 0);
    draw(d, Right, m_w - bw, 0);
    draw(b, Bottom, -1, m_h - bw);
    kept->Update();
}

} // namespace zem::launcher
