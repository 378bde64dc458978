#include "platform/ui/Font.h"

#include "platform/ui/GdiTypes.h"

#include <QFontMetrics>

#include <algorithm>
#include <mutex>

namespace {

// Faces of the Windows layouts and what stands in for them here; the
// metrics are close enough for the fixed layouts to fit.
void RegisterSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* face : {"Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Arial", "Segoe UI",
                                 "Verdana", "Webdings"})
            QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans"));
        for (const char* face : {"Lucida Console", "Courier New", "Consolas"})
            QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans Mono"));
    });
}

}  // namespace

int PointTenthsToPixels(int pointTenths)
{
    return MulDiv(pointTenths, kLogPixelsY, 720);
}

QFont MakeFont(const FontSpec& spec)
{
    RegisterSubstitutions();
    QFont font(QString::fromLatin1(spec.face.c_str()));
    font.setStyleStrategy(spec.quality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferDefault);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight == FW_DONTCARE ? FW_NORMAL : spec.weight, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    int pixels = 12;
    if (spec.height < 0) {
        pixels = -spec.height;
    } else if (spec.height > 0) {
        // A positive height is the cell height (ascent + descent); scale the
        // character height so that the cell comes out at that size.
        font.setPixelSize(spec.height);
        const int cell = QFontMetrics(font).height();
        pixels = cell > 0 ? std::max(1, MulDiv(spec.height, spec.height, cell)) : spec.height;
    }
    font.setPixelSize(std::max(1, pixels));
    return font;
}

QFont MakeFont(int height, int weight, const std::string& face, int quality)
{
    return MakeFont(FontSpec{height, weight, false, false, quality, face});
}

QFont MakePointFont(int pointTenths, const std::string& face, int weight)
{
    return MakeFont(FontSpec{-PointTenthsToPixels(pointTenths), weight, false, false, DEFAULT_QUALITY, face});
}
