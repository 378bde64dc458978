// The dome state: the pending count never goes below 0, the value notifies
// only when it changes, the auxiliary value never notifies.

#include "client/dome/DomeState.h"
#include "client/dome/tests/DomeTestSupport.h"

namespace {

TEST(DomeStateTest, PendingCountStopsAtZero)
{
    CDomeState state;
    state.DecrementPending();
    EXPECT_EQ(state.GetPending(), 0);
    state.IncrementPending();
    state.IncrementPending();
    state.DecrementPending();
    EXPECT_EQ(state.GetPending(), 1);
    state.ResetPending();
    EXPECT_EQ(state.GetPending(), 0);
}

TEST(DomeStateTest, ValueNotifiesOnChangeOnlyAndAuxValueNever)
{
    CDomeState state;
    CFireCounter fires(state.GetNotify());
    state.SetValue(0);
    EXPECT_EQ(fires.fires, 0);
    state.SetValue(1);
    state.SetValue(1);
    EXPECT_EQ(fires.fires, 1);
    EXPECT_EQ(fires.lastValue, 1);
    state.SetAuxValue(-40);
    EXPECT_EQ(state.GetAuxValue(), -40);
    EXPECT_EQ(fires.fires, 1);
    state.IncrementPending();
    state.ResetPending();
    EXPECT_EQ(fires.fires, 2) << "reset fires once, with value 0";
    EXPECT_EQ(fires.lastValue, 0);
    EXPECT_EQ(state.GetValue(), 0u);
    state.ResetPending();
    EXPECT_EQ(fires.fires, 2);
}

} // namespace
