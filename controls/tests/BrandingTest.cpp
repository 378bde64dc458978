/*
 * Checks where branding pictures, icons and texts come from: a loaded branding library answers
 * alone, and without one the program's own resources do. The program's pictures are plain red
 * while the test library's are green or blue, so a single pixel tells the source. The last test
 * covers ordinary user texts, which follow the current resource module.
 */
#include "controls/Branding.h"

#include "ControlsFixture.h"
#include "controls/ResourceText.h"
#include "BuildPaths.h"

#include <QTemporaryDir>

namespace {

class BrandingTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The program's own branding items.
        program = std::make_shared<CResourceModule>("program");
        program->AddString(50000, "ZEM-C");
        program->AddString(50001, "ZEM-S");
        QImage red(3, 3, QImage::Format_ARGB32);
        red.fill(qRgb(255, 0, 0));
        for (int i = 0; i < 7; ++i)
            program->AddBitmap(BrandingBitmapName(i), red);
        program->AddIcon("DEALER_ICON_APP_C", red);
        program->AddIcon("DEALER_ICON_APP_S", red);
        // Replaces the program module that the base set-up installed, so it has to come after that
        // call.
        SetProgramResources(program);
    }
    void TearDown() override
    {
        // Unloads the library even if a test stopped early; otherwise the next test would still
        // read from it.
        FreeBrandingModule();
        ControlsTest::TearDown();
    }
    std::shared_ptr<CResourceModule> program;
};

TEST_F(BrandingTest, WithoutTheLibraryEverythingComesFromTheProgram)
{
    QTemporaryDir emptyLibs;
    EXPECT_EQ(LoadBrandingModule(nullptr, emptyLibs.path().toStdString()), nullptr);
    EXPECT_FALSE(IsBrandingLibraryLoaded());
    EXPECT_EQ(LoadBrandingBitmap(BRANDING_BITMAP_START_C).pixel(0, 0), qRgb(255, 0, 0));
    // Text n is string 50000 + n, so 0 reads "ZEM-C".
    EXPECT_EQ(LoadBrandingText(0), "ZEM-C");
    EXPECT_EQ(LoadBrandingText(2), "") << "the program's table has no product caption here";
    EXPECT_EQ(GetBrandingValue("help"), "") << "so the manual stays in the menu";
    EXPECT_EQ(LoadBrandingIcon(BRANDING_ICON_APP_A).pixel(0, 0), qRgb(255, 0, 0))
        << "the program has no icon A: its icon C stands in";
}

TEST_F(BrandingTest, TheLibraryReplacesTheProgramWithoutASecondTry)
{
    ASSERT_NE(LoadBrandingModule(nullptr, kTestBrandingDir), nullptr);
    EXPECT_TRUE(IsBrandingLibraryLoaded());
    EXPECT_EQ(LoadBrandingBitmap(BRANDING_BITMAP_START_C).pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_TRUE(LoadBrandingBitmap(BRANDING_BITMAP_ABOUT_C).isNull())
        << "a library without the bitmap gives none, not the program's";
    EXPECT_EQ(LoadBrandingIcon(BRANDING_ICON_APP_A).pixel(0, 0), qRgb(0, 0, 255))
        << "a missing icon A gives the library's icon C";
    EXPECT_EQ(LoadBrandingText(2), "RESELLER CAPTION");
    EXPECT_EQ(LoadBrandingText(0), "") << "no fallback to the program's 'ZEM-C'";
    EXPECT_EQ(GetBrandingValue("help"), "no");
    EXPECT_EQ(GetBrandingValue("x"), "1");
    EXPECT_EQ(GetBrandingValue("y"), "");

    FreeBrandingModule();
    EXPECT_FALSE(IsBrandingLibraryLoaded());
    EXPECT_EQ(LoadBrandingText(0), "ZEM-C");
}

TEST_F(BrandingTest, TextsAreCutAt255Characters)
{
    // String 50004 is text 4. The installed module is the same shared object, so a string added
    // now is found at once.
    program->AddString(50004, std::string(400, 'k'));
    // Loading from a folder that does not exist leaves no library, so the text comes from the
    // program.
    LoadBrandingModule(nullptr, "/nonexistent");
    EXPECT_EQ(LoadBrandingText(4).size(), 255u);
}

TEST_F(BrandingTest, UserTextsReadTheCurrentModuleAtEachCall)
{
    program->AddString(5203, "Loading %s");
    EXPECT_EQ(LoadResourceText(5203), "Loading %s");
    auto polish = std::make_shared<CResourceModule>("pl");
    polish->AddString(5203, "\xc5\x81" "adowanie %s");  // UTF-8 of a Polish L with stroke
    SetResourceModule(polish);
    EXPECT_EQ(LoadResourceQText(5203), QString::fromUtf8("\xc5\x81" "adowanie %s"));
    EXPECT_EQ(LoadResourceText(9999), "") << "a missing id gives an empty text";
    // Null removes the translation, and the next read finds the program's text again.
    SetResourceModule(nullptr);
    EXPECT_EQ(LoadResourceText(5203), "Loading %s");
}

}  // namespace
