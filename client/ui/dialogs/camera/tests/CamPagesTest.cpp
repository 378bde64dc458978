// The camera settings pages against the real camera models: each control's
// way from a camera into the page (Load) and back (Apply), which stream
// controls a connection's speed enables, the caption buttons that change
// every camera at once, the list of recording cameras, and the archive
// source and folder dialogs.

#include "client/ui/dialogs/camera/ArchLocationDlg.h"
#include "client/ui/dialogs/camera/CamPanel1.h"
#include "client/ui/dialogs/camera/CamPanel2.h"
#include "client/ui/dialogs/camera/CamPanelStream.h"
#include "client/ui/dialogs/camera/CamRecordDlg.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

// Gives each test a built client tree and a plain widget to put pages and dialogs in, so that a
// page can be tested without the dialog that normally holds it.
class CamPagesTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because Build works on what it has prepared.
        CamDlgFixture::SetUp();
        Build();
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 400);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the widgets go before the client tree they were
        // built over.
        m_host.reset();
        CamDlgFixture::TearDown();
    }
    // Passed as parent to the pages and dialogs that tests create on the stack. Those are
    // destroyed at the end of the test body, before TearDown resets the host. A Qt parent deletes
    // the children it still has, so a stack object must not outlive it.
    std::unique_ptr<QWidget> m_host;
};

// A stream field: how the test sets it on a record and reads it from the
// sub-page's control, and two values to move between.
struct StreamField {
    const char* name;
    // set and get work on the stored record, edit and shown on the control. A test can therefore
    // change one side and check the other without knowing which field it handles.
    std::function<void(CStreamParams&, int)> set;
    std::function<int(const CStreamParams&)> get;
    std::function<void(CCamPanelStream*, int)> edit;
    std::function<int(CCamPanelStream*)> shown;
    // The test stores a before Load and enters b before Apply. The two must differ, or a step that
    // did nothing would pass, and both must be values the control can take.
    int a;
    int b;
};

// Builds the table that drives the load and apply test. A new stream field needs one more row here
// and no change to the test itself.
std::vector<StreamField> StreamFields()
{
    // Turns the accessor of a combo box into a pair: first changes the selection, second reads it.
    // The member pointer is captured by value because the returned functions are called long after
    // this lambda has ended.
    auto list = [](QComboBox* (CCamPanelStream::*which)() const) {
        return std::make_pair(
            std::function<void(CCamPanelStream*, int)>([which](CCamPanelStream* s, int v) { (s->*which)()->setCurrentIndex(v); }),
            std::function<int(CCamPanelStream*)>([which](CCamPanelStream* s) { return (s->*which)()->currentIndex(); }));
    };
    // The same pair for a slider, which works with the value itself where a list works with an
    // index.
    auto slider = [](CCustomSlider* (CCamPanelStream::*which)() const) {
        return std::make_pair(
            std::function<void(CCamPanelStream*, int)>([which](CCamPanelStream* s, int v) { (s->*which)()->setValue(v); }),
            std::function<int(CCamPanelStream*)>([which](CCamPanelStream* s) { return (s->*which)()->value(); }));
    };
    const auto stream = list(&CCamPanelStream::StreamList);
    const auto rate = list(&CCamPanelStream::FrameRateList);
    const auto codec = list(&CCamPanelStream::CodecList);
    const auto size = list(&CCamPanelStream::SizeList);
    const auto key = slider(&CCamPanelStream::KeySlider);
    const auto delta = slider(&CCamPanelStream::DeltaSlider);
    // For the four lists the stored value is the list index: a frame rate of 3 must show as index
    // 3. The qualities are slider values, and their second values 10 and 95 are the two ends of
    // the slider's range.
    return {
        {"server", [](CStreamParams& p, int v) { p.SetServer(v); }, [](const CStreamParams& p) { return p.GetServer(); },
         stream.first, stream.second, 1, 0},
        {"framerate", [](CStreamParams& p, int v) { p.SetFrameRate(v); },
         [](const CStreamParams& p) { return p.GetFrameRate(); }, rate.first, rate.second, 3, 4},
        {"codec", [](CStreamParams& p, int v) { p.SetCodec(v); }, [](const CStreamParams& p) { return p.GetCodec(); },
         codec.first, codec.second, 2, 0},
        {"size", [](CStreamParams& p, int v) { p.SetSize(v); }, [](const CStreamParams& p) { return p.GetSize(); },
         size.first, size.second, 5, 6},
        {"kquality", [](CStreamParams& p, int v) { p.SetKQuality(v); },
         [](const CStreamParams& p) { return p.GetKQuality(); }, key.first, key.second, 40, 10},
        {"dquality", [](CStreamParams& p, int v) { p.SetDQuality(v); },
         [](const CStreamParams& p) { return p.GetDQuality(); }, delta.first, delta.second, 70, 95},
    };
}

