// The audio node's requests: version gates,
// the login-time requests and the audio data hand-over.

#include "client/core/AppcCoreConnection.h"
#include "client/core/tests/ModelTestSupport.h"
#include "client/net/MessageHeader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the audio node by what its requests leave queued on a slot. No server takes part: Connect
// sets the slot's status by hand to a given version with both channels logged in, and the tests
// then compare the bytes waiting in the control and video buffers. A test that tries a second
// version calls ResetLink before connecting again.
class AudioNode : public ::testing::Test {
protected:
    void Connect(DWORD version)
    {
        CConnectionStatus& s = *slot.GetStatus();
        s.BeginConnecting();
        s.SetVersions(0, version);
        s.SetLoggedIn(CConnectionStatus::kChannelVideo);
        s.SetLoggedIn(CConnectionStatus::kChannelControl);
    }
    LONG ControlBytes() { return slot.GetControlBuffer().GetQueuedBytes(); }
    LONG VideoBytes() { return slot.GetVideoBuffer().GetQueuedBytes(); }

    CAppcCoreConnection slot{1, nullptr, nullptr};
    // Refers into slot, so it must stay declared after it: members are initialised in declaration
    // order.
    CAppcCoreAudio& audio = *slot.GetState()->GetAudio();
};

struct GateCase {
    DWORD version;
    bool control36, control38, control39, button;
};

TEST_F(AudioNode, VersionGates)
{
    // Versions 4 and 5 bracket the first two gates, 37 and 38 the button's. For request 39 the
    // table only shows that the gate opens somewhere from 6 to 10.
    const GateCase cases[] = {
        {4, false, false, false, false},
        {5, true, true, false, false},
        {10, true, true, true, false},
        {37, true, true, true, false},
        {38, true, true, true, true},
    };
    for (const GateCase& c : cases) {
        slot.ResetLink();
        Connect(c.version);
        EXPECT_EQ(audio.SendControl36(1) != 0, c.control36) << c.version;
        EXPECT_EQ(audio.SendControl38(2, 7) != 0, c.control38) << c.version;
        EXPECT_EQ(audio.SendControl39(3) != 0, c.control39) << c.version;
        EXPECT_EQ(audio.SendButtonCode(9) != 0, c.button) << c.version;
        // A refused request must queue nothing, so version 4 expects 0 bytes, version 5 two
        // headers plus 4 + 12, and version 38 four headers plus 44.
        const LONG expected = (c.control36 ? kMsgHeaderSize + 4 : 0) + (c.control38 ? kMsgHeaderSize + 12 : 0)
                              + (c.control39 ? kMsgHeaderSize + 12 : 0) + (c.button ? kMsgHeaderSize + 16 : 0);
        EXPECT_EQ(ControlBytes(), expected) << c.version;
    }
}

TEST_F(AudioNode, LoginRequestsByVersion)
{
    // With channels 0 and 1 available, an empty video buffer at version 9 is due to the version,
    // not to a lack of channels.
    audio.SetChannelAvailableMask(0x3u);
    audio.GetTextList()->SetAt(0, "old text");

    Connect(9);
    audio.OnConnected();
    EXPECT_EQ(VideoBytes(), 0) << "a version-9 server is not asked for channel names";
    EXPECT_EQ(ControlBytes(), 0);
    EXPECT_EQ(audio.GetTextList()->GetCount(), 0) << "each login starts a fresh text list";

    slot.ResetLink();
    audio.SetChannelAvailableMask(0x3u);
    Connect(38);
    audio.OnConnected();
    EXPECT_EQ(VideoBytes(), 2 * (kMsgHeaderSize + 2)) << "channels 0 and 1 ask for their names";
    EXPECT_EQ(ControlBytes(), kMsgHeaderSize + 16) << "message 80 {0, 1, 0, 0}";
}

TEST_F(AudioNode, ActiveMaskFollowsFlagD)
{
    // The lowest and highest channels set bits 0 and 31, giving 0x80000001.
    audio.GetChannel(0)->GetState()->SetFlagD(TRUE);
    audio.GetChannel(31)->GetState()->SetFlagD(TRUE);
    EXPECT_EQ(audio.GetActiveChannelMask(), 0x80000001u);
    audio.Reset();
    EXPECT_EQ(audio.GetActiveChannelMask(), 0u);
}

class CAudioSink : public TComImpl<ICallback> {
public:
    // The sink lives on the test's stack, so its last Release must not delete it.
    CAudioSink() { SetDeleteOnLastRelease(FALSE); }
    HRESULT OnNotify(IUnknown*, INT64, UINT64 code, INT64) override
    {
        // The record's address travels as an integer in the code argument.
        const auto* r = reinterpret_cast<const AudioDataRecord*>(static_cast<uintptr_t>(code));
        value = r->value;
        // Copied so that the test can compare the samples after OnAudioData has returned.
        samples.assign(r->data, r->data + r->length);
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }
    DWORD value = 0;
    std::vector<BYTE> samples;
};

TEST_F(AudioNode, AudioDataReachesSubscribersAsARecord)
{
    CAudioSink sink;
    audio.GetAudioDataList().Subscribe(&sink, 0);
    const BYTE pcm[3] = {0x10, 0x20, 0x30};
    audio.OnAudioData(6, pcm, 3);
    // The fixture's list outlives the local sink, so the sink must leave it before the test body
    // ends.
    audio.GetAudioDataList().Unsubscribe(&sink, 0);
    EXPECT_EQ(sink.value, 6u);
    EXPECT_EQ(sink.samples, (std::vector<BYTE>{0x10, 0x20, 0x30}));
}

} // namespace
