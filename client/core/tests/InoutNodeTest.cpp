// The inputs and outputs of one slot: masks from the server reach the right
// states, and the requests after login and the operator's commands are
// queued only for the inputs and outputs the server has.

#include "client/core/AppcCoreConnection.h"
#include "client/net/MessageHeader.h"

#include <gtest/gtest.h>

namespace {

// Drives a slot without a server: the tests set the status and masks by hand and measure what was
// queued.
class InoutNode : public ::testing::Test {
protected:
    // Both channels are logged in because the requests after login go to the video buffer and the
    // operator's commands to the control buffer.
    void Connect()
    {
        CConnectionStatus& s = *slot.GetStatus();
        s.BeginConnecting();
        s.SetLoggedIn(CConnectionStatus::kChannelVideo);
        s.SetLoggedIn(CConnectionStatus::kChannelControl);
    }
    // Nothing drains the buffers here, so the byte counts add up over a test.
    LONG ControlBytes() { return slot.GetControlBuffer().GetQueuedBytes(); }
    LONG VideoBytes() { return slot.GetVideoBuffer().GetQueuedBytes(); }

    CAppcCoreConnection slot{2, nullptr, nullptr};
    // Must stay below slot: members are initialised in the order of declaration, and this
    // reference is taken from the slot's state.
    CAppcCoreInout& inout = *slot.GetState()->GetInout();
};

// Bit i belongs to item i, so 0x80000005 means items 0, 2 and 31. Bit 31 is included because it is
// the sign bit of a signed number, where a careless shift or comparison would go wrong.
TEST_F(InoutNode, MasksReachTheirBits)
{
    inout.SetInputAvailableMask(0x80000005u);
    inout.SetOutputAvailableMask(0x2u);
    inout.SetInputActiveMask(0x4u);
    inout.SetOutputStateMask(0x80000000u);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(inout.GetInput(i)->GetState()->IsAvailable() != 0, i == 0 || i == 2 || i == 31) << i;
        EXPECT_EQ(inout.GetOutput(i)->GetState()->IsAvailable() != 0, i == 1) << i;
        EXPECT_EQ(inout.GetInput(i)->GetState()->IsActive() != 0, i == 2) << i;
        EXPECT_EQ(inout.GetOutput(i)->GetState()->GetState() != 0, i == 31) << i;
    }
    inout.Reset();
    EXPECT_FALSE(inout.GetInput(2)->GetState()->IsActive());
    EXPECT_FALSE(inout.GetInput(2)->GetState()->IsLatched());
    EXPECT_FALSE(inout.GetOutput(31)->GetState()->GetState());
    EXPECT_FALSE(inout.GetOutput(1)->GetState()->IsAvailable());
}

TEST_F(InoutNode, LoginRequestsNamesOfPresentItemsOnly)
{
    Connect();
    inout.SetInputAvailableMask(0x5u); // inputs 0 and 2
    inout.SetOutputAvailableMask(0x1u);
    // Comes after the masks, since the availability they set decides which names are requested.
    inout.OnConnected();
    // {4, 0}, then {2, 0}, {2, 2}, {3, 0}: four two-byte video messages.
    EXPECT_EQ(VideoBytes(), 4 * (kMsgHeaderSize + 2));
    EXPECT_EQ(ControlBytes(), 0);
}

// The same two commands are refused with nothing queued before Connect, and accepted after it.
TEST_F(InoutNode, CommandsNeedAConnectedSlot)
{
    EXPECT_FALSE(inout.GetOutput(3)->SetOutput(1));
    EXPECT_FALSE(inout.GetInput(7)->ConfirmAlarm());
    EXPECT_EQ(ControlBytes(), 0);
    Connect();
    EXPECT_TRUE(inout.GetOutput(3)->SetOutput(1));
    EXPECT_EQ(ControlBytes(), kMsgHeaderSize + 2);
    EXPECT_TRUE(inout.GetInput(7)->ConfirmAlarm());
    // The total of both commands: two headers, two bytes of payload for the output and five for
    // the confirmation.
    EXPECT_EQ(ControlBytes(), 2 * kMsgHeaderSize + 2 + 5);
    EXPECT_FALSE(inout.GetOutput(3)->GetState()->GetState()) << "the state follows the server's report";
}

TEST(InoutWithoutConnection, SendsNothing)
{
    CAppcCoreInout inout(nullptr, nullptr, nullptr);
    // Makes input 0 a candidate for a name request, so that OnConnected has something to ask for
    // and must cope with the null pointers.
    inout.GetInput(0)->GetState()->SetAvailable(TRUE);
    inout.OnConnected();
    EXPECT_FALSE(inout.GetOutput(0)->SetOutput(1));
    EXPECT_FALSE(inout.GetInput(0)->ConfirmAlarm());
}

} // namespace
