// The camera watch window on the client tree with its display node: labels,
// the state table of cameras and sound channels, the main surface's cells
// and selection mirrored, clicks, notices for sources that do not exist, and
// a sound click reaching a simulated server as control message 39.

#include "client/ui/main/WatchCamera.h"

#include "client/ui/testing/CamDlgTestSupport.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AudioChannelState.h"
#include "client/core/CameraState.h"
#include "client/core/tests/SimServerRecord.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/ui/main/PanelManager1.h"
#include "tools/simulator/SimServer.h"

#include <QWidget>

#include <set>

using zem::sim::Channel;
using zem::sim::Match;

namespace {

// Opens the derived window's hooks to the tests.
class CWatchProbe : public CWatchCamera {
public:
    using CWatchCamera::GetItemTooltip;
    using CWatchCamera::OnItemClick;
};

// The length is compared first because the subtraction is unsigned and would wrap for a text
// shorter than its ending.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Puts a watch window on a built client tree without any server. The tests change the states
// directly and pump messages, since the window learns of changes through posted notices.
class WatchCameraTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        Build();
        parent = std::make_unique<QWidget>();
        parent->resize(800, 60);
        watch = std::make_unique<CWatchProbe>();
        ASSERT_TRUE(watch->CreateWatchWindow(root, parent.get()));
    }
    void TearDown() override
    {
        // The watch window is a child of parent and also held by a pointer of its own. Deleting
        // parent first would delete it twice.
        watch.reset();
        parent.reset();
        CamDlgFixture::TearDown();
    }
    // Within this fixture the name hides the simulator's Channel. The link fixture further down
    // does not inherit it and means the simulator's type.
    CAudioChannelState* Channel(int connection, int channel)
    {
        return core->GetAudioChannel(connection, channel)->GetState();
    }

    std::unique_ptr<QWidget> parent;
    std::unique_ptr<CWatchProbe> watch;
};

// The window's operations are open to its owner: labelling the items again,
// the click and the tip, as the mouse would ask them.
TEST_F(WatchCameraTest, TheOwnerRelabelsTheItemsAndActsAsTheMouse)
{
    // Calls through the base class, so it is CWatchCamera itself that has to offer these methods,
    // not the probe.
    CWatchCamera& plain = *watch;
    plain.SetItemKind(2049, 0);
    plain.SetItemText(2049, "x");
    plain.SetItemText(5, "y");
    // Sets kinds as well as captions again: 2049 goes back from kind 0 to kind 1, and both
    // invented texts disappear.
    plain.FillItemNames();
    EXPECT_EQ(plain.GetItemKind(2049), 1);
    EXPECT_EQ(plain.GetItem(2049).caption, "S02 ");
    EXPECT_EQ(plain.GetItem(5).caption, "C06 ");
    EXPECT_EQ(plain.GetItemTooltip(5).rfind("C06", 0), 0u);
    plain.OnItemClick(5);
    EXPECT_EQ(surface->GetSelectedCell().camera, 5);
}