TEST_F(CamPagesTest, EveryStreamControlOfEveryModeLoadsAndAppliesItsField)
{
    CCamPanel1 page(root, m_host.get(), RECT{0, 0, 340, 330});
    // Number 70 is camera 6 of server 2 (2 * 32 + 6), so a page that ignored the server part would
    // read the wrong camera.
    const int camera = 70;
    for (const StreamField& f : StreamFields())
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode));
            CCameraSettingsStream* modes = Settings(camera)->GetStreamModes();
            CStreamParams stored;
            // The mode is read, changed in one field and written back, so its other fields keep
            // what they held.
            modes->GetMode(mode, stored);
            f.set(stored, f.a);
            modes->SetMode(mode, stored);
            // The snapshot is taken after a was stored and before the page touches the camera, so
            // any later difference comes from Apply.
            CStreamParams before[3];
            for (int m = 0; m < 3; ++m)
                modes->GetMode(m, before[m]);
            page.Load(camera);
            CCamPanelStream* sub = page.StreamPage(mode);
            EXPECT_EQ(f.shown(sub), f.a);
            f.edit(sub, f.b);
            page.Apply(camera);
            for (int m = 0; m < 3; ++m) {
                CStreamParams after;
                modes->GetMode(m, after);
                // The edited mode is checked in the one field that moved. The other two modes are
                // compared as whole records, which catches a sub-page writing into its neighbour's
                // mode.
                if (m == mode)
                    EXPECT_EQ(f.get(after), f.b);
                else
                    EXPECT_EQ(after, before[m]) << "mode " << m << " untouched";
            }
        }
}

TEST_F(CamPagesTest, AStreamListWithoutSelectionStoresItsFieldsLowestValue)
{
    CCamPanelStream sub(m_host.get(), RECT{0, 0, 330, 170});
    // All four start above zero, so a zero read back below cannot be a value that was simply left
    // over.
    CStreamParams high;
    high.SetServer(1);
    high.SetFrameRate(4);
    high.SetCodec(2);
    high.SetSize(6);
    sub.SetParams(high);
    // An index of -1 clears the selection. The record must then get 0 for the field and not the -1
    // that currentIndex returns.
    for (QComboBox* list : {sub.StreamList(), sub.FrameRateList(), sub.CodecList(), sub.SizeList()})
        list->setCurrentIndex(-1);
    const CStreamParams read = sub.GetParams();
    EXPECT_EQ(read.GetServer(), 0);
    EXPECT_EQ(read.GetFrameRate(), 0);
    EXPECT_EQ(read.GetCodec(), 0);
    EXPECT_EQ(read.GetSize(), 0);
}

