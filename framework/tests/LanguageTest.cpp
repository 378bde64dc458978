// Languages and user texts against language libraries built for the tests
// in a program folder of their own (tests/lang): German with one text
// missing, French of another release, and a Polish library beside the
// program instead of in lang/.
#include "framework/Language.h"
#include "framework/ResourceText.h"
#include "framework/ZureIni.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::string kTestDir = kFwTestDir;

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolderOverride(kTestDir);
        auto program = std::make_shared<CResourceModule>("program");
        // Language libraries are held against this version; one of another release is refused even
        // if its file is present.
        program->SetFileVersion("1.0.0.0");
        // These English texts are what LoadResourceText falls back to when a language library
        // lacks an id or none is loaded.
        AddFrameworkTexts(*program);
        SetProgramResources(program);
    }
    // Language and resources are state of the whole process. Switching to index 0 drops a loaded
    // library while the program folder still points at the test's own; the folder is put back
    // last.
    void TearDown() override
    {
        SetLanguageIndex(0);
        LoadLanguage("zemc", false);
        SetProgramResources(std::make_shared<CResourceModule>("empty"));
        SetProgramFolderOverride(std::string());
    }
};

TEST_F(LanguageTest, TableLookups)
{
    EXPECT_EQ(GetLanguageCode(0), "en");
    EXPECT_EQ(GetLanguageName(12), "PORTUGUES (BR) ");
    EXPECT_EQ(GetLanguageCode(21), "???");
    EXPECT_EQ(GetLanguageName(-1), "???");
    EXPECT_EQ(FindLanguageIndex("pt-BR"), 12);
    // Codes compare with exact case, so "PT-BR" is not found although "pt-BR" is.
    EXPECT_EQ(FindLanguageIndex("PT-BR"), -1);
    EXPECT_EQ(FindLanguageIndex("xx"), -1);
    EXPECT_EQ(FindLanguageIndex("sv"), 20);
}

TEST_F(LanguageTest, SetLanguageIndexClamps)
{
    // Indexes outside 0 to 20 move to the nearer end: 25 becomes 20 and -3 becomes 0, so the
    // stored index is one the table has.
    const std::pair<int, int> cases[] = {{25, 20}, {-3, 0}, {3, 3}, {20, 20}};
    for (const auto& [given, kept] : cases) {
        SetLanguageIndex(given);
        EXPECT_EQ(GetLanguageIndex(), kept) << given;
    }
}

TEST_F(LanguageTest, SwitchesLanguagesAndFallsBackToEnglishForMissingTexts)
{
    EXPECT_EQ(LoadResourceText(10901), "Connecting ...");
    SetLanguageIndex(FindLanguageIndex("de"));
    ASSERT_TRUE(LoadLanguage("zemc", false));
    EXPECT_EQ(LoadResourceText(10901), "Verbinde ...");
    EXPECT_EQ(LoadResourceText(163), "Aktiv");
    EXPECT_EQ(LoadResourceText(10904), "Connection has expired.") << "untranslated: the English text";
    EXPECT_EQ(LoadResourceText(4242), "") << "an id nobody has";
    EXPECT_EQ(LoadResourceTextW(10902), u"Verbunden");

    // Back to English: there is no English library, the German one goes.
    SetLanguageIndex(0);
    // False is the normal answer here, as English has no library of its own; the texts then come
    // from the program.
    EXPECT_FALSE(LoadLanguage("zemc", false));
    EXPECT_EQ(GetLanguageModule(), nullptr);
    EXPECT_EQ(LoadResourceText(10901), "Connecting ...");
}

TEST_F(LanguageTest, ALibraryOfAnotherReleaseIsNotUsed)
{
    SetLanguageIndex(FindLanguageIndex("fr"));
    // Makes sure the French file is there, so that the failure on the next line comes from its
    // version and not from a missing library.
    ASSERT_TRUE(LanguageModuleExists("zemc", GetLanguageIndex()));
    EXPECT_FALSE(LoadLanguage("zemc", false));
    EXPECT_EQ(LoadResourceText(10901), "Connecting ...");
}