TEST_F(WatchCameraTest, ItemsAreCamerasThenSoundChannelsByConnection)
{
    struct Case {
        int item;
        int kind;
        const char* caption;
    };
    // 64 connections of 32 cameras take items 0 to 2047, and the sound channels follow in the same
    // order from 2048. The printed number starts again with each connection, so item 32 is C01 of
    // connection 1.
    const Case cases[] = {
        {0, 0, "C01 "}, {31, 0, "C32 "}, {32, 0, "C01 "}, {2047, 0, "C32 "},
        {2048, 1, "S01 "}, {2049, 1, "S02 "}, {4095, 1, "S32 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(watch->GetItemKind(c.item), c.kind) << c.item;
        EXPECT_EQ(watch->GetItem(c.item).caption, c.caption) << c.item;
    }
    // 1 * 32 + 4 is 36. For sound, 2048 + 0 * 32 + 1 is 2049.
    EXPECT_EQ(CWatchCamera::CameraItem(1, 4), 36);
    EXPECT_EQ(CWatchCamera::SoundItem(0, 1), 2049);
    // The surface's selection and cells, four notices of each camera and
    // six of each sound channel.
    EXPECT_EQ(watch->GetRegistrationCount(), 2u + 64u * 32u * (4u + 6u));
    EXPECT_FALSE(CWatchCamera().CreateWatchWindow(nullptr, parent.get())) << "no application";
}

TEST_F(WatchCameraTest, UserTextsAreNeverUsedAsAFormat)
{
    // The padding follows the given format, with zeros for %02d and spaces for %3d.
    EXPECT_EQ(CWatchCamera::FormatNumber("C%02d", 7), "C07");
    EXPECT_EQ(CWatchCamera::FormatNumber("Kamera %d", 12), "Kamera 12");
    EXPECT_EQ(CWatchCamera::FormatNumber("%3d|", 5), "  5|");
    // A translation with other conversions keeps them as text.
    EXPECT_EQ(CWatchCamera::FormatNumber("%s%n %d %d", 3), "%s%n 3 %d");
    EXPECT_EQ(CWatchCamera::FormatNumber("100%", 1), "100%");
}

TEST_F(WatchCameraTest, CameraStatesGiveTheStateWordColourAndTip)
{
    // Camera 36 is camera 4 of connection 1, so this name appears in its tip, after the number
    // C05.
    Name(1, "North");
    CCameraState* state = Camera(36)->GetState();
    state->SetName("Gate", FALSE);
    state->SetAvailable(TRUE, FALSE);
    struct Case {
        const char* name;
        bool signal, motion, recording, current;
        int state, value1, value3;
        const char* tipEnd;
    };
    // The state is a sum of bits: motion alone is 2, and 14 is that 2 plus 12 for recording and
    // the stale status together. Value 1 follows motion. Value 3 is set when there is no signal or
    // when the status is stale.
    const Case cases[] = {
        {"no signal, server answering", false, false, false, true, 1, 0, 1, " NOSIGNAL "},
        {"recording with motion, status stale", true, true, true, false, 14, 1, 1,
         " MOTION  RECORDING  NO RESPONSE FROM SERVER "},
        {"quiet", true, false, false, true, 0, 0, 0, " \r\n North "},
        {"motion", true, true, false, true, 2, 1, 0, " MOTION "},
    };
    for (const Case& c : cases) {
        state->SetStatusCurrent(c.current ? TRUE : FALSE, FALSE);
        state->SetAlarmState(c.signal, c.motion, c.recording, FALSE);
        // The setters post notices; the table still holds the previous case until these are
        // delivered.
        PumpMessages();
        EXPECT_EQ(watch->GetItemState(36), c.state) << c.name;
        EXPECT_EQ(watch->GetItemValue1(36), c.value1) << c.name;
        EXPECT_EQ(watch->GetItemValue3(36), c.value3) << c.name;
        const std::string tip = watch->GetItemTooltip(36);
        // The start of the tip is the same in each case, and the state words follow it. The quiet
        // camera has none, so its tip ends with the connection's name.
        EXPECT_EQ(tip.rfind("C05 Gate \r\n North ", 0), 0u) << c.name << ": " << tip;
        EXPECT_TRUE(EndsWith(tip, c.tipEnd)) << c.name << ": " << tip;
    }
    EXPECT_EQ(watch->GetItem(36).text2, "Gate");
    EXPECT_EQ(watch->GetItemValue4(36), 1) << "offered by the server: shown";
    // Value 4 follows whether the server offers the camera, and 0 takes the tile away.
    state->SetAvailable(FALSE, FALSE);
    PumpMessages();
    EXPECT_EQ(watch->GetItemValue4(36), 0);

    // Works on the window's own table at once, without a notice to pump.
    watch->ClearItemStates();
    EXPECT_EQ(watch->GetItemState(36), 0);
}

TEST_F(WatchCameraTest, SoundChannelStatesAndListening)
{
    CAudioChannelState* state = Channel(0, 1);
    state->SetName("Hall");
    // Flag A does for a sound channel what being available does for a camera: it sets value 4,
    // which shows the tile.
    state->SetFlagA(TRUE);
    PumpMessages();
    EXPECT_EQ(watch->GetItem(2049).text2, "Hall");
    EXPECT_EQ(watch->GetItemValue4(2049), 1);

    state->SetFlagB(TRUE);  // sound
    state->SetFlagC(TRUE);  // recording
    PumpMessages();
    EXPECT_EQ(watch->GetItemState(2049), CWatchCamera::kSoundOn | CWatchCamera::kSoundRecording);
    EXPECT_EQ(watch->GetItemValue1(2049), 1);
    EXPECT_EQ(watch->GetItemValue3(2049), 0);
    EXPECT_TRUE(EndsWith(watch->GetItemTooltip(2049), " SOUND  RECORDING ")) << watch->GetItemTooltip(2049);

    // Recording stays on while the sound flag is taken back, so value 1 returning to 0 shows that
    // it follows sound alone. Value 3 marks the missing answers, as it does for cameras.
    state->SetFresh(FALSE);  // the server stopped answering
    state->SetFlagB(FALSE);
    PumpMessages();
    EXPECT_EQ(watch->GetItemValue3(2049), 1);
    EXPECT_EQ(watch->GetItemValue1(2049), 0);

    EXPECT_EQ(watch->GetItemValue2(2049), 0);
    // Value 2 is the one that marks a channel being listened to; for cameras the same value means
    // being on screen.
    state->SetFlagD(TRUE);  // being listened to
    PumpMessages();
    EXPECT_EQ(watch->GetItemValue2(2049), 1);
}

TEST_F(WatchCameraTest, ShownCamerasFollowTheMainSurfacesCellsAndSelection)
{
    // Works out the expected cameras from the surface itself. A cell counts when it holds a camera
    // and its rectangle is not empty, since a layout may have cells without any area. The set
    // absorbs a camera that is in several cells.
    auto shownCameras = [&] {
        std::set<int> out;
        const CCellMap map = surface->GetCellMap();
        for (int cell = 0; cell < kMaxCells; ++cell) {
            const RECT r = map.GetCellRect(cell);
            if (map.GetCell(cell).camera >= 0 && r.right > r.left && r.bottom > r.top)
                out.insert(map.GetCell(cell).camera);
        }
        return out;
    };
    PumpMessages();
    const std::set<int> before = shownCameras();
    ASSERT_FALSE(before.empty());
    // Camera 100 must not be on screen yet, or placing it would prove nothing.
    ASSERT_FALSE(before.count(100));
    // All 2048 cameras are compared, so a tile wrongly lit is found as well as one left dark.
    for (int camera = 0; camera < 2048; ++camera)
        ASSERT_EQ(watch->GetItemValue2(camera), before.count(camera) ? 1 : 0) << camera;

    const int left = surface->GetLayoutCell(0).camera;
    surface->PlaceCamera(100, 0, 0);
    PumpMessages();
    const std::set<int> after = shownCameras();
    ASSERT_TRUE(after.count(100));
    EXPECT_EQ(watch->GetItemValue2(100), 1) << "put on screen";
    // The camera pushed out of position 0 may still be in another cell, so the surface is asked
    // again instead of expecting 0.
    EXPECT_EQ(watch->GetItemValue2(left), after.count(left) ? 1 : 0) << "taken off screen";

    // Camera items have the camera's own number, so selecting camera 7 must select item 7.
    surface->SetSelectedCell(7, 0);
    PumpMessages();
    EXPECT_EQ(watch->GetSelectedItem(), 7);
}

TEST_F(WatchCameraTest, ACameraClickEnlargesItOrPutsItFirstOnLayoutTwo)
{
    surface->SelectLayout(0);
    PumpMessages();
    ASSERT_FALSE(surface->IsMaximized());
    watch->OnItemClick(3);
    EXPECT_EQ(surface->GetSelectedCell().camera, 3);
    EXPECT_TRUE(surface->IsMaximized());

    // The first click left the surface enlarged. That is undone before layout 2 is chosen, so the
    // next check sees what the second click does.
    surface->RestoreLayout();
    surface->SelectLayout(2);
    ASSERT_EQ(surface->GetCurrentLayoutIndex(), 2);
    watch->OnItemClick(5);
    EXPECT_EQ(surface->GetLayoutCell(0).camera, 5) << "placed at position 0";
    EXPECT_EQ(surface->GetCurrentLayoutIndex(), 2);
    EXPECT_FALSE(surface->IsMaximized());
}

TEST_F(WatchCameraTest, NoticesForSourcesThatDoNotExistAreIgnored)
{
    const HWND window = watch->GetSafeHwnd();
    const int before = watch->GetItemState(0);
    // Each notice carries a connection and a number within it. 64 and 32 are one past the last
    // valid ones, and -1 tests the other end. Used unchecked, such values would point outside the
    // table or at another source's item.
    for (UINT message : {CWatchCamera::kMsgCameraName, CWatchCamera::kMsgCameraState, CWatchCamera::kMsgChannelName,
                         CWatchCamera::kMsgChannelState, CWatchCamera::kMsgChannelActive}) {
        PostMessage(window, message, 64, 0);
        PostMessage(window, message, 0, 32);
        PostMessage(window, message, static_cast<WPARAM>(-1), -1);
    }
    // There are 4096 items in all, so 5000 is no item and the selection must stay at none.
    PostMessage(window, CWatchCamera::kMsgSelection, 5000, 0);
    PumpMessages();
    EXPECT_EQ(watch->GetItemState(0), before);
    EXPECT_EQ(watch->GetSelectedItem(), -1);
}

// Connects the watch window to a simulated server, so that a click can be followed to the message
// the server receives.
class WatchCameraLinkTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        zem::sim::ServerConfig cfg;
        cfg.name = "North";
        cfg.users[kSimOperator] = kSimPassword;
        cfg.SetCameraCount(2);
        cfg.SetAudioCount(3);
        m_server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(m_server->Start());
        Build();
        parent = std::make_unique<QWidget>();
        watch = std::make_unique<CWatchProbe>();
        ASSERT_TRUE(watch->CreateWatchWindow(root, parent.get()));
        // The watch window is already there when the connection starts, so it sees the notices for
        // the server's cameras and channels.
        Slot(kSlot)->ConnectTo(SimServerRecord(*m_server, "North"));
        ASSERT_TRUE(PumpUntil([&] {
            // Being connected is not enough: the channel's tile has to be shown too. Channel 2 is
            // the last of the three the server offers.
            return Slot(kSlot)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
                   watch->GetItemValue4(CWatchCamera::SoundItem(kSlot, 2)) != 0;
        }));
    }
    void TearDown() override
    {
        // The slot is disconnected while the tree still exists, and the server is stopped last,
        // after the client has gone.
        if (m_holder)
            Slot(kSlot)->Disconnect();
        watch.reset();
        parent.reset();
        CamDlgFixture::TearDown();
        if (m_server)
            m_server->Stop();
    }
    // Not slot 0, so a mix-up of connection and channel shows: channel 2 is item 2048 + 32 + 2 =
    // 2082 here.
    static constexpr int kSlot = 1;
    std::unique_ptr<zem::sim::SimServer> m_server;
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<CWatchProbe> watch;
};

