/*
 * Gets layout and button pictures from the GUI module: each call is wrapped in a lambda that one
 * shared helper runs twice, and a missing source or failed call gives a null image.
 */
#include "client/ui/main/LayoutIcon.h"

#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySurface.h"
#include "framework/interfaces/GuiModule.h"

#include <functional>
#include <vector>

namespace {

// Asks the module twice: once for the size it needs, then with a buffer of
// that size. Sizes past 4096 a side are refused before anything is
// allocated.
QImage FetchModuleImage(const std::function<BOOL(CModuleImage*)>& draw)
{
    CModuleImage image;
    // Only the reported size matters here, so the result is ignored.
    draw(&image);
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096)
        return {};
    // Widening before multiplying avoids int overflow; the largest image takes 67108864 bytes.
    std::vector<BYTE> pixels(static_cast<size_t>(image.width) * image.height * 4);
    image.pixels = pixels.data();
    image.capacity = static_cast<LONG>(pixels.size());
    if (!draw(&image))
        return {};
    QImage out(pixels.data(), image.width, image.height, image.width * 4, QImage::Format_ARGB32);
    // The QImage above only borrows the vector's memory, so a deep copy must leave the function.
    return out.copy();
}

} // namespace

QImage MakeLayoutIcon(int layout, CDisplaySurface* surface, ILayoutPictures* source, LONG style, BOOL selected)
{
    if (!surface || !source)
        return {};
    CDisplayPattern pattern = surface->GetLayoutPattern(layout);
    IDisplayPattern* passed = layout == 1 ? nullptr : &pattern;
    return FetchModuleImage(
        [&](CModuleImage* image) { return source->GetPicture(-1, passed, style, selected, image); });
}

QImage MakeIoButtonPicture(ILayoutPictures* source, LONG group, LONG button, LONG state)
{
    if (!source)
        return {};
    return FetchModuleImage(
        [&](CModuleImage* image) { return source->GetButtonPicture(group, 2, button, state, image); });
}
