/*
 * Renders a layout's picture into a QImage by asking the picture source twice, first for the size
 * and then for the pixels; a null argument, an unusable size or a failed second call gives a null
 * image.
 */
#include "client/ui/LayoutIcon.h"

#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySurface.h"
#include "framework/GuiModule.h"

#include <vector>

QImage MakeLayoutIcon(int layout, CDisplaySurface* surface, ILayoutPictures* source, LONG style, BOOL selected)
{
    if (!surface || !source)
        return {};
    CDisplayPattern pattern = surface->GetLayoutPattern(layout);
    IDisplayPattern* passed = layout == 1 ? nullptr : &pattern;
    // The module writes the size it needs when the buffer is too small.
    CModuleImage image;
    source->GetPicture(-1, passed, style, selected, &image);
    // At the limit of 4096 by 4096 the buffer takes 67,108,864 bytes, which still fits the LONG
    // capacity.
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096)
        return {};
    std::vector<BYTE> pixels(static_cast<size_t>(image.width) * image.height * 4);
    image.pixels = pixels.data();
    image.capacity = static_cast<LONG>(pixels.size());
    if (!source->GetPicture(-1, passed, style, selected, &image))
        return {};
    QImage out(pixels.data(), image.width, image.height, image.width * 4, QImage::Format_ARGB32);
    // The image only wraps the local vector, so it needs a deep copy before that memory is freed
    // on return.
    return out.copy();
}
