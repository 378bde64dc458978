// The cameras' dome devices against the recording-server simulator over
// loopback: every command of the device reaches the server as control
// message 24 byte for byte and counts as pending until the server
// acknowledges it (an acknowledgement for index 0 also serves the first
// camera with commands pending); the server's capability and name messages
// fill the device's table; the camera description's dome status sets the
// device's bits with one notification per change; a new link resets it all.

#include "client/core/AppcCoreConnection.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/core/tests/StateWatch.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/DomeInputGlobals.h"
#include "framework/NotifyWnd.h"
#include "platform/media/tests/joystick/VirtualJoystick.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using zem::sim::Bytes;
using zem::sim::Channel;
using zem::sim::Match;

namespace {

constexpr int kSlot = 3;
constexpr int kQuietCamera = 2; // the server does not acknowledge its commands
constexpr int kAckCamera = 4;

// Counts the fires of a notifier on whatever thread fires it, and posts the
// test's thread a message so that its pump wakes.
class CDomeWatch : public ICallback, public CNotifyTarget2 {
public:
    static constexpr UINT kWake = WM_APP + 311;
    explicit CDomeWatch(INotify* notify) : m_notify(notify), m_wnd(this)
    {
        m_notify->GetNotifyCallback()->Subscribe(this, 0);
        m_notify->GetNotifyMessage()->Add(m_wnd.GetSafeHwnd(), kWake, 0, 0);
    }
    ~CDomeWatch()
    {
        m_notify->GetNotifyMessage()->Remove(m_wnd.GetSafeHwnd(), kWake, 0, 0);
        m_notify->GetNotifyCallback()->Unsubscribe(this, 0);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
    {
        ++fires;
        return S_OK;
    }
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

    std::atomic<int> fires{0};

private:
    INotify* m_notify;
    CNotifyWnd2 m_wnd;
};

Bytes DomeBody(int camera, DWORD code, double p0, double p1)
{
    Bytes body = {static_cast<std::uint8_t>(camera), 0, static_cast<std::uint8_t>(code), 0};
    const double params[6] = {p0, p1, 0, 0, 0, 0};
    for (double p : params) {
        const auto bits = std::bit_cast<std::uint64_t>(p);
        for (int b = 0; b < 8; ++b)
            body.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
    return body;
}

class DomeLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.users[kSimOperator] = kSimPassword;
        cfg.SetCameraCount(6);
        cfg.SetInputCount(1);
        cfg.stateIntervalMs = 0;
        for (int i = 0; i < 6; ++i)
            cfg.cameras[i].fps = 1;
        cfg.cameras[kQuietCamera].flags = 1; // a dome: the server answers control 60
        cfg.cameras[kQuietCamera].domeAckCommands = false;
        cfg.cameras[kQuietCamera].domeSupported[11] = false;
        cfg.cameras[kQuietCamera].domeSupported[77] = false;
        cfg.cameras[kQuietCamera].domeNamed = {{60, 2, "Wiper"}, {141, 5, "Washer"}};
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        record = SimServerRecord(*server);
        slot = std::make_unique<CAppcCoreConnection>(kSlot, nullptr, nullptr);
        slot->Init();
    }
    void TearDown() override
    {
        if (slot) {
            slot->Disconnect();
            slot->Uninit();
        }
        if (server)
            server->Stop();
    }

    CAppcCoreVideoCamera* Camera(int i) { return slot->GetState()->GetVideo()->GetCamera(i); }

    bool Connect()
    {
        const auto seq = server->Log().LastSeq();
        StateWatch watch(*slot->GetStatus());
        slot->Connect(record, 0);
        if (!watch.WaitForState(CConnectionStatus::kStateConnected))
            return false;
        // The dome camera's information requests have been answered once
        // the control connection delivers what the server sent after them.
        Match info = Match::Msg(Channel::Control, 60);
        info.where = [](const zem::sim::Record& r) { return r.body.size() >= 8 && r.body[4] == kQuietCamera; };
        return server->Log().WaitForCount(info, 2, 30s, seq).size() == 2 && SyncControl();
    }

