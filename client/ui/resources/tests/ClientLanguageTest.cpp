// The program's texts with the German library that the build ships in
// bin/lang (modules/lang/zemc_lang_de.tsv), read through the framework's
// user-text service.
#include "client/ui/resources/ClientResources.h"

#include "framework/Language.h"
#include "framework/ResourceText.h"

#include <gtest/gtest.h>

namespace {

class ClientLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterClientResources(); }
    void TearDown() override
    {
        // Index 0 goes in first, so that the LoadLanguage call after it drops a German library the
        // test made current. The language belongs to the whole process and would otherwise reach
        // the next test.
        SetLanguageIndex(0);
        LoadLanguage("zemc", false);
        SetProgramResources(nullptr);
    }
};

TEST_F(ClientLanguageTest, TheShippedGermanLibraryReplacesTheTextsItHas)
{
    EXPECT_EQ(LoadResourceText(text_id::kConnecting), "Connecting ...");
    EXPECT_EQ(LoadResourceText(451), "Yes");
    SetLanguageIndex(FindLanguageIndex("de"));
    ASSERT_TRUE(LanguageModuleExists("zemc", GetLanguageIndex()));
    // An assertion, since the German texts expected below mean nothing unless the library has been
    // loaded.
    ASSERT_TRUE(LoadLanguage("zemc", false)) << "the library carries the program's version";
    EXPECT_EQ(LoadResourceText(text_id::kConnecting), "Verbinde ...");
    EXPECT_EQ(LoadResourceText(451), "Ja");
    EXPECT_EQ(LoadResourceTextW(text_id::kSynopticChecking), u"Pr\u00fcfung");
    EXPECT_EQ(LoadResourceText(text_id::kConnectionExpired), "Connection has expired.")
        << "not translated: English";
    SetLanguageIndex(0);
    // At index 0 the call returns false, yet it still takes effect: text 451 goes back from "Ja"
    // to "Yes".
    EXPECT_FALSE(LoadLanguage("zemc", false));
    EXPECT_EQ(LoadResourceText(451), "Yes");
}

} // namespace
