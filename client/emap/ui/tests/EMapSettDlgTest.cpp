// The editor's small dialogs: the view layout buttons, the icon grid of an
// object, a plan's name and picture with the big-picture warning.

#include "client/emap/EMapFiles.h"
#include "client/emap/EMapItem.h"
#include "client/emap/EMapWndSettings.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapLayoutPictures.h"
#include "client/emap/ui/EMapSettDlg.h"
#include "client/emap/ui/EMapUi.h"
#include "platform/ui/FakeUiServices.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace EMAP;
namespace fs = std::filesystem;

namespace {

// Fake picture source that notes each layout it is asked for, in order, so the test can check
// which buttons get a picture and when.
class Pictures : public IEMapLayoutPictures {
public:
    QImage GetLayoutPicture(int layout) const override
    {
        asked.push_back(layout);
        QImage image(24, 18, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    }
    // Mutable because GetLayoutPicture is const yet has to record its calls.
    mutable std::vector<int> asked;
};

} // namespace

TEST(EMapSettDlgTest, LayoutValuesCheckTheirButtonAndOkStoresTheChoice)
{
    emaptest::InstallEMapTexts();
    // Layouts 12 to 19 belong to buttons 0 to 7, so 15 gives 15 - 12 = 3; values outside that
    // range (9, -1, 20) fall to button 8. The ids follow the index from 5201 on, except that
    // button 8 has 5200.
    struct Case {
        int layout;
        int checked;
        UINT id;
    } cases[] = {{9, 8, 5200}, {-1, 8, 5200}, {12, 0, 5201}, {15, 3, 5204}, {19, 7, 5208}, {20, 8, 5200}};
    for (const Case& c : cases) {
        CEMapWndSettings settings;
        settings.SetLayout(c.layout);
        CEMapSettDlg dlg(nullptr, &settings, nullptr);
        EXPECT_EQ(dlg.GetCheckedIndex(), c.checked) << c.layout;
        EXPECT_EQ(CEMapSettDlg::kButtonIds[static_cast<size_t>(c.checked)], c.id);
        // OK without a change: a floating view stays floating (-1).
        dlg.accept();
        // The outlying values 9 and 20 are not kept: they check button 8, so OK writes them back
        // as -1 too.
        EXPECT_EQ(settings.GetLayout(), c.checked == 8 ? -1 : c.layout) << c.layout;
    }

    CEMapWndSettings settings;
    Pictures pictures;
    CEMapSettDlg dlg(nullptr, &settings, &pictures);
    // The constructor itself fetches the pictures, one for each of buttons 0 to 7 and none for
    // button 8. The picture numbers start at 10 while the stored layouts start at 12, so the two
    // must not be mixed up.
    EXPECT_EQ(pictures.asked, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_GT(dlg.Button(0)->GetImageSize().cx, 0);
    QTest::mouseClick(dlg.Button(5), Qt::LeftButton);
    EXPECT_EQ(dlg.GetCheckedIndex(), 5);
    EXPECT_FALSE(dlg.Button(8)->IsChecked());
    dlg.accept();
    // Button 5 is stored as 12 + 5 = 17.
    EXPECT_EQ(settings.GetLayout(), 17);
    // Cancel changes nothing.
    CEMapSettDlg again(nullptr, &settings, nullptr);
    // Button 8 would store -1 on OK, so a 17 afterwards shows that the click alone writes nothing
    // to the settings.
    QTest::mouseClick(again.Button(8), Qt::LeftButton);
    again.reject();
    EXPECT_EQ(settings.GetLayout(), 17);
}

TEST(EMapSettDlgTest, IconGridOffersTheCellsOfTheObjectsCategory)
{
    emaptest::InstallEMapTexts();
    CEMapFiles files;
    struct Case {
        int category;
        int visibleCells;
    } cases[] = {{kCategoryCamera, 9}, {kCategorySound, 1}, {kCategoryInput, 1}, {kCategoryOutput, 2}};
    for (const Case& c : cases) {
        CEMapItemObject object(0, c.category, 0);
        CEMapItemSett1Dlg dlg(nullptr, &files, &object);
        // The dialog is never shown, so isVisible would be false for every cell; isVisibleTo tells
        // whether a cell would appear once the dialog does.
        int visible = 0;
        for (int cell = 0; cell < 9; ++cell)
            visible += dlg.Button(cell)->isVisibleTo(&dlg) ? 1 : 0;
        EXPECT_EQ(visible, c.visibleCells) << c.category;
    }

    // An output: left and right; the right one sets type 12.
    CEMapItemObject output(0, kCategoryOutput, 0);
    CEMapItemSett1Dlg dlg(nullptr, &files, &output);
    ASSERT_TRUE(dlg.Button(3)->isVisibleTo(&dlg));
    ASSERT_TRUE(dlg.Button(5)->isVisibleTo(&dlg));
    // The starting icon type is read from the object instead of assumed, so this holds whichever
    // side a new output begins with.
    EXPECT_TRUE(dlg.Button(output.GetIconType() == kIconOutputLeft ? 3 : 5)->IsChecked());
    ASSERT_NE(dlg.Button(5)->GetImage(), nullptr);
    EXPECT_FALSE(dlg.Button(5)->GetImage()->isNull());
    // Checking one cell must clear the other, and the object takes the new type when the dialog is
    // accepted.
    QTest::mouseClick(dlg.Button(5), Qt::LeftButton);
    EXPECT_FALSE(dlg.Button(3)->IsChecked());
    dlg.accept();
    EXPECT_EQ(output.GetIconType(), kIconOutputRight);
}

TEST(EMapSettDlgTest, PlanNameAndPictureWithTheWarningFromFiveHundredThousandBytes)
{
    emaptest::InstallEMapTexts();
    // The process id keeps test runs at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("emap-sett-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Set before the CEMapFiles below is made, so that its folders are created under the temporary
    // directory.
    setenv("ZEM_EMAP_DIR", (dir / "emap").c_str(), 1);
    CEMapFiles files;
    files.EnsureFolders();
    std::vector<UINT> warnings;
    // Answers IDOK at once, so no message box waits for a user. The lambda refers to the local
    // vector, which is why the hook is taken out again at the end of the test.
    SetEMapMessageHook([&](UINT id, UINT) {
        warnings.push_back(id);
        return IDOK;
    });
    CFakeUiServices fakes;
    auto scope = fakes.Install();

    // A real picture, padded to the size under test.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const fs::path png = dir / "plan.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
    const auto pngSize = static_cast<long long>(fs::file_size(png));
    for (long long size : {499999LL, 500000LL}) {
        const fs::path file = dir / ("plan" + std::to_string(size) + ".png");
        // Starts from a fresh copy each time; appending to a file left by an earlier run would
        // overshoot the size.
        fs::copy_file(png, file, fs::copy_options::overwrite_existing);
        // Zeros after the end of the PNG data change the file size but leave the picture readable:
        // a PNG of 100 bytes would get 499899 of them to reach 499999. The temporary stream closes
        // at the end of this statement, so the size check below sees every byte.
        std::ofstream(file, std::ios::app | std::ios::binary) << std::string(static_cast<size_t>(size - pngSize), '\0');
        ASSERT_EQ(static_cast<long long>(fs::file_size(file)), size);

        warnings.clear();
        CEMapItemNode node;
        node.SetName("Old");
        CEMapItemSett2Dlg dlg(nullptr, &files, &node);
        EXPECT_EQ(dlg.NameEdit()->text().toStdString(), "Old");
        EXPECT_EQ(dlg.PictureText()->text().toStdString(), "Empty");
        fakes.dialogs.openFile = file.string();
        dlg.OnChange();
        // The limit is inclusive: 499999 bytes pass silently, 500000 bring exactly one warning.
        EXPECT_EQ(warnings, size >= 500000 ? std::vector<UINT>{5207} : std::vector<UINT>{}) << size;
        dlg.NameEdit()->setText("Hall");
        dlg.accept();
        EXPECT_EQ(node.GetName(), "Hall");
        // Taken all the same: copied into the data folder under a new GUID.
        ASSERT_FALSE(CEMapFiles::IsNilImageId(&node.GetBackground()));
        EXPECT_TRUE(files.ImageExists(node.GetBackground()));
    }

    // A cancelled choice leaves the background; a plan with one shows its name.
    CEMapItemNode node;
    const GUID kept = GuidLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    node.SetBackground(kept);
    CEMapItemSett2Dlg dlg(nullptr, &files, &node);
    EXPECT_EQ(dlg.PictureText()->text().toStdString(), "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    // With no file set, the fake file dialog answers as if the user had cancelled.
    fakes.dialogs.openFile.reset();
    dlg.OnChange();
    dlg.accept();
    EXPECT_EQ(node.GetBackground(), kept);

    SetEMapMessageHook(nullptr);
    unsetenv("ZEM_EMAP_DIR");
    // The error_code overload keeps a failed cleanup from throwing out of the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}
