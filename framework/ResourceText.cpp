/*
 * Looks up a text by number, first in the current resource module and, when that lookup fails, in
 * the program's own resources. The two LoadResourceText forms share one lookup, and
 * LoadResourceTextW follows the same order with the UTF-16 call. AddFrameworkTexts copies the
 * built-in English table into a module, which is how those texts become available to the fallback.
 */
#include "framework/ResourceText.h"

namespace {

struct Text {
    UINT id;
    const char* text;
};

// English, UTF-8.
constexpr Text kFrameworkTexts[] = {
    {text_id::kSynopticTable, "Synoptic table"},
    {text_id::kSynopticActive, "Active"},
    {text_id::kSynopticChecking, "Checking"},
    {text_id::kSynopticInactive, "Inactive"},
    {text_id::kSynopticNotTested, "Not tested"},
    {text_id::kColumnNr, "Nr"},
    {text_id::kColumnName, "Name"},
    {text_id::kColumnState, "State"},
    {text_id::kFramesPerSecond, "%d fps"},
    {text_id::kLoadingModule, "Loading %s"},
    {text_id::kServerEvents, "Server events"},
    {text_id::kNewItem, "New item"},
    {text_id::kConnecting, "Connecting ..."},
    {text_id::kConnected, "Connected"},
    {text_id::kError, "Error"},
    {text_id::kConnectionExpired, "Connection has expired."},
};

} // namespace

void LoadResourceText(std::string& out, UINT id)
{
    // The module is fetched anew on each call, so no pointer to a replaced language module is held
    // here.
    if (LoadResourceString(GetResourceModule().get(), id, out))
        return;
    LoadResourceString(GetProgramResources().get(), id, out);
}

std::string LoadResourceText(UINT id)
{
    std::string text;
    LoadResourceText(text, id);
    return text;
}

std::u16string LoadResourceTextW(UINT id)
{
    std::u16string text;
    if (!LoadResourceStringW(GetResourceModule().get(), id, text))
        LoadResourceStringW(GetProgramResources().get(), id, text);
    return text;
}

void AddFrameworkTexts(CResourceModule& module)
{
    for (const Text& t : kFrameworkTexts)
        module.AddString(t.id, t.text);
}
