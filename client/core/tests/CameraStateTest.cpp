// The camera's run-time state, its view model (counting of the places that
// show a camera and the stream mode it derives) and its stream state.

#include "client/core/AudioChannelState.h"
#include "client/core/CameraState.h"
#include "client/core/CameraValues.h"
#include "client/core/UserState.h"
#include "client/core/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

TEST(CameraState, RepeatedMasksFireNothingAndAnIndicatorFlipFiresThree)
{
    CCameraState state;
    CFireCounter signal(state.GetSignalNotify()), motion(state.GetMotionNotify()),
        indicator(state.GetIndicatorNotify()), any(state.GetAnyChangeNotify()), alarm(state.GetAlarmStateNotify());
    // These are the values of a fresh state, so no notifier may fire.
    state.SetAlarmState(TRUE, FALSE, FALSE, TRUE);
    EXPECT_EQ(signal.Count() + motion.Count() + indicator.Count() + any.Count() + alarm.Count(), 0);
    // Only the third value flips. It fires its own notifier, the one for any change and the one
    // for the alarm state.
    state.SetAlarmState(TRUE, FALSE, TRUE, TRUE);
    EXPECT_EQ(indicator.Count(), 1);
    EXPECT_EQ(any.Count(), 1);
    EXPECT_EQ(alarm.Count(), 1);
    EXPECT_EQ(signal.Count() + motion.Count(), 0);
    // The second and fourth values change together. The alarm state fires once for the call, while
    // the notifier for any change stays at its earlier count.
    state.SetAlarmState(TRUE, TRUE, TRUE, FALSE);
    EXPECT_EQ(any.Count(), 1);
    EXPECT_EQ(alarm.Count(), 2);
}

TEST(CameraState, ResetFiresEachChangedFieldOnce)
{
    CCameraState state;
    // Each field is moved away from its default first, because a reset is silent about fields that
    // already hold it.
    state.SetAvailable(TRUE, FALSE);
    state.SetName("Gate", FALSE);
    state.SetAlarmState(FALSE, FALSE, FALSE, FALSE);
    state.SetLocalRecordIndex(4, FALSE);
    state.GetStreamState()->SetConnectionState(2);
    // Attached after the changes, so the counts belong to the reset alone.
    CFireCounter signal(state.GetSignalNotify()), alarm(state.GetAlarmStateNotify()),
        available(state.GetAvailableNotify()), name(state.GetNameNotify()), any(state.GetAnyChangeNotify()),
        current(state.GetStatusCurrentNotify()), stream(state.GetStreamState()->GetConnectionNotify());
    state.Reset();
    EXPECT_EQ(signal.Count(), 1);
    EXPECT_EQ(alarm.Count(), 1);
    EXPECT_EQ(available.Count(), 1);
    EXPECT_EQ(name.Count(), 1);
    EXPECT_EQ(current.Count(), 0);
    // Several fields change in one reset, but listeners to any change are told a single time.
    EXPECT_EQ(any.Count(), 1);
    EXPECT_EQ(stream.Codes(), std::vector<UINT64>{0});
    EXPECT_EQ(state.GetLocalRecordIndex(), -1);
    EXPECT_TRUE(state.GetSignal());
}

TEST(CameraStateView, StreamModeFollowsTheLargestViewOnTheScreen)
{
    struct Case {
        // On the 1280 x 1024 screen one pixel of width decides: 440 x 362 still gives mode 2 and
        // 441 x 362 gives mode 1. Asking for the first stream gives mode 0 even for a small view,
        // and on the 399 x 300 screen a 10 x 10 view already gives mode 1.
        int screenW, screenH, w, h;
        BOOL first;
        int mode;
    } cases[] = {
        {1280, 1024, 640, 480, FALSE, 1},
        {1280, 1024, 400, 300, FALSE, 2},
        {1280, 1024, 440, 362, FALSE, 2},
        {1280, 1024, 441, 362, FALSE, 1},
        {1280, 1024, 400, 300, TRUE, 0},
        {399, 300, 10, 10, FALSE, 1},
    };
    for (const Case& c : cases) {
        CCameraStateView view(c.screenW, c.screenH);
        const auto handle = view.AddView(TRUE, c.w, c.h);
        if (c.first)
            view.SetViewFirstStream(handle, TRUE);
        EXPECT_EQ(view.GetStreamMode(), c.mode) << c.screenW << " " << c.w << "x" << c.h;
    }
}

