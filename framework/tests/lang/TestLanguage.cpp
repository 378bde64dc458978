// Language libraries of the language loader's tests, in the format of the
// real ones: German with one text left untranslated, French of another
// release, Polish placed where the loader must not look.
#include "platform/ui/ResourceTable.h"

namespace {

#if defined(LANGUAGE_zemc_lang_de)
const ZemResourceString kStrings[] = {
    {10901u, "Verbinde ..."},
    {10902u, "Verbunden"},
    {163u, "Aktiv"},
    // 10904 is missing on purpose: the English text stands in.
};
#elif defined(LANGUAGE_zemc_lang_fr)
const ZemResourceString kStrings[] = {{10901u, "Connexion ..."}};
#else
const ZemResourceString kStrings[] = {{10901u, "\xc5\x81\xc4\x85" "czenie ..."}};
#endif

const ZemResourceTable kTable = {ZEM_RESOURCE_ABI_VERSION, LANGUAGE_FILE_VERSION, kStrings,
                                 sizeof kStrings / sizeof kStrings[0], nullptr, 0};

} // namespace

extern "C" __attribute__((visibility("default"))) const ZemResourceTable* ZemGetResourceTable()
{
    return &kTable;
}
