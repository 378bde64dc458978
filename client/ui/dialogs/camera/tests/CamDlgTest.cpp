// The camera settings dialog over the whole client tree and its real
// display node: what it lists, what the main window shows while it is open
// and after, which cameras the page values reach, and when.

#include "client/display/CameraPreview.h"
#include "client/display/DisplaySequencer.h"
#include "client/ui/dialogs/camera/CamDlg.h"
#include "client/ui/dialogs/camera/CamPanel1.h"
#include "client/ui/dialogs/camera/CamPanel2.h"
#include "client/ui/dialogs/camera/CamPanelStream.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include <vector>

namespace {

// Flattens a combo box into "text=number" strings, so that one comparison checks the texts, their
// order, the count and the number stored behind each entry. An entry "South" holding 2 reads
// "South=2". An entry whose data is missing would read "=0", because toInt gives 0 for it.
std::vector<std::string> Items(const QComboBox* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString() + "=" + std::to_string(list->itemData(i).toInt()));
    return items;
}

// The user's choice in a list: the selection, then the list's notice.
void Choose(QComboBox* list, int item)
{
    list->setCurrentIndex(item);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand. The index has to be set first, so that whoever receives the signal finds
    // the list already on the new item.
    emit list->activated(item);
}

class CamDlgTest : public CamDlgFixture {};

TEST_F(CamDlgTest, OpeningListsTheNamedServersAndAvailableCamerasAndShowsTheSelectedCameraAlone)
{
    Build();
    Name(0, "North");
    Name(2, "South");
    // A camera number is server * 32 + camera, so 64 + 2 = 66 is camera 2 of server 2, captioned
    // "C3" because captions count from one. Server 1 has no name and is left out of the list,
    // which puts South at index 1 although it carries the number 2.
    Offer(64 + 0, "Gate");
    Offer(64 + 2, "Yard");
    surface->SetSelectedCell(66, 0);
    // Taken before the dialog exists, because its constructor already replaces the layout in this
    // slot.
    const CDisplayLayout before = surface->GetCurrentLayout();
    const int index = surface->GetCurrentLayoutIndex();

    CCamDlg dialog(root);
    EXPECT_EQ(dialog.GetCurrentCamera(), 66);
    EXPECT_EQ(Items(dialog.ServerList()), (std::vector<std::string>{"North=0", "South=2"}));
    EXPECT_EQ(dialog.ServerList()->currentIndex(), 1);
    EXPECT_EQ(Items(dialog.CameraList()), (std::vector<std::string>{"C1 Gate=0", "C3 Yard=2"}));
    EXPECT_EQ(dialog.CameraList()->currentIndex(), 1);
    EXPECT_TRUE(dialog.CameraList()->isEnabled());
    EXPECT_EQ(dialog.GetSavedLayout(), before);

    // The main window shows the camera alone, in the same layout slot, and
    // selects it; the preview shows it in the dialog.
    EXPECT_EQ(surface->GetCurrentLayoutIndex(), index);
    const CDisplayLayout shown = surface->GetCurrentLayout();
    EXPECT_EQ(shown.GetPatternIndex(), 0);
    EXPECT_EQ(shown.GetCell(0), (CameraView{66, 0}));
    EXPECT_EQ(shown.GetCell(1), kEmptyCell);
    EXPECT_EQ(surface->GetSelectedCell(), (CameraView{66, 0}));
    CCameraPreview* preview = display->GetCameraPreview();
    EXPECT_EQ(preview->GetCamera(), 66);
    EXPECT_EQ(preview->GetWindow(), &dialog);
    const RECT r = preview->GetRect();
    const RECT p = dialog.GetPreviewRect();
    // Listing the four edges as vectors makes a failure print both rectangles in full.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{p.left, p.top, p.right, p.bottom}));
    EXPECT_EQ(dialog.Tabs().GetPageCount(), 2);
    EXPECT_EQ(dialog.Tabs().GetSelected(), 0);
    // The dialog is never shown in this test, so isVisible would be false for both pages.
    // isVisibleTo tells whether a page would appear once the dialog does.
    EXPECT_TRUE(dialog.DisplayPage()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.AlarmsPage()->isVisibleTo(&dialog));
}

