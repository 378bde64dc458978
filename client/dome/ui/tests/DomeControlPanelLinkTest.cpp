// The dome panel steering a camera of the recording-server simulator over
// loopback: what its buttons and menu send arrives as control message 24,
// and the preset-sequence button follows the server's browse events.

#include "client/dome/ui/DomeControlPanel.h"

#include "client/core/AppcCoreConnection.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/core/tests/StateWatch.h"
#include "client/dome/ui/DomeUiIds.h"
#include "client/dome/ui/tests/DomeUiFixture.h"
#include "platform/msg/tests/PumpUntil.h"
#include "controls/CustomButton.h"
#include "tools/simulator/SimServer.h"

#include <QMenu>
#include <QTest>

#include <bit>
#include <chrono>

using namespace std::chrono_literals;
using zem::sim::Bytes;
using zem::sim::Channel;
using zem::sim::Match;

namespace {

constexpr int kSlot = 1;
constexpr int kDomeCamera = 3;
// A dome number packs slot and camera together: 1 * 32 + 3 = 35.
constexpr int kDomeNumber = kSlot * 32 + kDomeCamera;

// The slot's cameras under their camera numbers; the dome camera selected.
class CSlotSite : public IDomePanelSite {
public:
    explicit CSlotSite(CAppcCoreConnection* slot) : m_slot(slot) {}
    // Splits the number again: 35 / 32 = 1 is the slot and 35 % 32 = 3 the camera. A number of
    // another slot, or one whose camera the connection does not have, gives null, so callers must
    // check the result.
    IDomeDevice* GetDome(int number) override
    {
        if (number / 32 != kSlot)
            return nullptr;
        CAppcCoreVideoCamera* camera = m_slot->GetState()->GetVideo()->GetCamera(number % 32);
        return camera ? camera->GetDomeDevice() : nullptr;
    }
    int GetSelectedCamera() override { return kDomeNumber; }
    INotify* GetSelectionNotify() override { return &selection; }
    void ForEachDome(const std::function<void(IDomeDevice*)>& visit) override
    {
        // Tries all 32 camera numbers of the slot and leaves out those without a dome device, so
        // the visitor is not called with null.
        for (int i = 0; i < 32; ++i)
            if (IDomeDevice* dome = GetDome(kSlot * 32 + i))
                visit(dome);
    }
    CNotify selection;

private:
    // Not owned. The fixture declares the site after the slot, so the site is destroyed first and
    // the pointer stays valid for its whole life.
    CAppcCoreConnection* m_slot;
};

// Reads one double parameter from the message body. The parameters follow 4 leading bytes, 8 bytes
// each and lowest byte first, so index 1 starts at 4 + 8 * 1 = 12. Shifting the bytes together
// keeps the result independent of the byte order of the machine.
double ParamOf(const zem::sim::Record& r, int index)
{
    std::uint64_t bits = 0;
    for (int b = 0; b < 8; ++b)
        bits |= std::uint64_t(r.body[4 + 8 * index + b]) << (8 * b);
    return std::bit_cast<double>(bits);
}

// The command code is in bytes 2 and 3, low byte first: the bytes 46 and 0 give 46.
int CodeOf(const zem::sim::Record& r)
{
    return r.body[2] | (r.body[3] << 8);
}

class DomeControlPanelLinkTest : public DomeUiTest {
protected:
    void SetUp() override
    {
        DomeUiTest::SetUp();
        cfg.users[kSimOperator] = kSimPassword;
        cfg.SetCameraCount(4);
        cfg.SetInputCount(1);
        cfg.stateIntervalMs = 0;
        for (int i = 0; i < 4; ++i)
            cfg.cameras[i].fps = 1;
        cfg.cameras[kDomeCamera].flags = 1;
        // Connect waits until the client knows this name, and the test later looks for it in the
        // menu.
        cfg.cameras[kDomeCamera].domeNamed = {{46, 0, "Wiper on"}};
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        record = SimServerRecord(*server);
        slot = std::make_unique<CAppcCoreConnection>(kSlot, nullptr, nullptr);
        slot->Init();
        site = std::make_unique<CSlotSite>(slot.get());
    }
    // Runs even if SetUp stopped at a failed Start, when there is no slot yet, hence the null
    // checks. The client disconnects while the server is still running.
    void TearDown() override
    {
        if (slot) {
            slot->Disconnect();
            slot->Uninit();
        }
        if (server)
            server->Stop();
        DomeUiTest::TearDown();
    }

