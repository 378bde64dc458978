// The stand-in branding library: the client's and the server product's
// pictures and icons by their resource names, and the branding texts
// 50000 + n. It has no settings text (50011) and no icon for the display
// program (DEALER_ICON_APP_A), so those fall back as the programs expect.
#include "platform/ui/ResourceTable.h"

#include <cmath>
#include <vector>

namespace {

unsigned Argb(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<unsigned>(r) << 16) | (static_cast<unsigned>(g) << 8) | static_cast<unsigned>(b);
}

// A picture in the product's colours: a vertical gradient with a light
// frame and, in the middle, a stylised camera lens.
std::vector<unsigned> Picture(int w, int h, int hueShift)
{
    std::vector<unsigned> px(static_cast<size_t>(w) * h);
    const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) / 4.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 40 + 50 * y / h, g = 46 + 50 * y / h + hueShift, b = 56 + 60 * y / h;
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < radius)
                r = g = b = d < radius * 0.55 ? 30 : 170;
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)
                r = g = b = 193;
            px[static_cast<size_t>(y) * w + x] = Argb(r, std::min(g, 255), b);
        }
    return px;
}

struct Images {
    std::vector<unsigned> pictures[7];
    std::vector<unsigned> iconC, iconS;
    ZemResourceImage table[9];
};

const Images& Build()
{
    static Images images = [] {
        Images im;
        const struct {
            const char* name;
            int w, h, hue;
        } bitmaps[7] = {
            {"DEALER_BITMAP_START_C", 400, 240, 0}, {"DEALER_BITMAP_START_S", 400, 240, 20},
            {"DEALER_BITMAP_CAMERA_C", 160, 120, 0}, {"DEALER_BITMAP_CAMERA_S", 160, 120, 20},
            {"DEALER_BITMAP_ABOUT_C", 300, 120, 0}, {"DEALER_BITMAP_ABOUT_S", 300, 120, 20},
            {"DEALER_BITMAP_DEALER", 50, 50, 10}, // leaves the main panel room for its text
        };
        for (int i = 0; i < 7; ++i) {
            im.pictures[i] = Picture(bitmaps[i].w, bitmaps[i].h, bitmaps[i].hue);
            im.table[i] = {bitmaps[i].name, ZEM_RESOURCE_BITMAP, bitmaps[i].w, bitmaps[i].h, im.pictures[i].data()};
        }
        im.iconC = Picture(32, 32, 0);
        im.iconS = Picture(32, 32, 20);
        im.table[7] = {"DEALER_ICON_APP_C", ZEM_RESOURCE_ICON, 32, 32, im.iconC.data()};
        im.table[8] = {"DEALER_ICON_APP_S", ZEM_RESOURCE_ICON, 32, 32, im.iconS.data()};
        return im;
    }();
    return images;
}

const ZemResourceString kTexts[] = {
    {50000, "ZEM-C"},
    {50001, "ZEM-S"},
    {50002, "ZEMORA CLIENT"},
    {50003, "ZEMORA SERVER"},
    {50004, "KESTRO"},
    {50005, "Operator client for the ZEMORA recording servers"},
    {50006, "Support: see the manual"},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZemResourceTable* ZemGetResourceTable(void)
{
    static const ZemResourceTable table = {
        ZEM_RESOURCE_ABI_VERSION, "1.0.0.1", kTexts, sizeof(kTexts) / sizeof(kTexts[0]), Build().table, 9,
    };
    return &table;
}