TEST(CameraStateView, CountsViewsAndDerivesTheMaxima)
{
    CCameraStateView view(1920, 1080);
    CFireCounter size(view.GetSizeNotify()), active(view.GetActiveNotify()), any(view.GetAnyChangeNotify()),
        mode(view.GetStreamModeNotify());
    const auto small = view.AddView(TRUE, 320, 240);
    // An inactive view counts towards the size as well, so this one sets the maxima although only
    // the small view is active.
    const auto large = view.AddView(FALSE, 800, 600);
    const auto hidden = view.AddView(FALSE, 0, 0);
    EXPECT_EQ(view.GetViewCount(), 3);
    int w = 0, h = 0;
    view.GetSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // Wanted needs an active view that also has a size, which the small one provides.
    EXPECT_TRUE(view.IsWanted());
    EXPECT_EQ(view.GetStreamMode(), 1);

    // Shrinking the largest entry recalculates from the others.
    EXPECT_TRUE(view.SetViewSize(large, 100, 100));
    view.GetSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(view.GetStreamMode(), 2);
    // Growing past the maxima applies at once.
    EXPECT_TRUE(view.SetViewSize(hidden, 1000, 50));
    view.GetSize(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 240);

    // The small view was the only active one, so the camera is no longer wanted, although three
    // views still have sizes.
    EXPECT_TRUE(view.SetViewActive(small, FALSE));
    EXPECT_FALSE(view.IsActive());
    EXPECT_FALSE(view.IsWanted());
    EXPECT_TRUE(view.SetViewActive(large, TRUE));
    EXPECT_TRUE(view.IsWanted());

    EXPECT_TRUE(view.RemoveView(small));
    EXPECT_TRUE(view.RemoveView(hidden));
    // A handle is used up by its removal. The second attempt reports failure and leaves the count
    // at 1.
    EXPECT_FALSE(view.RemoveView(hidden));
    EXPECT_EQ(view.GetViewCount(), 1);
    view.GetSize(w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);

    // Cleared here so that the counts below belong to the last removal. The mode counter is not
    // cleared and covers the whole test, hence the looser check.
    size.Clear();
    active.Clear();
    any.Clear();
    // Removing the last view changes the size from 100 x 100 to nothing and ends the active state,
    // but any change is still announced once.
    EXPECT_TRUE(view.RemoveView(large));
    EXPECT_EQ(view.GetViewCount(), 0);
    view.GetSize(w, h);
    EXPECT_EQ(w + h, 0);
    EXPECT_FALSE(view.IsActive());
    EXPECT_EQ(view.GetStreamMode(), 2);
    EXPECT_EQ(size.Count(), 1);
    EXPECT_EQ(active.Count(), 1);
    EXPECT_EQ(any.Count(), 1);
    EXPECT_GT(mode.Count(), 0);
}

TEST(CameraStateView, ActiveEmptyViewIsNotWantedAndUnknownHandlesChangeNothing)
{
    CCameraStateView view(1280, 1024);
    const auto handle = view.AddView(TRUE, 0, 0);
    EXPECT_TRUE(view.IsActive());
    EXPECT_FALSE(view.IsWanted());
    CFireCounter any(view.GetAnyChangeNotify());
    // Three handles that were not given out, with 0 among them: each call reports failure and
    // fires nothing.
    EXPECT_FALSE(view.SetViewSize(handle + 100, 10, 10));
    EXPECT_FALSE(view.SetViewActive(0, TRUE));
    EXPECT_FALSE(view.SetViewFirstStream(handle + 1, TRUE));
    // The handle is known, so the call succeeds, but the size is the one it already has and
    // nothing fires.
    EXPECT_TRUE(view.SetViewSize(handle, 0, 0));
    EXPECT_EQ(any.Count(), 0);
}