    // Logged in, the dome described as steerable and its names known.
    bool Connect()
    {
        // The watch has to exist before Connect is called, so that a quick login cannot slip past
        // it.
        StateWatch watch(*slot->GetStatus());
        slot->Connect(record, 0);
        if (!watch.WaitForState(CConnectionStatus::kStateConnected))
            return false;
        IDomeDevice* dome = site->GetDome(kDomeNumber);
        // A finished login does not yet mean that the dome's description is there, so messages are
        // pumped until both the name and status bit 0 have come in. The caller owns the name and
        // frees it in each round; freeing null does nothing.
        return PumpUntil([&] {
            BSTR name = nullptr;
            DWORD kind = 0;
            const bool named = dome->GetCommandInfo(46, &name, &kind) == S_OK && name && name[0] != 0;
            SysFreeString(name);
            return dome->GetStatusBit0() == 1 && named;
        });
    }

    // Waits up to 30 seconds for count messages logged after since. Callers read LastSeq just
    // before the action they measure, which keeps earlier commands out of the result.
    std::vector<zem::sim::Record> WaitForDomeCommands(std::size_t count, std::uint64_t since)
    {
        return server->Log().WaitForCount(Match::Msg(Channel::Control, 24), count, 30s, since);
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CAddress1 record;
    std::unique_ptr<CAppcCoreConnection> slot;
    std::unique_ptr<CSlotSite> site;
};

TEST_F(DomeControlPanelLinkTest, ButtonsMenuAndSequenceAgainstTheSimulatorsDome)
{
    ASSERT_TRUE(Connect());
    CDomeControlPanel panel(site.get(), nullptr);
    // The panel takes up a new selection while messages are pumped and not inside this call, so
    // the next line waits until it holds dome 35.
    site->selection.NotifyCodeValue(kDomeNumber, 0);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetDome() == site->GetDome(kDomeNumber); }));
    panel.show();
    PumpPending();
    CCustomButton* right = panel.MoveButton(CDomeControlPanel::kRight);
    ASSERT_TRUE(right->isVisible());

    // Holding Right: pan at the normal speed, then stop.
    auto seq = server->Log().LastSeq();
    QTest::mousePress(right, Qt::LeftButton);
    PumpPending();
    QTest::mouseRelease(right, Qt::LeftButton);
    PumpPending();
    auto sent = WaitForDomeCommands(2, seq);
    ASSERT_EQ(sent.size(), 2u);
    // The server gets the camera within the slot, 3, and not the client's dome number 35.
    EXPECT_EQ(sent[0].body[0], kDomeCamera);
    EXPECT_EQ(CodeOf(sent[0]), 1);
    EXPECT_EQ(ParamOf(sent[0], 0), 0.4);
    EXPECT_EQ(ParamOf(sent[0], 1), 0.0);
    // Stopping has no code of its own: it is the same pan and tilt command with speed zero.
    EXPECT_EQ(CodeOf(sent[1]), 1);
    EXPECT_EQ(ParamOf(sent[1], 0), 0.0);

    // The server's named command from the menu.
    QMenu menu;
    panel.BuildCommandMenu(menu);
    QAction* wiper = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("Wiper on"))
            wiper = a;
    ASSERT_NE(wiper, nullptr);
    // Moves the starting point past the two pan commands, so that only the menu's command is
    // counted.
    seq = server->Log().LastSeq();
    panel.OnMenuCommand(wiper->data().toUInt());
    sent = WaitForDomeCommands(1, seq);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(CodeOf(sent[0]), 46);

    // The sequence: browsing starts on the server, whose event checks the
    // button; the next click ends it.
    QTest::mouseClick(panel.SequenceButton(), Qt::LeftButton);
    // The second click must wait for this, because the checked state decides whether a click
    // starts or ends the sequence.
    ASSERT_TRUE(PumpUntil([&] { return panel.SequenceButton()->IsChecked() != FALSE; }));
    QTest::mouseClick(panel.SequenceButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return panel.SequenceButton()->IsChecked() == FALSE; }));
}

} // namespace