    // Everything the server queued on the control connection so far has
    // been handled: an input event behind it flips input 0, whose
    // notification wakes this thread. (Nothing else moves that input; the
    // domes' own values are also set by the video connection.)
    bool SyncControl()
    {
        CInputState* input = slot->GetState()->GetInout()->GetInput(0)->GetState();
        CDomeWatch watch(&input->GetActiveNotify());
        const BOOL before = input->IsActive();
        server->SendEvent(before ? 13 : 12, 0);
        return PumpUntil([&] { return input->IsActive() != before; });
    }

    std::string Name(CDomeControl* dome, DWORD code, DWORD* kind = nullptr)
    {
        BSTR name = nullptr;
        DWORD k = 0;
        if (dome->GetCommandInfo(code, &name, &k) != S_OK)
            return "?";
        std::string out;
        for (const WCHAR* p = name; *p; ++p)
            out += static_cast<char>(*p);
        SysFreeString(name);
        if (kind)
            *kind = k;
        return out;
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CAddress1 record;
    std::unique_ptr<CAppcCoreConnection> slot;
};

TEST_F(DomeLinkTest, CommandsReachTheServerAndCountUntilAcknowledged)
{
    ASSERT_TRUE(Connect());
    CDomeControl* quiet = Camera(kQuietCamera)->GetDomeDevice();
    CDomeControl* acked = Camera(kAckCamera)->GetDomeDevice();
    zem::sim::MessageLog& log = server->Log();
    const auto seq = log.LastSeq();

    quiet->SetPanTiltSpeed(0.5, -0.25);
    quiet->RecallPosition(7);
    quiet->RunUserCommand(95, 2.5);
    EXPECT_EQ(Camera(kQuietCamera)->GetDomeState()->GetPending(), 3);
    acked->GotoPoint(-1.0, 1.0);

    const auto sent = log.WaitForCount(Match::Msg(Channel::Control, 24), 4, 30s, seq);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].body, DomeBody(kQuietCamera, 1, 0.5, -0.25));
    EXPECT_EQ(sent[1].body, DomeBody(kQuietCamera, 11, 7.0, 0));
    EXPECT_EQ(sent[2].body, DomeBody(kQuietCamera, 141, 2.5, 0));
    EXPECT_EQ(sent[3].body, DomeBody(kAckCamera, 25, -1.0, 1.0));

    ASSERT_TRUE(SyncControl());
    EXPECT_EQ(Camera(kAckCamera)->GetDomeState()->GetPending(), 0) << "acknowledged";
    EXPECT_EQ(Camera(kQuietCamera)->GetDomeState()->GetPending(), 3) << "not acknowledged";

    // Acknowledgements: index 0 without commands of its own serves the first
    // camera with some; another index without commands changes nothing.
    server->SendRaw(zem::sim::Target::Control, 25, Bytes{0});
    server->SendRaw(zem::sim::Target::Control, 25, Bytes{0});
    server->SendRaw(zem::sim::Target::Control, 25, Bytes{5});
    server->SendRaw(zem::sim::Target::Control, 25, Bytes{40});
    ASSERT_TRUE(SyncControl());
    EXPECT_EQ(Camera(kQuietCamera)->GetDomeState()->GetPending(), 1);
    EXPECT_EQ(Camera(0)->GetDomeState()->GetPending(), 0);
}

TEST_F(DomeLinkTest, CommandsWithoutALinkAreDroppedUncounted)
{
    CAppcCoreVideoCamera* camera = Camera(kQuietCamera);
    camera->GetDomeDevice()->ResetDome();
    EXPECT_EQ(camera->GetDomeState()->GetPending(), 0);
    CAppcCoreVideo lone(nullptr, nullptr, nullptr);
    lone.GetCamera(0)->GetDomeDevice()->Flip();
    EXPECT_EQ(lone.GetCamera(0)->GetDomeState()->GetPending(), 0);
}