TEST_F(CamPagesTest, SlidersRunFromTenToNinetyFiveAndTheirLabelsFollow)
{
    CCamPanelStream sub(m_host.get(), RECT{0, 0, 330, 170});
    EXPECT_EQ(sub.KeySlider()->minimum(), 10);
    EXPECT_EQ(sub.KeySlider()->maximum(), 95);
    EXPECT_EQ(sub.DeltaSlider()->minimum(), 10);
    EXPECT_EQ(sub.DeltaSlider()->maximum(), 95);
    CStreamParams p;
    p.SetKQuality(33);
    // 33 lies inside the slider's range and comes back unchanged. 100 lies above the maximum of
    // 95, so the slider stops there, and both the label and the record read back give 95.
    p.SetDQuality(100);
    sub.SetParams(p);
    EXPECT_EQ(sub.KeyLabel()->text(), QStringLiteral("33"));
    EXPECT_EQ(sub.DeltaLabel()->text(), QStringLiteral("95")) << "a quality beyond the range shows where the slider stands";
    EXPECT_EQ(sub.GetParams().GetDQuality(), 95);
    // The comparison is exact, and the trailing space belongs to the title.
    ASSERT_EQ(sub.TipButtons()[0]->GetTipTitle(), "Information ");
    EXPECT_EQ(sub.TipButtons()[1]->GetTipText(),
              "Actual frame rate may be lower and depends on GOP size of the video codec.");
}

TEST_F(CamPagesTest, TheConnectionsSpeedBitsChooseTheStreamControlsThatApply)
{
    CCamPanel1 page(root, m_host.get(), RECT{0, 0, 340, 330});
    struct Case {
        DWORD speed;
        bool high;
    };
    // Either of the bits 4 and 8 selects the high case. Bit 2 alone does not, yet 2 | 8 = 10 does,
    // so the bits have to be tested one by one and not compared as a single value.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{4, true}, Case{8, true}, Case{2 | 8, true}}) {
        SCOPED_TRACE(c.speed);
        // The same server is named again with another speed in each round. Load has to follow, as
        // the page is told of no change in between.
        Name(1, "North", c.speed);
        page.Load(32 + 3);
        for (int mode = 0; mode < 3; ++mode) {
            CCamPanelStream* sub = page.StreamPage(mode);
            // The stream list and the four encoding controls exclude each other: where the stream
            // is picked, codec, size and both qualities are disabled. The frame rate applies in
            // both cases.
            EXPECT_EQ(sub->StreamList()->isEnabled(), c.high);
            EXPECT_TRUE(sub->FrameRateList()->isEnabled());
            EXPECT_EQ(sub->CodecList()->isEnabled(), !c.high);
            EXPECT_EQ(sub->SizeList()->isEnabled(), !c.high);
            EXPECT_EQ(sub->KeySlider()->isEnabled(), !c.high);
            EXPECT_EQ(sub->DeltaSlider()->isEnabled(), !c.high);
        }
    }
}

TEST_F(CamPagesTest, TheModeListShowsOneSubPage)
{
    CCamPanel1 page(root, m_host.get(), RECT{0, 0, 340, 330});
    EXPECT_EQ(page.ModeList()->currentIndex(), 0);
    // Starting with 0 sets the index the list already has, which sends no change signal, so the
    // first round checks the state the constructor left. Going on to 2 and then 1 covers a step in
    // each direction.
    for (int shown : {0, 2, 1}) {
        page.ModeList()->setCurrentIndex(shown);
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(page.StreamPage(mode)->isVisibleTo(&page), mode == shown) << shown << " " << mode;
    }
    // The box is hidden from the user but still takes part in Load and Apply, as the next test
    // relies on.
    EXPECT_FALSE(page.DefaultBox()->isVisibleTo(&page));
}

