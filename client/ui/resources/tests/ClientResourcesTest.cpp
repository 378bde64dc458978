/*
 * Checks the program's resource table directly and through the branding and message box code that
 * falls back on it. Each test registers the table first and takes it out afterwards, because the
 * registration is shared by the whole process. The expected values are the texts, pictures and
 * icons a user sees when no branding library is present.
 */
#include "client/ui/resources/ClientResources.h"

#include "controls/Branding.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "platform/ui/FakeUiServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ClientResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterClientResources(); }
    void TearDown() override
    {
        // The branding module, the resource module and the program's table are all process-wide,
        // so each is cleared before the next test.
        FreeBrandingModule();
        SetResourceModule(nullptr);
        SetProgramResources(nullptr);
    }
};

TEST_F(ClientResourcesTest, ProgramHoldsEveryBrandingItemButIconA)
{
    const ResourceModulePtr program = ClientResources();
    // The loop prints the name of the picture, so a failure tells which of the seven is absent.
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(program->FindBitmap(BrandingBitmapName(i)).isNull()) << BrandingBitmapName(i);
    EXPECT_FALSE(program->FindIcon("DEALER_ICON_APP_C").isNull());
    EXPECT_FALSE(program->FindIcon("DEALER_ICON_APP_S").isNull());
    EXPECT_TRUE(program->FindIcon("DEALER_ICON_APP_A").isNull());
    EXPECT_EQ(program->FindString(50011), nullptr) << "no branding settings of its own";
}

TEST_F(ClientResourcesTest, ProgramHoldsTheDomeTexts)
{
    const ResourceModulePtr program = ClientResources();
    // Asserted before the next line dereferences the pointer: FindString answers null for a number
    // the table lacks.
    ASSERT_NE(program->FindString(5201), nullptr);
    EXPECT_EQ(*program->FindString(5201), "User command ");
    ASSERT_NE(program->FindString(231), nullptr);
    EXPECT_EQ(*program->FindString(231), "Joystick not connected !");
}

TEST_F(ClientResourcesTest, WithoutTheBrandingLibraryTheSplashIsTheProgramsOwn)
{
    // An empty folder, so the branding loader finds no library there and the lookups fall back on
    // the program's table.
    QTemporaryDir noLibs;
    LoadBrandingModule(nullptr, noLibs.path().toStdString());
    EXPECT_EQ(LoadBrandingBitmap(BRANDING_BITMAP_START_C), ClientResources()->FindBitmap("DEALER_BITMAP_START_C"));
    EXPECT_EQ(GetBrandingValue("help"), "") << "the manual stays in the menu";
    EXPECT_EQ(LoadBrandingText(0), "ZEM-C");
    EXPECT_EQ(LoadBrandingText(1), "ZEM-S");
    // The program has no icon A of its own, so a request for it ends at icon C.
    EXPECT_EQ(LoadBrandingIcon(BRANDING_ICON_APP_A), ClientResources()->FindIcon("DEALER_ICON_APP_C"));
}

TEST_F(ClientResourcesTest, TheMessageBoxSpeaksTheProgramsTexts)
{
    CFakeUiServices fakes;
    // Held in a variable because the fakes stay installed only as long as this object lives; it
    // outlives the box declared after it.
    auto installed = fakes.Install();
    CMessageBox box("Exit?", "", MB_YESNOCANCEL);
    EXPECT_EQ(box.OkButton()->text(), QString("Yes"));
    EXPECT_EQ(box.NoButton()->text(), QString("No"));
    EXPECT_EQ(box.CancelButton()->text(), QString("Cancel"));
    EXPECT_EQ(box.GetTitle(), "ZEMORA CLIENT");
    EXPECT_TRUE(box.HasCaptionIcon());
}

}  // namespace