TEST_F(CamDlgTest, ACameraOfAServerNotConnectedShowsAsFallbackItems)
{
    Build();
    Name(0, "North");
    // 5 * 32 + 7 = 167 lies on server 5, which was given no name. The dialog still has to show
    // where it stands, so it adds the bare number "5" after the named servers, and a camera entry
    // with only the caption "C8".
    surface->SetSelectedCell(5 * 32 + 7, 0);
    CCamDlg dialog(root);
    EXPECT_EQ(Items(dialog.ServerList()), (std::vector<std::string>{"North=0", "5=5"}));
    EXPECT_EQ(dialog.ServerList()->currentIndex(), 1);
    EXPECT_EQ(Items(dialog.CameraList()), (std::vector<std::string>{"C8=7"}));
    EXPECT_EQ(dialog.CameraList()->currentIndex(), 0);
    // The single fallback entry offers nothing to choose from, so the list is disabled.
    EXPECT_FALSE(dialog.CameraList()->isEnabled());
}

TEST_F(CamDlgTest, ClosingDetachesThePreviewAndRestoresTheLayoutAndTheCyclingFoundAtOpening)
{
    Build();
    struct Case {
        bool cycling;
        bool ok;
    };
    // Both ways of closing are tried with cycling on and off, since restoring must not depend on
    // the button.
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.cycling ? "cycling " : "still ") + (c.ok ? "OK" : "Cancel"));
        CDisplaySequencer* sequencer = display->GetSequencer();
        // The round before may have left the sequencer running, and it could then change the
        // layout while this round sets up its own.
        sequencer->SetRunning(false);
        // A layout other than the one-camera view is needed here, or the check that opening
        // changes the layout would compare equal layouts.
        surface->SelectLayout(CDisplaySurface::kFirstPatternLayout + 1);
        surface->SetSelectedCell(3, 0);
        sequencer->SetRunning(c.cycling);
        const int index = surface->GetCurrentLayoutIndex();
        const CDisplayLayout before = surface->GetCurrentLayout();
        {
            CCamDlg dialog(root);
            EXPECT_FALSE(sequencer->IsRunning()) << "no cycling while the dialog shows one camera";
            EXPECT_NE(surface->GetCurrentLayout(), before);
            (c.ok ? dialog.OkButton() : dialog.CancelButton())->click();
            EXPECT_EQ(dialog.result(), c.ok ? IDOK : IDCANCEL);
            EXPECT_EQ(display->GetCameraPreview()->GetWindow(), nullptr);
            // Once cycling has resumed, the surface may already stand on another slot, so the
            // current slot and layout are compared only in the still cases. The check after the
            // dialog is gone looks at the slot by its index and covers both.
            if (!c.cycling) {
                EXPECT_EQ(surface->GetCurrentLayoutIndex(), index);
                EXPECT_EQ(surface->GetCurrentLayout(), before);
            }
            EXPECT_EQ(sequencer->IsRunning(), c.cycling);
        }
        // The layout slot got its layout back even when cycling moved on.
        EXPECT_EQ(surface->GetLayout(index), before);
        // Repeated after the destructor has run: destroying a dialog that was closed by a button
        // must leave the cycling as the click restored it.
        EXPECT_EQ(sequencer->IsRunning(), c.cycling);
    }
    // The last round leaves cycling on, so it is stopped before the fixture takes the client
    // apart.
    display->GetSequencer()->SetRunning(false);
}