TEST_F(CamPagesTest, RecordingAndDefaultLoadAndApply)
{
    CCamPanel1 page(root, m_host.get(), RECT{0, 0, 340, 330});
    EXPECT_EQ(page.RecordList()->itemText(0), QStringLiteral("DISABLED"));
    EXPECT_EQ(page.RecordList()->itemText(1), QStringLiteral("ENABLED"));
    // Both settings start on and are then switched off, so Load and Apply each have a change to
    // show.
    Settings(9)->SetLocalRecord(TRUE);
    Settings(9)->GetStreamModes()->SetDefault(TRUE);
    page.Load(9);
    EXPECT_EQ(page.RecordList()->currentIndex(), 1);
    EXPECT_TRUE(page.DefaultBox()->isChecked());
    page.RecordList()->setCurrentIndex(0);
    page.DefaultBox()->setChecked(false);
    page.Apply(9);
    EXPECT_FALSE(Settings(9)->GetLocalRecord());
    EXPECT_FALSE(Settings(9)->GetStreamModes()->GetDefault());
    // Onto another camera: the page's values, whatever that camera held.
    page.RecordList()->setCurrentIndex(1);
    // Camera 10 was never loaded. The argument of Apply picks the camera that is written, not the
    // one the page was last loaded from.
    page.Apply(10);
    EXPECT_TRUE(Settings(10)->GetLocalRecord());
}

TEST_F(CamPagesTest, LoadAndApplyOfANumberThatNamesNoCameraChangeNothing)
{
    CCamPanel1 page1(root, m_host.get(), RECT{0, 0, 340, 330});
    CCamPanel2 page2(root, m_host.get(), RECT{0, 0, 340, 330});
    page1.Load(4);
    page2.Load(4);
    // Set by hand after loading and not applied, so a Load that wrongly accepted a bad number
    // would show by changing it.
    page1.RecordList()->setCurrentIndex(1);
    // Valid numbers run from 0 to 2047. The cases are one below, the first one above and one far
    // beyond.
    for (int number : {-1, 2048, 100000}) {
        page1.Load(number);
        page2.Load(number);
        page1.Apply(number);
        page2.Apply(number);
    }
    EXPECT_EQ(page1.GetCamera(), 4);
    EXPECT_EQ(page1.RecordList()->currentIndex(), 1);
}

// A "Display" page that counts its redraws of the displays.
class CountingPanel : public CCamPanel1 {
public:
    using CCamPanel1::CCamPanel1;
    // Tests compare the count before and after a click, so it is never reset.
    int redraws = 0;

protected:
    void RedrawDisplays() override
    {
        ++redraws;
        // The real redraw still runs, so the page behaves as it does in the program.
        CCamPanel1::RedrawDisplays();
    }
};

TEST_F(CamPagesTest, CaptionTogglesReachEveryCameraOfEveryServerWithOneRedraw)
{
    CountingPanel page(root, m_host.get(), RECT{0, 0, 340, 330});
    page.Load(0);
    // The flags follow the order of the buttons and not the order of the bits: the second button,
    // "FPS", has flag 4 and the third has flag 2.
    const DWORD flags[3] = {1, 4, 2};
    const char* texts[3] = {"Camera name", "FPS", "Current time"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i]);
        CCustomButton* button = page.CaptionButton(i);
        EXPECT_EQ(button->text().toStdString(), texts[i]);
        // Two clicks turn each caption over and back again, so both directions are tested whatever
        // the starting state was.
        for (int round = 0; round < 2; ++round) {
            const int before = page.redraws;
            const bool was = button->IsChecked() != FALSE;
            button->click();
            EXPECT_EQ(button->IsChecked() != FALSE, !was);
            // One click changes 2048 cameras but may redraw the displays only once. A redraw
            // inside the loop over the cameras would make this count jump.
            EXPECT_EQ(page.redraws, before + 1);
            // Counts the cameras whose flag agrees with the button's new state. The total must be
            // 2048, although no server has been given a name here.
            int matching = 0;
            for (int n = 0; n < 2048; ++n)
                matching += (Settings(n)->TestFlags(flags[i]) != 0) == !was;
            EXPECT_EQ(matching, 2048);
        }
    }
}

