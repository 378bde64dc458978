// The about box: branding texts and pictures, the version line.
#include "client/ui/dialogs/settings/AboutDlg.h"
#include "client/ui/resources/ClientResources.h"
#include "controls/Branding.h"
#include "controls/ResourceText.h"
#include "platform/sys/Version.h"
#include "BuildPaths.h"

#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AboutDlgTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterClientResources(); }
    // The branding module and both resource settings outlive a test, so each test drops them;
    // otherwise a branding library loaded by one would show up in the texts of the next.
    void TearDown() override
    {
        FreeBrandingModule();
        SetResourceModule(nullptr);
        SetProgramResources(nullptr);
    }
};

}  // namespace

TEST(AboutVersionText, CommasBecomeStopsAndBlanksGo)
{
    // The last case has blanks before, between and after the numbers; the empty one shows that no
    // stop is added to nothing.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"1, 2, 0, 7", "1.2.0.7"}, {"1.0.0.0", "1.0.0.0"}, {"", ""}, {" 3 ,4 ", "3.4"}};
    for (const auto& c : cases)
        EXPECT_EQ(AboutVersionText(c.in), c.out) << c.in;
}

TEST_F(AboutDlgTest, WithoutTheBrandingLibraryEverythingIsTheProgramsOwn)
{
    // An empty folder, so that the load finds no branding library and the dialog has to use its
    // fallbacks.
    QTemporaryDir noLibs;
    LoadBrandingModule(nullptr, noLibs.path().toStdString());
    CAboutDlg dialog;
    EXPECT_EQ(dialog.GetTitle(), "About program");
    EXPECT_EQ(dialog.Group()->title().toStdString(), "ZEM-C " + GetProgramFileVersionText());
    EXPECT_EQ(dialog.Edition()->text(), "ZEMORA CLIENT");
    EXPECT_EQ(dialog.Notice()->text(), "Operator client for the ZEMORA recording servers");
    EXPECT_EQ(dialog.Web()->text(), "Support: see the manual");
    EXPECT_EQ(dialog.Picture(), ClientResources()->FindBitmap("DEALER_BITMAP_ABOUT_C"));
    EXPECT_EQ(dialog.Icon(), ClientResources()->FindIcon("DEALER_ICON_APP_C"));
}

TEST_F(AboutDlgTest, TheBrandingLibraryReplacesTextsAndPictures)
{
    // An assertion, since without the library the fallbacks would appear and each check below
    // would mislead.
    ASSERT_NE(LoadBrandingModule(nullptr, kTestBrandingDir), nullptr);
    CAboutDlg dialog;
    EXPECT_EQ(dialog.Edition()->text(), "RESELLER CAPTION");
    EXPECT_EQ(dialog.Web()->text(), "") << "the library has no web address: no fallback";
    // The title is put together as name, blank, version, so a missing name leaves the blank in
    // front.
    EXPECT_EQ(dialog.Group()->title().toStdString(), " " + GetProgramFileVersionText())
        << "no name in the library: only the version";
    EXPECT_TRUE(dialog.Picture().isNull());
    // The pure blue corner pixel identifies the icon as the library's.
    EXPECT_EQ(dialog.Icon().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(dialog.GetTitle(), "About program") << "the caption stays a program text";
}