// No button is clicked, so the destructor alone has to put the layout back and detach the preview.
// Otherwise the preview would keep pointing at a window that no longer exists.
TEST_F(CamDlgTest, ADialogDestroyedWithoutClosingStillRestores)
{
    Build();
    const CDisplayLayout before = surface->GetCurrentLayout();
    { CCamDlg dialog(root); }
    EXPECT_EQ(surface->GetCurrentLayout(), before);
    EXPECT_EQ(display->GetCameraPreview()->GetWindow(), nullptr);
}

TEST_F(CamDlgTest, ChangingTheCameraAppliesThePagesToTheCameraLeftFirst)
{
    Build();
    Name(0, "North");
    // Both cameras are on server 0, so they take the list positions 0 and 1, and choosing item 1
    // below means camera 5.
    for (int i : {3, 5})
        Offer(i, "cam" + std::to_string(i));
    Settings(5)->SetMinMotionShow(TRUE);
    surface->SetSelectedCell(3, 0);
    CCamDlg dialog(root);
    ASSERT_EQ(dialog.GetCurrentCamera(), 3);
    CCustomButton* show = dialog.AlarmsPage()->Toggle(CCamPanel2::kMotion, CCamPanel2::kShow);
    EXPECT_FALSE(show->IsChecked());
    show->click();
    dialog.AlarmsPage()->PathEdit(CCamPanel2::kMotion)->setText(QStringLiteral("/sounds/three.wav"));
    Choose(dialog.CameraList(), 1);

    EXPECT_EQ(dialog.GetCurrentCamera(), 5);
    // The order matters: if camera 5 were loaded first, its values would overwrite the controls
    // and the edits meant for camera 3 would be lost.
    EXPECT_TRUE(Settings(3)->GetMinMotionShow()) << "camera 3 got the page's values";
    EXPECT_EQ(Settings(3)->GetMotionPath(), "/sounds/three.wav");
    EXPECT_EQ(Settings(5)->GetMotionPath(), CCameraSettings::kDefaultSoundPath) << "camera 5 was only loaded";
    EXPECT_TRUE(show->IsChecked()) << "the page shows camera 5";
    // The path tells the two cameras apart: "three.wav" was typed for camera 3, while camera 5
    // still has the default.
    EXPECT_EQ(dialog.AlarmsPage()->PathEdit(CCamPanel2::kMotion)->text().toStdString(),
              CCameraSettings::kDefaultSoundPath);
    EXPECT_EQ(surface->GetCurrentLayout().GetCell(0), (CameraView{5, 0}));
    EXPECT_EQ(display->GetCameraPreview()->GetCamera(), 5);
}

TEST_F(CamDlgTest, ChangingTheServerAppliesFirstAndTakesTheServersFirstCamera)
{
    Build();
    Name(0, "North");
    Name(1, "South");
    Offer(2, "a");
    // Cameras 32 + 4 = 36 and 32 + 9 = 41 belong to server 1. The lower one, 36, is what the
    // dialog must move to when South is chosen.
    Offer(32 + 4, "b");
    Offer(32 + 9, "c");
    surface->SetSelectedCell(2, 0);
    CCamDlg dialog(root);
    dialog.AlarmsPage()->Toggle(CCamPanel2::kAnalytics, CCamPanel2::kNotify)->click();
    Choose(dialog.ServerList(), 1);
    // The click turned the toggle off, so false here means that the page was written to camera 2
    // before the dialog moved to the other server.
    EXPECT_FALSE(Settings(2)->GetMinAnalyticsNotify());
    EXPECT_EQ(dialog.GetCurrentCamera(), 36);
    EXPECT_EQ(Items(dialog.CameraList()), (std::vector<std::string>{"C5 b=4", "C10 c=9"}));
    EXPECT_EQ(dialog.CameraList()->currentIndex(), 0);
    EXPECT_EQ(surface->GetCurrentLayout().GetCell(0), (CameraView{36, 0}));
}

