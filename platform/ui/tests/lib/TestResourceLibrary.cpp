// A resource library for the tests: two strings, a 2 x 2 bitmap and an icon.
#include "platform/ui/ResourceTable.h"

namespace {

const ZemResourceString kStrings[] = {
    {451, "Ja"},
    {452, "Nein"},
    {7000, "Gr\xc3\xbc\xc3\x9f" "e"},  // UTF-8 of a text with umlauts
};
const unsigned kBitmap[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
const unsigned kIcon[] = {0x80FF0000u};
const ZemResourceImage kImages[] = {
    {"TEST_BITMAP", ZEM_RESOURCE_BITMAP, 2, 2, kBitmap},
    {"#133", ZEM_RESOURCE_ICON, 1, 1, kIcon},
    {"BROKEN", ZEM_RESOURCE_BITMAP, -1, 5, kBitmap},
};
const ZemResourceTable kTable = {ZEM_RESOURCE_ABI_VERSION, "1.0.0.7", kStrings, 3, kImages, 3};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZemResourceTable* ZemGetResourceTable(void)
{
    return &kTable;
}
