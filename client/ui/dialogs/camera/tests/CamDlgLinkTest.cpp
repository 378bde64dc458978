// The camera settings dialog against a simulated recording server over
// loopback: what reaches the server when the operator applies local
// recording and stream parameters, and what does not.

#include "client/core/CameraStateView.h"
#include "client/core/tests/SimServerRecord.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/ui/dialogs/camera/CamDlg.h"
#include "client/ui/dialogs/camera/CamPanel1.h"
#include "client/ui/dialogs/camera/CamPanelStream.h"
#include "client/ui/dialogs/camera/CamRecordDlg.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

using zem::sim::Channel;
using zem::sim::Match;

namespace {

constexpr int kSlot = 1;
constexpr int kCamera = 2;
// The client's number for the camera is 1 * 32 + 2 = 34, while its server knows it as 2. The tests
// use 34 for client objects and expect 2 in the requests.
constexpr int kNumber = kSlot * 32 + kCamera;

// Starts a simulated server with two cameras, connects slot 1 to it and selects camera 34, so that
// each test begins with a live link.
class CamDlgLinkTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        zem::sim::ServerConfig cfg;
        cfg.name = "North";
        cfg.users[kSimOperator] = kSimPassword;
        // The server's cameras are 0 and 2, named "Cam 1" and "Cam 3".
        for (int camera : {0, kCamera}) {
            cfg.cameras[camera].present = true;
            cfg.cameras[camera].name = "Cam " + std::to_string(camera + 1);
            cfg.cameras[camera].fps = 5;
        }
        m_server = std::make_unique<zem::sim::SimServer>(cfg);
        // The server has to be listening before ConnectTo is called below.
        ASSERT_TRUE(m_server->Start());
        Build();
        // The display node tells the cameras on screen that their views want video.
        ASSERT_TRUE(gui->CreateMonitors());
        Slot(kSlot)->ConnectTo(SimServerRecord(*m_server, "North"));
        // Being connected is not enough: the tests also need the camera reported as available, so
        // both conditions are awaited while messages are pumped.
        ASSERT_TRUE(PumpUntil([&] {
            return Slot(kSlot)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
                   Camera(kNumber)->GetState()->IsAvailable();
        }));
        // The dialog opens on the selected camera, which the first test asserts before it relies
        // on it.
        surface->SetSelectedCell(kNumber, 0);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion has ended SetUp early, hence the tests for what may
        // not exist yet. The client side goes down before the server stops.
        if (m_holder)
            Slot(kSlot)->Disconnect();
        CamDlgFixture::TearDown();
        if (m_server)
            m_server->Stop();
    }
    // The video channel's requests of one type after a sequence number.
    std::vector<zem::sim::Record> Requests(int type, std::uint64_t after)
    {
        return m_server->Log().Find(Match::Msg(Channel::Video, type), after);
    }
    std::unique_ptr<zem::sim::SimServer> m_server;
};

// Follows one recording switch through four steps: on by Apply, an Apply without change, off in
// the recording list, and OK. Only the first and third may send a request of type 34.
TEST_F(CamDlgLinkTest, RecordingRequestsGoOutOnApplyAndOnDisableAndOkSendsNothingMore)
{
    CCamDlg dialog(root);
    ASSERT_EQ(dialog.GetCurrentCamera(), kNumber);
    CCamPanel1* page = dialog.DisplayPage();
    ASSERT_EQ(page->RecordList()->currentIndex(), 0);
    // The mark is taken before the action, so that the wait below cannot be satisfied by an older
    // request.
    std::uint64_t mark = m_server->Log().LastSeq();
    page->RecordList()->setCurrentIndex(1);
    dialog.ApplyButton()->click();
    auto on = m_server->Log().WaitFor(Match::Msg(Channel::Video, 34), std::chrono::seconds(20), mark);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->U32(0), 1u);
    EXPECT_EQ(on->U32(4), static_cast<std::uint32_t>(kCamera)) << "the camera's number on its server";
    EXPECT_EQ(on->U32(8), 1u);
    EXPECT_TRUE(Settings(kNumber)->GetLocalRecord());

    // Apply again without a change: no second request.
    mark = m_server->Log().LastSeq();
    dialog.ApplyButton()->click();

    // Switched off in the recording list that the page opens (modally).
    bool operated = false;
    // The click on the recording button blocks in the modal dialog's own event loop. The steps are
    // therefore queued beforehand and run inside that loop.
    QTimer::singleShot(0, [&] {
        auto* list = dynamic_cast<CCamRecordDlg*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda; the flag then stays false and the test stops
        // at the check after the click.
        ASSERT_NE(list, nullptr);
        // Camera 34 is the only one recording, so row 0 must be it.
        ASSERT_EQ(list->List()->topLevelItemCount(), 1);
        SelectListItem(list->List(), 0);
        list->DisableButton()->click();
        list->CloseButton()->click();
        operated = true;
    });
    page->RecordButton()->click();
    ASSERT_TRUE(operated);
    auto off = m_server->Log().WaitFor(Match::Msg(Channel::Video, 34), std::chrono::seconds(20), mark);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->U32(4), static_cast<std::uint32_t>(kCamera));
    EXPECT_EQ(off->U32(8), 0u);
    // The mark was set before the unchanged Apply, so this count covers both that Apply and the
    // switch-off. One request in total means that Apply added none.
    EXPECT_EQ(Requests(34, mark).size(), 1u) << "the unchanged Apply sent nothing";
    mark = off->seq;
    dialog.OkButton()->click();
    // Something after OK proves the link read everything before it.
    Camera(kNumber)->SendVideoWanted(1);
    ASSERT_TRUE(m_server->Log().WaitFor(Match::Msg(Channel::Video, 40), std::chrono::seconds(20), mark));
    // The empty result means something only because the later request of type 40 has already
    // arrived.
    EXPECT_TRUE(Requests(34, mark).empty()) << "OK sent no recording request";
    EXPECT_FALSE(Settings(kNumber)->GetLocalRecord());
}