TEST(CameraStreamState, SettersClampAndFireOnChangeResetFiresAfterTheLock)
{
    CCameraStreamState stream;
    CFireCounter k(stream.GetKQualityNotify()), codec(stream.GetCodecNotify()), reset(stream.GetParamsResetNotify());
    // 150 is cut to 100, so the second call finds the same value and the quality fires once in
    // all. For the codec, 1 is the initial value and -5 is raised to 0, which is again one change.
    stream.SetKQuality(150);
    stream.SetKQuality(100);
    stream.SetCodec(1); // already 1
    stream.SetCodec(-5);
    CStreamParams params;
    stream.GetParams(params);
    EXPECT_EQ(params.GetKQuality(), 100);
    EXPECT_EQ(params.GetCodec(), 0);
    EXPECT_EQ(k.Count(), 1);
    EXPECT_EQ(codec.Count(), 1);
    stream.SetRequestedSize(640, 480);
    stream.Reset();
    EXPECT_EQ(reset.Count(), 1);
    // Everything is at its reset value already, so the second reset stays silent.
    stream.Reset();
    EXPECT_EQ(reset.Count(), 1);
    stream.GetParams(params);
    EXPECT_TRUE(params == CCameraStreamState::ResetParams());
    // Neither start value is 0, so outputs left unwritten would add up to -2 and fail the check.
    int w = -1, h = -1;
    stream.GetRequestedSize(w, h);
    EXPECT_EQ(w + h, 0);
}

TEST(CameraValues, MessageWordsAndReset)
{
    CCameraValues values;
    EXPECT_EQ(values.GetValue2(), 2000u);
    EXPECT_EQ(values.GetValue3(), 8000u);
    // The words do not arrive in the order of the getters: the second goes to value 3, the third
    // to value 1 and the fourth to value 2. The first word, 5, comes back as the flag 1.
    values.SetFromMessage(5, 11, 22, 33);
    EXPECT_EQ(values.GetFlag(), 1u);
    EXPECT_EQ(values.GetValue3(), 11u);
    EXPECT_EQ(values.GetValue1(), 22u);
    EXPECT_EQ(values.GetValue2(), 33u);
    values.Reset();
    EXPECT_EQ(values.GetFlag() + values.GetValue1(), 0u);
    EXPECT_EQ(values.GetValue2(), 2000u);
}

TEST(UserState, OnlyAFiresWithItsValue)
{
    CUserState user;
    CFireCounter fires(user.GetNotify());
    // B is stored without a notification. A fires with the new value as its code, and setting the
    // same value again fires nothing.
    user.SetB(9);
    user.SetA(4);
    user.SetA(4);
    EXPECT_EQ(fires.Codes(), std::vector<UINT64>{4});
    EXPECT_EQ(user.GetB(), 9u);
}

TEST(AudioChannelState, EachFieldFiresItsNotifierAndResetOnlyTheChanged)
{
    CAudioChannelState channel;
    CFireCounter name(channel.GetNameNotify()), n2(channel.GetNotify2()), n3(channel.GetNotify3()),
        n4(channel.GetNotify4()), n5(channel.GetNotify5()), n6(channel.GetNotify6()), n7(channel.GetNotify7());
    channel.SetName("Mic");
    // 7 is stored as a plain true, so the 1 that follows is no change. The seven calls therefore
    // give six fires, one for each notifier in the sum.
    channel.SetFlagA(7);
    channel.SetFlagA(1);
    channel.SetFlagB(TRUE);
    channel.SetFlagC(TRUE);
    channel.SetFlagD(TRUE);
    channel.SetFresh(FALSE);
    EXPECT_EQ(name.Count() + n2.Count() + n4.Count() + n5.Count() + n6.Count() + n7.Count(), 6);
    // Brings this flag back to its default by hand, which is its second fire. The reset then has
    // to leave its notifier out while the other changed fields fire again.
    channel.SetFlagC(FALSE);
    channel.Reset();
    EXPECT_EQ(name.Count(), 2);
    EXPECT_EQ(n2.Count(), 2);
    EXPECT_EQ(n5.Count(), 2); // cleared before the reset: not fired again
    EXPECT_EQ(n7.Count(), 2);
    // None of the setters used here, nor the reset, reaches this notifier.
    EXPECT_EQ(n3.Count(), 0);
    EXPECT_TRUE(channel.IsFresh());
    EXPECT_EQ(channel.GetName(), "");
}
