/*
 * Paints a moving, labelled test picture into planar YUV with quarter-size chroma planes.
 * YuvPicture::Resize has to run first, because DrawTestPattern divides by the picture's size and
 * writes into planes it expects to be allocated. Layers go on back to front: ramp and tint, bar,
 * then text, so the bar never hides the labels. Shapes and text change luma only.
 */
#include "tools/simulator/TestPattern.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zem::sim {
namespace {

// 5x7 glyphs, one byte per row, bit 4 = leftmost column.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};

// Holds just the characters the two labels use. A space has no entry, so DrawText only advances
// over it and the box shows through.
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
};

const std::uint8_t* GlyphRows(char c)
{
    for (const auto& g : kFont)
        if (g.c == c)
            return g.rows;
    return nullptr;
}

// Clips to the picture; otherwise a bar at the right edge would run on into the next row.
void FillRect(YuvPicture& p, int x0, int y0, int w, int h, std::uint8_t luma)
{
    const int x1 = std::min(p.width, x0 + w), y1 = std::min(p.height, y0 + h);
    for (int y = std::max(0, y0); y < y1; ++y)
        for (int x = std::max(0, x0); x < x1; ++x)
            p.y[static_cast<std::size_t>(y * p.width + x)] = luma;
}

// Draws text with a dark box behind it so that it stays readable on any tint.
void DrawText(YuvPicture& p, int x, int y, int scale, const std::string& text)
{
    const int advance = 6 * scale;
    // The box adds one scaled pixel on the left, above and below; the last character's blank sixth
    // column forms the right margin.
    FillRect(p, x - scale, y - scale, advance * static_cast<int>(text.size()) + scale, 9 * scale, 16);
    for (char c : text) {
        if (const auto* rows = GlyphRows(c)) {
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (rows[r] & (0x10 >> col))
                        FillRect(p, x + col * scale, y + r * scale, scale, scale, 235);
        }
        x += advance;
    }
}

} // namespace

void YuvPicture::Resize(int w, int h)
{
    // Even sizes make each chroma plane exactly a quarter of luma: 5x3 becomes 6x4, with 24 luma
    // and 6 samples per chroma plane.
    width = (w + 1) & ~1;
    height = (h + 1) & ~1;
    y.assign(static_cast<std::size_t>(width * height), 0);
    u.assign(static_cast<std::size_t>(width * height / 4), 128);
    v.assign(static_cast<std::size_t>(width * height / 4), 128);
}

void DrawTestPattern(YuvPicture& p, int camera, std::uint32_t frame)
{
    // Background: a diagonal luma ramp, chroma tinted by the camera number.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.y[static_cast<std::size_t>(y * p.width + x)] =
                static_cast<std::uint8_t>(48 + ((x + y) * 128) / (p.width + p.height));
    // Camera 1 gives 128 + 60 * 2 / 3 = 168 here and 158 below; tints repeat every 35 cameras.
    const auto cu = static_cast<std::uint8_t>(128 + 60 * (((camera * 5) % 7) - 3) / 3);
    const auto cv = static_cast<std::uint8_t>(128 + 60 * (((camera * 3) % 5) - 2) / 2);
    std::fill(p.u.begin(), p.u.end(), cu);
    std::fill(p.v.begin(), p.v.end(), cv);

    // A bright bar that moves a step per frame: motion a viewer can see.
    const int barW = std::max(4, p.width / 32);
    // At width 640 the bar is 20 wide, so frame 33 gives 660 % 640 = 20.
    const int barX = static_cast<int>((frame * static_cast<std::uint32_t>(barW)) % static_cast<std::uint32_t>(p.width));
    FillRect(p, barX, 0, barW, p.height, 200);

    // The boxes cover rows 1 to 9 and 11 to 19 in scaled units, so they don't overlap.
    const int scale = std::max(1, p.height / 48);
    char line[32];
    std::snprintf(line, sizeof line, "CAM %02d", camera);
    DrawText(p, 2 * scale, 2 * scale, scale, line);
    std::snprintf(line, sizeof line, "F %06u", frame % 1000000);
    DrawText(p, 2 * scale, 12 * scale, scale, line);
}

} // namespace zem::sim
