// The settings' default sounds are the program's own: files in the folder
// "sounds" beside the program, which the alarm sound finds there and plays
// (never a path of another system that no Linux desktop has).

#include "client/core/CameraSettings.h"
#include "client/core/EventReceiverSettings.h"
#include "client/core/InputSettings.h"
#include "framework/AlarmSound.h"
#include "framework/ZureIni.h"
#include "platform/media/PlaySound.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(DefaultSounds, EveryDefaultIsAShippedSoundThatPlays)
{
    CEventReceiverSettings events;
    const std::string defaults[] = {CInputSettings::kDefaultSoundPath, CCameraSettings::kDefaultSoundPath,
                                    events.GetPath()};
    std::string folder;
    GetProgramFolder(folder);
    for (const std::string& sound : defaults) {
        SCOPED_TRACE(sound);
        EXPECT_EQ(sound.find('\\'), std::string::npos) << "no Windows path";
        const std::string path = ResolveSoundPath(sound);
        EXPECT_EQ(path, folder + "/" + sound);
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "shipped beside the program";
        // SDL's dummy driver plays it: the file is a WAV the player reads.
        EXPECT_TRUE(PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
        PlaySoundA(nullptr, nullptr, SND_FILENAME | SND_ASYNC);
    }
    EXPECT_EQ(ResolveSoundPath("/usr/share/sounds/bell.wav"), "/usr/share/sounds/bell.wav") << "absolute as given";
    EXPECT_EQ(ResolveSoundPath(""), "");
}

} // namespace