TEST_F(CamPagesTest, ChangeColorTenTimesComesBackToTheStartOnEveryCamera)
{
    CountingPanel page(root, m_host.get(), RECT{0, 0, 340, 330});
    Settings(0)->SetTextColor(7);
    // Starts with a colour of its own, to show that a press does not advance each camera
    // separately. The first press takes this camera from 2 to 8, the successor of camera 0's
    // colour 7, and not to 3.
    Settings(1000)->SetTextColor(2);
    for (int press = 1; press <= 10; ++press) {
        page.ColorButton()->click();
        // There are ten colours, 0 to 9, and they wrap: the third press gives (7 + 3) % 10 = 0 and
        // the tenth gives 7 again.
        const int expected = (7 + press) % 10;
        EXPECT_EQ(Settings(0)->GetTextColor(), expected);
        EXPECT_EQ(Settings(1000)->GetTextColor(), expected);
        EXPECT_EQ(Settings(2047)->GetTextColor(), expected);
    }
    EXPECT_EQ(Settings(0)->GetTextColor(), 7);
    EXPECT_EQ(page.redraws, 10);
}

TEST_F(CamPagesTest, EveryAlarmsControlLoadsAndAppliesItsValue)
{
    CCamPanel2 page(root, m_host.get(), RECT{0, 0, 340, 330});
    using S = CCameraSettings;
    // Ties one toggle, found by group and reaction, to the getter and setter of the setting it
    // stands for. Crossed wiring between two toggles shows up as a failure under the setting's
    // name.
    struct Flag {
        const char* name;
        int group;
        int reaction;
        BOOL (S::*get)();
        void (S::*set)(BOOL);
    };
    // Analytics has two rows where the other groups have three, because it has no sound reaction.
    const Flag flags[] = {
        {"motion_sound", CCamPanel2::kMotion, CCamPanel2::kSound, &S::GetMotionSound, &S::SetMotionSound},
        {"min_motion_notify", CCamPanel2::kMotion, CCamPanel2::kNotify, &S::GetMinMotionNotify, &S::SetMinMotionNotify},
        {"min_motion_show", CCamPanel2::kMotion, CCamPanel2::kShow, &S::GetMinMotionShow, &S::SetMinMotionShow},
        {"nosignal_sound", CCamPanel2::kNoSignal, CCamPanel2::kSound, &S::GetNosignalSound, &S::SetNosignalSound},
        {"min_nosignal_notify", CCamPanel2::kNoSignal, CCamPanel2::kNotify, &S::GetMinNosignalNotify,
         &S::SetMinNosignalNotify},
        {"min_nosignal_show", CCamPanel2::kNoSignal, CCamPanel2::kShow, &S::GetMinNosignalShow, &S::SetMinNosignalShow},
        {"min_analytics_notify", CCamPanel2::kAnalytics, CCamPanel2::kNotify, &S::GetMinAnalyticsNotify,
         &S::SetMinAnalyticsNotify},
        {"min_analytics_show", CCamPanel2::kAnalytics, CCamPanel2::kShow, &S::GetMinAnalyticsShow,
         &S::SetMinAnalyticsShow},
    };
    const int camera = 200;
    CCameraSettings* s = Settings(camera);
    for (const Flag& f : flags)
        for (BOOL value : {TRUE, FALSE}) {
            // Each setting is tried from both starting values, as a toggle stuck in one position
            // would pass with only one of them.
            SCOPED_TRACE(std::string(f.name) + (value ? " on" : " off"));
            (s->*f.set)(value);
            page.Load(camera);
            CCustomButton* toggle = page.Toggle(f.group, f.reaction);
            // The toggle is used right below, and Toggle returns null for a pair that does not
            // exist.
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->IsChecked() != FALSE, value != FALSE);
            toggle->click();
            page.Apply(camera);
            // One click reverses the toggle, so the stored setting must now be the opposite of
            // value. Both sides are compared with FALSE first, because a BOOL may hold any
            // non-zero number for true.
            EXPECT_EQ((s->*f.get)() != FALSE, value == FALSE);
        }
    // A caller that walks over all groups and reactions has to expect null for these two.
    EXPECT_EQ(page.Toggle(CCamPanel2::kAnalytics, CCamPanel2::kSound), nullptr);
    EXPECT_EQ(page.PathEdit(CCamPanel2::kAnalytics), nullptr);

    // Paths, an empty one included, are stored as typed.
    s->SetMotionPath("/a/motion.wav");
    s->SetNosignalPath("/a/lost.wav");
    page.Load(camera);
    EXPECT_EQ(page.PathEdit(CCamPanel2::kMotion)->text(), QStringLiteral("/a/motion.wav"));
    EXPECT_EQ(page.PathEdit(CCamPanel2::kNoSignal)->text(), QStringLiteral("/a/lost.wav"));
    // An empty path has to reach the camera as it is, and must not be replaced by the default
    // sound.
    page.PathEdit(CCamPanel2::kMotion)->setText(QString());
    page.PathEdit(CCamPanel2::kNoSignal)->setText(QStringLiteral("/b/other.wav"));
    page.Apply(camera);
    EXPECT_EQ(s->GetMotionPath(), "");
    EXPECT_EQ(s->GetNosignalPath(), "/b/other.wav");
}