TEST_F(DomeLinkTest, ServerMessagesFillTheTableAndANewLinkResetsIt)
{
    CDomeControl* dome = Camera(kQuietCamera)->GetDomeDevice();
    CDomeWatch bits(dome->GetNotify());
    CDomeWatch value(Camera(kQuietCamera)->GetDomeState()->GetNotify());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(PumpUntil([&] { return dome->GetStatusBit0() == 1; })) << "described with flags 1";

    EXPECT_EQ(dome->IsCommandSupported(11), 0u);
    EXPECT_EQ(dome->IsCommandSupported(12), 1u);
    EXPECT_EQ(dome->IsCommandSupported(77), 0u);
    EXPECT_EQ(dome->IsCommandSupported(78), 1u) << "the server's mask";
    DWORD kind = 0;
    EXPECT_EQ(Name(dome, 60, &kind), "Wiper");
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(Name(dome, 141, &kind), "Washer");
    EXPECT_EQ(kind, 5u);
    EXPECT_EQ(Camera(0)->GetDomeDevice()->IsCommandSupported(78), 0u) << "no dome: never asked";

    // Bits 0 and 2 change together: one notification.
    const int before = bits.fires;
    server->SetDomeFlags(kQuietCamera, 4);
    ASSERT_TRUE(PumpUntil([&] { return dome->GetStatusBit2() == 1; }));
    EXPECT_EQ(dome->GetStatusBit0(), 0u);
    EXPECT_EQ(bits.fires, before + 1);
    server->SetDomeFlags(kQuietCamera, 6); // bit 1 only: the state's value
    ASSERT_TRUE(PumpUntil([&] { return Camera(kQuietCamera)->GetDomeState()->GetValue() == 1; }));
    EXPECT_EQ(bits.fires, before + 1);

    dome->StepZoom(1.0);
    dome->StepZoom(-1.0);
    EXPECT_EQ(Camera(kQuietCamera)->GetDomeState()->GetPending(), 2);

    // The next link starts from a reset device; without a dome status the
    // server no longer sends the table again.
    server->SetDomeFlags(kQuietCamera, 0);
    ASSERT_TRUE(PumpUntil([&] { return dome->GetStatusBit2() == 0; }));
    StateWatch watch(*slot->GetStatus());
    slot->Connect(record, 0);
    EXPECT_EQ(Camera(kQuietCamera)->GetDomeState()->GetPending(), 0);
    EXPECT_EQ(Camera(kQuietCamera)->GetDomeState()->GetValue(), 0u);
    ASSERT_TRUE(watch.WaitForState(CConnectionStatus::kStateConnected));
    ASSERT_TRUE(SyncControl());
    EXPECT_EQ(dome->IsCommandSupported(78), 0u);
    EXPECT_EQ(Name(dome, 60, &kind), "");
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(dome->IsCommandSupported(11), 0u) << "the fixed codes keep what the server said";
    EXPECT_EQ(dome->GetStatusBit0(), 0u);
}

// The joystick timer's poll of the dome input steers the selected camera's
// dome on the server: X at 16383 of 32767 is 0.669 on the curve, 0.586 past
// the dead zone of 0.2, 0.6 at the resolution of 10.
TEST_F(DomeLinkTest, JoystickPollSteersTheDomeOnTheServer)
{
    CVirtualJoystick::Subsystem sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    if (!CVirtualJoystick::IsListEmpty())
        GTEST_SKIP() << "a real joystick is plugged in";
    SetDomeInputGlobals(10, 1);
    ASSERT_TRUE(Connect());
    CVirtualJoystick stick(2, 4);
    ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
    CDomeControlInput input;
    input.SetActiveDome(Camera(kAckCamera)->GetDomeDevice(), FALSE);
    input.OpenJoystick(0);
    EXPECT_EQ(input.GetDeadZone(), 0.2);
    const auto seq = server->Log().LastSeq();

    stick.SetAxis(0, 16383);
    EXPECT_TRUE(input.PreTranslateInput(nullptr));
    input.PreTranslateInput(nullptr); // unchanged: nothing more
    stick.SetAxis(0, 0);
    input.PreTranslateInput(nullptr);

    const auto sent = server->Log().WaitForCount(Match::Msg(Channel::Control, 24), 2, 30s, seq);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, DomeBody(kAckCamera, 1, 0.6, 0));
    EXPECT_EQ(sent[1].body, DomeBody(kAckCamera, 1, 0, 0));
    ASSERT_TRUE(SyncControl());
    EXPECT_EQ(server->Log().Find(Match::Msg(Channel::Control, 24), seq).size(), 2u);
    EXPECT_EQ(Camera(kAckCamera)->GetDomeState()->GetPending(), 0);
}

} // namespace