// Changes first the mode the view is using and then another one. The first must reach the server
// as a full set of requests; the second must only be found in the settings.
TEST_F(CamDlgLinkTest, AChangedStreamModeTheViewsNeedGoesOutAtOnceAndAnUnneededOneDoesNot)
{
    CCamDlg dialog(root);
    CCamPanel1* page = dialog.DisplayPage();
    // The main window shows the camera alone: its view entry wants video.
    CCameraStateView* view = Camera(kNumber)->GetState()->GetView();
    ASSERT_TRUE(PumpUntil([&] { return view->IsWanted() != FALSE; }));
    const int needed = view->GetStreamMode();
    // Gives another valid mode whatever the needed one is: 0 gives 1, and 2 wraps round to 0.
    const int unneeded = (needed + 1) % 3;
    // Whatever the camera asked for when it came on screen is past.
    std::uint64_t mark = m_server->Log().LastSeq();
    // This request serves as a marker: once it is in the log, earlier traffic is in there too, and
    // the new mark excludes it.
    Camera(kNumber)->SendVideoWanted(1);
    auto settled = m_server->Log().WaitFor(Match::Msg(Channel::Video, 40), std::chrono::seconds(20), mark);
    ASSERT_TRUE(settled);
    mark = m_server->Log().LastSeq();

    CCamPanelStream* sub = page->StreamPage(needed);
    // Picks a value that differs from the present one, because Apply sends nothing for an
    // unchanged mode: 50 becomes 60, anything else becomes 50.
    sub->KeySlider()->setValue(sub->KeySlider()->value() == 50 ? 60 : 50);
    // Position 3 is "320x240", which the request of type 44 must carry as 320 and 240.
    sub->SizeList()->setCurrentIndex(3);
    dialog.ApplyButton()->click();
    // The requests are expected in this order, so the indexes below follow it: 0 is the type 43
    // request and 3 the type 44 one.
    const std::vector<Match> order = {Match::Msg(Channel::Video, 43), Match::Msg(Channel::Video, 41),
                                      Match::Msg(Channel::Video, 42), Match::Msg(Channel::Video, 44),
                                      Match::Msg(Channel::Video, 45)};
    const auto sent = m_server->Log().WaitForSequence(order, std::chrono::seconds(20), mark);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].U32(0), static_cast<std::uint32_t>(kCamera));
    EXPECT_EQ(sent[0].U32(4), static_cast<std::uint32_t>(sub->KeySlider()->value()));
    EXPECT_EQ(sent[3].U32(4), 320u);
    EXPECT_EQ(sent[3].U32(8), 240u);

    // A mode no view needs now: stored, not sent.
    mark = m_server->Log().LastSeq();
    // Again a value sure to differ. Both 20 and 30 lie within the slider's range of 10 to 95, so
    // neither is clamped.
    page->StreamPage(unneeded)->KeySlider()->setValue(page->StreamPage(unneeded)->KeySlider()->value() == 20 ? 30 : 20);
    dialog.ApplyButton()->click();
    CStreamParams stored;
    // Reading the mode back from the settings shows that Apply stored it, which the silence on the
    // link alone would not prove.
    Settings(kNumber)->GetStreamModes()->GetMode(unneeded, stored);
    EXPECT_EQ(stored.GetKQuality(), page->StreamPage(unneeded)->KeySlider()->value());
    Camera(kNumber)->SendVideoWanted(1);
    ASSERT_TRUE(m_server->Log().WaitFor(Match::Msg(Channel::Video, 40), std::chrono::seconds(20), mark));
    // Type 25 is checked as well, although the sequence above does not wait for it.
    for (int type : {43, 25, 41, 42, 44, 45})
        EXPECT_TRUE(Requests(type, mark).empty()) << type;
    dialog.CancelButton()->click();
}

} // namespace
