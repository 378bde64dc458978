// A branding library for the tests: a settings text, one bitmap, the client
// icon but not the display program's, and no about-box bitmap.
#include "platform/ui/ResourceTable.h"

namespace {

const unsigned kGreen[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
const unsigned kBlue[1] = {0xFF0000FFu};
const ZemResourceImage kImages[] = {
    {"DEALER_BITMAP_START_C", ZEM_RESOURCE_BITMAP, 2, 2, kGreen},
    {"DEALER_ICON_APP_C", ZEM_RESOURCE_ICON, 1, 1, kBlue},
};
const ZemResourceString kTexts[] = {
    {50002, "RESELLER CAPTION"},
    {50011, "help= no ;x=1"},
};
const ZemResourceTable kTable = {ZEM_RESOURCE_ABI_VERSION, "1.0.0.1", kTexts, 2, kImages, 2};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZemResourceTable* ZemGetResourceTable(void)
{
    return &kTable;
}