TEST_F(LanguageTest, LoadsOnlyFromTheLangFolder)
{
    // zemc_lang_pl.so lies in the program folder itself: a loader that fell
    // back to the bare name would find it there.
    ASSERT_TRUE(std::filesystem::exists(kTestDir + "/zemc_lang_pl.so"));
    SetLanguageIndex(FindLanguageIndex("pl"));
    EXPECT_FALSE(LanguageModuleExists("zemc", GetLanguageIndex()));
    EXPECT_FALSE(LoadLanguage("zemc", false));
    EXPECT_EQ(LoadResourceText(10901), "Connecting ...");
    EXPECT_EQ(LanguageModulePath("zemc", 1), kTestDir + "/lang/zemc_lang_de.so");
}

TEST_F(LanguageTest, AFailedSwitchLeavesTheProgramsOwnTexts)
{
    SetLanguageIndex(FindLanguageIndex("de"));
    ASSERT_TRUE(LoadLanguage("zemc", false));
    SetLanguageIndex(FindLanguageIndex("fi")); // no library at all
    // The German library was dropped before the Finnish one was looked for. A failed switch
    // therefore ends in English, not in the language used before.
    EXPECT_FALSE(LoadLanguage("zemc", false));
    EXPECT_EQ(LoadResourceText(10901), "Connecting ...");
}

class LanguageXmlTest : public LanguageTest {
protected:
    // The base class sets the program folder too, so its SetUp runs first and this folder then
    // replaces it.
    void SetUp() override
    {
        LanguageTest::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("zem-lang-xml-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "lang");
        SetProgramFolderOverride(m_folder.string());
    }
    // The base class lets go of the folder before it is deleted.
    void TearDown() override
    {
        LanguageTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the table is complete on
        // disk before it is loaded.
        std::ofstream(m_folder / "lang" / name, std::ios::binary) << text;
    }
    std::filesystem::path m_folder;
};

TEST_F(LanguageXmlTest, PairsTextsByPositionAndSkipsEmptyTranslations)
{
    Write("lang_en.xml", "<texts><t>Yes</t><t>No</t><t>Camera</t></texts>");
    Write("lang_de.xml", "<texts><t>Ja</t><t></t><t>Kamera</t></texts>");
    // Index 1 is German. The n-th English text is paired with the n-th German one, and the English
    // text serves as the key for the lookup.
    EXPECT_TRUE(LoadLanguageXml(1));
    std::string text;
    EXPECT_TRUE(FindXmlTranslation("Yes", text));
    EXPECT_EQ(text, "Ja");
    std::u16string wide;
    EXPECT_TRUE(FindXmlTranslationW(u"Camera", wide));
    EXPECT_EQ(wide, u"Kamera");
    EXPECT_FALSE(FindXmlTranslation("No", text)) << "an empty translation adds nothing";
}

TEST_F(LanguageXmlTest, UnequalOrMissingTablesAddNothing)
{
    Write("lang_en.xml", "<texts><t>Left</t><t>Right</t></texts>");
    Write("lang_es.xml", "<texts><t>Izquierda</t></texts>");
    // Two English texts against one Spanish: pairing by position cannot be relied on, so the whole
    // table is refused, including the first pair that would have matched.
    EXPECT_FALSE(LoadLanguageXml(2));
    std::string text;
    EXPECT_FALSE(FindXmlTranslation("Left", text));
    EXPECT_FALSE(LoadLanguageXml(3)) << "no Polish table";
    // Cut off in the middle of a tag. The complete entry before it is not used either.
    Write("lang_fr.xml", "<texts><t>Gauche</t><t");
    EXPECT_FALSE(LoadLanguageXml(4)) << "a table that does not parse";
    EXPECT_FALSE(FindXmlTranslation("Left", text));
}

} // namespace
