/*
 * Fills a resource module with the e-map's state words and the captions of its editor and view
 * commands, each under its emap_text id.
 */
#include "client/emap/EMapExt.h"

#include "platform/ui/ResourceModule.h"

namespace EMAP {

void AddEMapTexts(CResourceModule& module)
{
    module.AddString(emap_text::kNoSignal, "NO SIGNAL");
    module.AddString(emap_text::kOff, "OFF");
    module.AddString(emap_text::kOn, "ON");
    module.AddString(emap_text::kEditCommand, "E-map editor ...");
    module.AddString(emap_text::kViewCommand, "E-map ...");
}

} // namespace EMAP