TEST_F(CamPagesTest, BrowseWritesTheChosenWavIntoItsGroupAndCancelKeepsThePath)
{
    CCamPanel2 page(root, m_host.get(), RECT{0, 0, 340, 330});
    page.PathEdit(CCamPanel2::kMotion)->setText(QStringLiteral("/old.wav"));
    // The fixture answers file dialogs from m_fakes, so no window opens. No value stands for a
    // dialog the user cancelled.
    m_fakes.dialogs.openFile = std::nullopt;
    page.BrowseButton(CCamPanel2::kMotion)->click();
    EXPECT_EQ(page.PathEdit(CCamPanel2::kMotion)->text(), QStringLiteral("/old.wav"));
    m_fakes.dialogs.openFile = "/media/bell.wav";
    page.BrowseButton(CCamPanel2::kNoSignal)->click();
    EXPECT_EQ(page.PathEdit(CCamPanel2::kNoSignal)->text(), QStringLiteral("/media/bell.wav"));
    // The file was chosen for the other group, so this path must stay as it was.
    EXPECT_EQ(page.PathEdit(CCamPanel2::kMotion)->text(), QStringLiteral("/old.wav"));
    // Both clicks asked for a file, the cancelled one included.
    EXPECT_EQ(m_fakes.dialogs.calls, 2);
}

// ---- the list of recording cameras ----

std::vector<std::string> Rows(const CCamRecordDlg& dialog)
{
    // Joins the two columns and the camera number of each row with bars, so that one comparison
    // covers texts, order and the camera behind the row, which the user does not see.
    std::vector<std::string> rows;
    for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = dialog.List()->topLevelItem(i);
        rows.push_back(item->text(0).toStdString() + "|" + item->text(1).toStdString() + "|" +
                       std::to_string(dialog.RowCamera(i)));
    }
    return rows;
}

// Being listed depends on the recording setting alone. Camera 5 was never offered and server 2 has
// no name, yet both appear, with a fallback for each missing part. Number 2 * 32 + 1 = 65 reads
// "SERVER 2 : CAMERA 1": the fallbacks count from zero, unlike the "C1" captions of the camera
// list.
TEST_F(CamPagesTest, TheRecordingListShowsRecordingCamerasInOrderWithNameFallbacks)
{
    Name(0, "North");
    Offer(3, "Gate");
    for (int n : {3, 5, 2 * 32 + 1})
        Settings(n)->SetLocalRecord(TRUE);
    CCamRecordDlg dialog(core->GetNetwork(), m_host.get());
    EXPECT_EQ(dialog.GetTitle(), "Recording");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"REC00|North : Gate|3", "REC01|North : CAMERA 5|5",
                                                       "REC02|SERVER 2 : CAMERA 1|65"}));
    dialog.DisableButton()->click();
    EXPECT_EQ(Rows(dialog).size(), 3u) << "nothing selected, nothing disabled";
    // Row 1 is camera 5, as the rows are sorted by camera number.
    SelectListItem(dialog.List(), 1);
    dialog.DisableButton()->click();
    EXPECT_FALSE(Settings(5)->GetLocalRecord());
    // The list is rebuilt after disabling and the REC numbers are given out anew: camera 65 moves
    // from REC02 to REC01. A REC number is a position in the list and does not identify a camera.
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"REC00|North : Gate|3", "REC01|SERVER 2 : CAMERA 1|65"}));
}

