// The tool's texts come from the language library of the chosen language,
// and from its own English table for a text the library lacks or without one.

#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ZEMX_ARCHIVEApp.h"
#include "framework/Language.h"
#include "framework/ResourceText.h"

#include <gtest/gtest.h>

TEST(ArchiveLanguage, GermanLibraryReplacesTheEnglishTexts)
{
    RegisterArchiveResources();
    const int before = GetLanguageIndex();
    SetLanguageIndex(FindLanguageIndex("de"));
    ASSERT_TRUE(LoadLanguage(kArchiveProductTag, false));
    EXPECT_EQ(CZEMX_ARCHIVEApp::LoadText(archive_text::kArchiveSettings), "Archiveinstellungen");
    EXPECT_EQ(CZEMX_ARCHIVEApp::LoadText(archive_text::kNext), "Weiter");
    SetLanguageIndex(FindLanguageIndex("en"));
    LoadLanguage(kArchiveProductTag, false);
    EXPECT_EQ(CZEMX_ARCHIVEApp::LoadText(archive_text::kArchiveSettings), "Archive settings");
    EXPECT_EQ(CZEMX_ARCHIVEApp::LoadText(99999), "");
    std::string text = "stale";
    CZEMX_ARCHIVEApp::LoadText(text, archive_text::kNext);
    EXPECT_EQ(text, "Next");
    CZEMX_ARCHIVEApp::LoadText(text, 99999);
    EXPECT_EQ(text, "") << "an id without an entry gives an empty text";
    SetLanguageIndex(before);
}