TEST_F(WatchCameraLinkTest, ASoundClickSendsTheToggledChannelMask)
{
    // Looks up the selections logged after a given sequence number, so that messages from before a
    // click can be left out.
    auto selections = [&](std::uint64_t after) { return m_server->Log().Find(Match::Msg(Channel::Control, 39), after); };
    const int item = CWatchCamera::SoundItem(kSlot, 2);
    EXPECT_EQ(watch->GetItemValue4(CWatchCamera::CameraItem(kSlot, 1)), 1) << "the server's cameras are shown";

    // The connection's own start may send a selection of its own: the
    // click's is the one with channel 2 switched on.
    auto mark = m_server->Log().LastSeq();
    watch->OnItemClick(item);
    // The message's first 32-bit value holds one bit for each channel, so channel 2 is 1 << 2 =
    // 0x4. One matching message among several is enough.
    auto hasMask = [&](std::uint64_t after, std::uint32_t mask) {
        for (const auto& r : selections(after))
            if (r.U32(0) == mask)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return hasMask(mark, 0x4); })) << "channel 2 switched on";

    // The server reports channel 2 as sent: the tile lights up, and the next
    // click switches it off again.
    m_server->SendAudioActive(0x4);
    ASSERT_TRUE(PumpUntil([&] { return watch->GetItemValue2(item) == 1; }));
    // A new mark leaves the first click's 0x4 behind, so the last check covers just what the
    // second click sent.
    mark = m_server->Log().LastSeq();
    watch->OnItemClick(item);
    ASSERT_TRUE(PumpUntil([&] { return hasMask(mark, 0x0); })) << "switched off";
    EXPECT_FALSE(hasMask(mark, 0x4));
}

}  // namespace