// The cameras whose "Show camera" on motion is set.
std::vector<int> Showing(CAppcCore* core)
{
    std::vector<int> numbers;
    // Covers 64 servers of 32 cameras in ascending order, which lets callers read the lowest and
    // highest match from the two ends. Number 100 splits into server 3, camera 4.
    for (int n = 0; n < 2048; ++n)
        if (core->GetCamera(n / 32, n % 32)->GetSettings()->GetMinMotionShow())
            numbers.push_back(n);
    return numbers;
}

TEST_F(CamDlgTest, ApplyReachesTheCameraItsServerOrEveryCamera)
{
    Build();
    surface->SetSelectedCell(3 * 32 + 4, 0);
    struct Case {
        const char* button;
        size_t count;
        int first;
        int last;
    };
    // The selected camera is 3 * 32 + 4 = 100, and its server holds the numbers 96 to 127.
    for (const Case c : {Case{"Apply", 1, 100, 100}, Case{"Apply to server", 32, 96, 127},
                         Case{"Apply to all", 2048, 0, 2047}}) {
        SCOPED_TRACE(c.button);
        // Cleared before the dialog opens, because applied values outlive the dialog of the round
        // before and the page loads the camera on opening.
        for (int n = 0; n < 2048; ++n)
            Settings(n)->SetMinMotionShow(FALSE);
        CCamDlg dialog(root);
        dialog.AlarmsPage()->Toggle(CCamPanel2::kMotion, CCamPanel2::kShow)->Check();
        const std::string name = c.button;
        CCustomButton* button = name == "Apply" ? dialog.ApplyButton()
                                : name == "Apply to server" ? dialog.ApplyServerButton()
                                                            : dialog.ApplyAllButton();
        EXPECT_EQ(button->text().toStdString(), name);
        button->click();
        const std::vector<int> showing = Showing(core);
        // Must hold before front and back are read, which an empty vector does not allow. Count,
        // first and last together prove the whole range: 32 different numbers between 96 and 127
        // can only be all of them.
        ASSERT_EQ(showing.size(), c.count);
        EXPECT_EQ(showing.front(), c.first);
        EXPECT_EQ(showing.back(), c.last);
        dialog.CancelButton()->click();
        EXPECT_EQ(Showing(core).size(), c.count) << "Cancel keeps what was applied";
    }
}

TEST_F(CamDlgTest, OkAppliesToTheCurrentCameraAndCancelDoesNot)
{
    Build();
    surface->SetSelectedCell(7, 0);
    {
        CCamDlg dialog(root);
        dialog.AlarmsPage()->Toggle(CCamPanel2::kNoSignal, CCamPanel2::kSound)->Check();
        dialog.CancelButton()->click();
    }
    EXPECT_FALSE(Settings(7)->GetNosignalSound());
    {
        // A new dialog loads its page from camera 7 again, where the cancelled change never
        // arrived, so the toggle has to be set once more.
        CCamDlg dialog(root);
        dialog.AlarmsPage()->Toggle(CCamPanel2::kNoSignal, CCamPanel2::kSound)->Check();
        dialog.OkButton()->click();
    }
    EXPECT_TRUE(Settings(7)->GetNosignalSound());
}

TEST_F(CamDlgTest, AClickOnATabShowsItsPage)
{
    Build();
    CCamDlg dialog(root);
    // Shown for real, since isVisible below is true only when the dialog itself is on screen.
    dialog.show();
    dialog.repaint();
    QCoreApplication::processEvents();
    // Stops the test before the second rectangle is read from a list that may be shorter.
    ASSERT_EQ(dialog.Tabs().GetTabRects().size(), 2u);
    const RECT tab = dialog.Tabs().GetTabRects()[1];
    // The press is aimed at the middle of the second tab and sent to the dialog itself. No release
    // follows, so the page has to change on the press.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2),
                      QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &press);
    EXPECT_EQ(dialog.Tabs().GetSelected(), 1);
    EXPECT_TRUE(dialog.AlarmsPage()->isVisible());
    EXPECT_FALSE(dialog.DisplayPage()->isVisible());
    dialog.CancelButton()->click();
}

} // namespace
