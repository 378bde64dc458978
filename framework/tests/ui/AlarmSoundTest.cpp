// Alarm sounds on SDL's dummy audio driver, the beep on the fake beep service.
#include "framework/AlarmSound.h"
#include "platform/media/PlaySound.h"
#include "platform/ui/FakeUiServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

// A mono 16-bit WAV of n silent samples at 8 kHz.
std::string WriteWav(const std::filesystem::path& path, uint32_t samples)
{
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the bytes in the machine's own order. WAV fields are little-endian, so
    // the file is right only on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = samples * 2;
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. With 400 samples that is 36 + 800 = 836.
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second: 8000 samples of 2 bytes on one channel.
    u32(16000);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
    return path.string();
}

class AlarmSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiServices services;
        services.beep = &m_fake.beep;
        m_scope = std::make_unique<CScopedUiServices>(services);
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("zem-sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Playback ends first, while the services and the sound files still exist.
        StopSound();
        m_scope.reset();
        std::filesystem::remove_all(m_dir);
    }
    CFakeUiServices m_fake;
    std::unique_ptr<CScopedUiServices> m_scope;
    std::filesystem::path m_dir;
};

TEST_F(AlarmSoundTest, NoFileOrAnUnplayableOneBeeps)
{
    PlaySoundFileOrBeep("", FALSE);
    PlaySoundFileOrBeep((m_dir / "missing.wav").string(), TRUE);
    std::ofstream(m_dir / "junk.wav") << "not a sound";
    PlaySoundFileOrBeep((m_dir / "junk.wav").string(), FALSE);
    // One beep per call, also for the missing file that was to be looped.
    EXPECT_EQ(m_fake.beep.beeps, (std::vector<UINT>{48, 48, 48}));
    EXPECT_FALSE(IsSoundPlaying());
}

TEST_F(AlarmSoundTest, ASoundPlaysOnceAndEnds)
{
    // 400 samples at 8 kHz last 50 ms.
    const std::string file = WriteWav(m_dir / "once.wav", 400);
    PlaySoundFileOrBeep(file, FALSE);
    EXPECT_TRUE(m_fake.beep.beeps.empty());
    ASSERT_TRUE(WaitForSoundEnd(20000));
    EXPECT_EQ(SoundPassesCompleted(), 1u);
}

TEST_F(AlarmSoundTest, ALoopedSoundRepeatsUntilStopped)
{
    const std::string file = WriteWav(m_dir / "loop.wav", 200);
    PlaySoundFileOrBeep(file, TRUE);
    // Each pass lasts 25 ms. Three completed passes with the sound still playing tell a loop from
    // a single play.
    ASSERT_TRUE(WaitForSoundPasses(3, 20000));
    EXPECT_TRUE(IsSoundPlaying());
    StopSound();
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_TRUE(m_fake.beep.beeps.empty());
}

} // namespace