TEST_F(CamPagesTest, ACameraSwitchedOffInTheRecordingListStaysOffAfterApply)
{
    CCamPanel1 page(root, m_host.get(), RECT{0, 0, 340, 330});
    Settings(12)->SetLocalRecord(TRUE);
    page.Load(12);
    ASSERT_EQ(page.RecordList()->currentIndex(), 1);
    // The list runs modally: switch the camera off there and close it.
    bool operated = false;
    // Has to be queued before the click, because the click does not return until the list is
    // closed. The timer then fires inside the list's own event loop.
    QTimer::singleShot(0, [&] {
        auto* list = dynamic_cast<CCamRecordDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        // Camera 12 is the only one recording, so it is row 0.
        SelectListItem(list->List(), 0);
        list->DisableButton()->click();
        list->CloseButton()->click();
        operated = true;
    });
    page.RecordButton()->click();
    ASSERT_TRUE(operated);
    EXPECT_FALSE(Settings(12)->GetLocalRecord());
    EXPECT_EQ(page.RecordList()->currentIndex(), 0) << "the page reads the camera's recording again";
    // This is the step at risk: a page still showing ENABLED from its first Load would switch the
    // recording on again here.
    page.Apply(12);
    EXPECT_FALSE(Settings(12)->GetLocalRecord());
}

// ---- archive source and folder ----

class ArchiveDialogsTest : public CamPagesTest {
protected:
    void SetUp() override
    {
        CamPagesTest::SetUp();
        // The archive choice is kept outside the dialogs and outlives them, so it is reset before
        // each test and again afterwards. Without that, the result would depend on which test ran
        // earlier.
        ResetArchiveChoice();
    }
    void TearDown() override
    {
        ResetArchiveChoice();
        CamPagesTest::TearDown();
    }
};

