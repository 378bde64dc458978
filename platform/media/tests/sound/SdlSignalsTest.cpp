// Sound and the joystick leave SIGINT and SIGTERM to the program: SDL's own
// handlers (which only queue a quit event) would keep a program with sound
// from ending on SIGTERM or Ctrl-C.

#include "platform/media/Joystick.h"
#include "platform/media/PlaySound.h"
#include "platform/media/SdlAudio.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool DefaultHandler(int signal)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

TEST(SdlSignals, StartingSoundOrTheJoystickLeavesTheSignalsAlone)
{
    ASSERT_TRUE(DefaultHandler(SIGTERM));
    ASSERT_TRUE(DefaultHandler(SIGINT));
    const bool audio = AcquireSdlAudio();
    EXPECT_TRUE(DefaultHandler(SIGTERM));
    EXPECT_TRUE(DefaultHandler(SIGINT));
    // A sound of nothing still starts the player's own audio.
    PlaySoundA("/nonexistent.wav", nullptr, SND_FILENAME | SND_ASYNC);
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    joyGetPosEx(0, &info);
    EXPECT_TRUE(DefaultHandler(SIGTERM));
    EXPECT_TRUE(DefaultHandler(SIGINT));
    if (audio)
        ReleaseSdlAudio();
}

} // namespace