TEST_F(ArchiveDialogsTest, TheSourceListPreselectsBySourceAndOpenStoresTheChoice)
{
    EXPECT_EQ(GetArchiveSource(), kArchiveSourceServer);
    EXPECT_EQ(GetArchiveServer(), 0);
    {
        // No server: "Local" is preselected.
        CArchLocationDlg dialog(core->GetNetwork(), m_host.get());
        EXPECT_EQ(dialog.GetTitle(), "Open archives");
        ASSERT_EQ(dialog.List()->count(), 2);
        EXPECT_EQ(dialog.List()->itemText(0), QStringLiteral("Local"));
        EXPECT_EQ(dialog.List()->itemText(1), QStringLiteral("Read from disk ..."));
        // The stored source is a server, but there is none to select, so the selection falls back
        // to the first entry.
        EXPECT_EQ(dialog.List()->currentIndex(), 0);
    }
    Name(3, "North");
    Name(7, "South");
    {
        // Two servers: the first server.
        CArchLocationDlg dialog(core->GetNetwork(), m_host.get());
        // Two fixed entries come first and the servers follow in number order, so servers 3 and 7
        // are items 2 and 3. The item data holds the server number, which the position does not
        // give.
        ASSERT_EQ(dialog.List()->count(), 4);
        EXPECT_EQ(dialog.List()->currentIndex(), 2);
        EXPECT_EQ(dialog.List()->itemData(2).toInt(), 3);
        EXPECT_EQ(dialog.List()->itemData(3).toInt(), 7);
        dialog.List()->setCurrentIndex(3);
        dialog.OpenButton()->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(GetArchiveSource(), kArchiveSourceServer);
        EXPECT_EQ(GetArchiveServer(), 7);
    }
    {
        // The next opening takes the first server again.
        CArchLocationDlg dialog(core->GetNetwork(), m_host.get());
        // Server 7 is still stored from the last opening, but a server source preselects the first
        // server in the list and not the stored one.
        EXPECT_EQ(dialog.List()->currentIndex(), 2);
        // "Read from disk ...": source 1, the server as it was.
        dialog.List()->setCurrentIndex(1);
        dialog.OpenButton()->click();
        EXPECT_EQ(GetArchiveSource(), kArchiveSourceDisk);
        EXPECT_EQ(GetArchiveServer(), 7);
    }
    {
        CArchLocationDlg dialog(core->GetNetwork(), m_host.get());
        // The stored source is now the disk, which preselects its own entry even though servers
        // are listed.
        EXPECT_EQ(dialog.List()->currentIndex(), 1);
        dialog.List()->setCurrentIndex(0);
        dialog.CancelButton()->click();
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_EQ(GetArchiveSource(), kArchiveSourceDisk) << "Cancel changes nothing";
    }
    {
        CArchLocationDlg dialog(core->GetNetwork(), m_host.get());
        // Open still closes the dialog with IDOK when nothing is selected, so a caller cannot take
        // IDOK to mean that a new choice was stored.
        dialog.List()->setCurrentIndex(-1);
        dialog.OpenButton()->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(GetArchiveSource(), kArchiveSourceDisk) << "without a selection the values stay";
        EXPECT_EQ(GetArchiveServer(), 7);
    }
    {
        CArchLocationDlg dialog(core->GetNetwork(), m_host.get());
        dialog.List()->setCurrentIndex(0);
        dialog.OpenButton()->click();
        EXPECT_EQ(GetArchiveSource(), kArchiveSourceLocal);
        // Choosing "Local" sets the server back to 0, whereas the disk entry left it at 7.
        EXPECT_EQ(GetArchiveServer(), 0);
    }
}

TEST_F(ArchiveDialogsTest, TheFolderDialogTakesThePickedFolderAndOkTakesTheEditAsTyped)
{
    {
        CArchPathDlg dialog("/var/archive", m_host.get());
        EXPECT_EQ(dialog.GetTitle(), "Path to the folder containing archive files");
        EXPECT_EQ(dialog.PathEdit()->text(), QStringLiteral("/var/archive"));
        // No value plays the cancelled folder picker. The edit must keep its text and not be
        // emptied.
        m_fakes.dialogs.folder = std::nullopt;
        dialog.BrowseButton()->click();
        EXPECT_EQ(dialog.PathEdit()->text(), QStringLiteral("/var/archive")) << "a cancelled picker keeps the path";
        m_fakes.dialogs.folder = "/srv/recordings";
        dialog.BrowseButton()->click();
        EXPECT_EQ(dialog.PathEdit()->text(), QStringLiteral("/srv/recordings"));
        // The edit and the path are separate: browsing changes only the edit, and GetPath keeps
        // the path given to the constructor until OK is clicked.
        EXPECT_EQ(dialog.GetPath(), "/var/archive") << "only OK takes the edit";
        dialog.CancelButton()->click();
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_EQ(dialog.GetPath(), "/var/archive");
    }
    {
        CArchPathDlg dialog("/var/archive", m_host.get());
        // The text names no existing folder, and OK takes it all the same. Code that uses GetPath
        // must be ready for a folder that cannot be opened.
        dialog.PathEdit()->setText(QStringLiteral("not/a/folder"));
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.GetPath(), "not/a/folder");
    }
}

} // namespace
