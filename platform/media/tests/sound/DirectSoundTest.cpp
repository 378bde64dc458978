// The DirectSound-like devices over SDL: buffers and their cursors on the
// dummy driver, what the mixer really plays recorded by the disk driver, and
// capture from a file through the disk driver.

#include "platform/media/DirectSound.h"
#include "platform/media/tests/sound/ToneAnalysis.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace zem::soundtest;

namespace {

// Chooses SDL's audio driver for one test (SDL reads the variables when its
// audio starts, which the first device of a test does) and gives the disk
// driver its files in a fresh folder.
class SoundDriver : public ::testing::Test {
protected:
    // Must run before the test creates its first device. The old values are saved before anything
    // is changed, so TearDown can restore them even when making the folder fails. A failed ASSERT
    // here leaves only this helper, not the test that called it.
    void UseDriver(const char* driver)
    {
        Save("SDL_AUDIODRIVER");
        Save("SDL_DISKAUDIOFILE");
        Save("SDL_DISKAUDIOFILEIN");
        char pattern[] = "/tmp/zem-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", OutFile().c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", InFile().c_str(), 1);
    }
    // May run more than once per test: the mixer test calls it after each case and gtest calls it
    // again at the end. Clearing both members makes the extra call do nothing.
    void TearDown() override
    {
        // A variable that was not set before is removed again, not left as an empty string.
        for (auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        m_saved.clear();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
        m_dir.clear();
    }
    // A file that does not exist yet counts as size 0, so a test can poll this before the driver
    // has created its output.
    std::uintmax_t OutSize() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(OutFile(), error);
        return error ? 0 : size;
    }
    std::string OutFile() const { return m_dir + "/out.raw"; }
    std::string InFile() const { return m_dir + "/in.raw"; }

private:
    // The value is copied into a string because a later setenv may invalidate the pointer from
    // getenv.
    void Save(const char* name)
    {
        const char* v = getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::string m_dir;
};

// The format is a local, so the pointer in desc is good only until this helper returns. EXPECT is
// used because ASSERT cannot leave a function that returns a value.
std::unique_ptr<IDirectSoundBuffer> MakeBuffer(IDirectSound& ds, DWORD rate, DWORD bytes)
{
    const WAVEFORMATEX format = MakePcm16Format(rate, 1);
    DSBUFFERDESC desc;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    std::unique_ptr<IDirectSoundBuffer> buffer;
    EXPECT_EQ(ds.CreateSoundBuffer(desc, &buffer), DS_OK);
    return buffer;
}

DWORD PlayCursor(IDirectSoundBuffer& buffer)
{
    DWORD play = 0;
    buffer.GetCurrentPosition(&play, nullptr);
    return play;
}

} // namespace

TEST(SoundVolume, AttenuationIsHundredthsOfADecibelOfAmplitude)
{
    // The gain is 10^(attenuation / 2000): -600 gives 10^-0.3 = 0.501 and -2000 gives 0.1.
    // DSBVOLUME_MIN and anything below it is silence, and a positive value is held at 1.
    const struct {
        LONG attenuation;
        double gain;
    } cases[] = {{0, 1.0}, {-600, 0.501}, {-1000, 0.316}, {-2000, 0.1}, {-4000, 0.01}, {-9999, 0.00001},
                 {DSBVOLUME_MIN, 0.0}, {-20000, 0.0}, {500, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(AttenuationToGain(c.attenuation), c.gain, 0.001) << c.attenuation;
}

using DirectSoundDummy = SoundDriver;

TEST_F(DirectSoundDummy, BuffersTakeOnly16BitMonoPcmOfWholeSamples)
{
    UseDriver("dummy");
    std::shared_ptr<IDirectSound> ds;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    WAVEFORMATEX stereo = MakePcm16Format(16000, 2);
    WAVEFORMATEX eightBit = MakePcm16Format(16000, 1);
    eightBit.wBitsPerSample = 8;
    WAVEFORMATEX noRate = MakePcm16Format(0, 1);
    WAVEFORMATEX mono = MakePcm16Format(8000, 1);
    // 1001 bytes would split a 16-bit sample and 0 bytes hold none. These are reported as a bad
    // parameter, while an unsuitable or null format is a bad format.
    const struct {
        const WAVEFORMATEX* format;
        DWORD bytes;
        HRESULT expected;
    } cases[] = {{&stereo, 1000, DSERR_BADFORMAT}, {&eightBit, 1000, DSERR_BADFORMAT},
                 {&noRate, 1000, DSERR_BADFORMAT}, {nullptr, 1000, DSERR_BADFORMAT},
                 {&mono, 1001, DSERR_INVALIDPARAM}, {&mono, 0, DSERR_INVALIDPARAM},
                 {&mono, 1000, DS_OK}};
    for (const auto& c : cases) {
        DSBUFFERDESC desc;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.format;
        std::unique_ptr<IDirectSoundBuffer> buffer;
        EXPECT_EQ(ds->CreateSoundBuffer(desc, &buffer), c.expected) << c.bytes;
        EXPECT_EQ(buffer != nullptr, c.expected == DS_OK);
    }
}

TEST_F(DirectSoundDummy, WritesStayInsideTheRingAndWrapAtItsEnd)
{
    UseDriver("dummy");
    std::shared_ptr<IDirectSound> ds;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    auto buffer = MakeBuffer(*ds, 8000, 100);
    const std::vector<BYTE> bytes(60, 0x11);
    EXPECT_EQ(buffer->Write(80, bytes.data(), 60), DS_OK); // 20 at the end, 40 at the start
    // Offset 100 is one past the last byte of the ring; an offset must lie inside it even though
    // the data may wrap.
    EXPECT_EQ(buffer->Write(100, bytes.data(), 2), DSERR_INVALIDPARAM);
    // Wrapping is allowed only up to one full round: 102 bytes would overwrite their own start.
    EXPECT_EQ(buffer->Write(0, bytes.data(), 102), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Write(0, nullptr, 100), DS_OK);
    EXPECT_EQ(buffer->SetCurrentPosition(100), DSERR_INVALIDPARAM);
    // Volumes run from DSBVOLUME_MIN to 0, so one step outside either end is refused, unlike
    // AttenuationToGain, which clamps.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundDummy, ALoopingBufferGoesRoundUntilStopped)
{
    UseDriver("dummy");
    std::shared_ptr<IDirectSound> ds;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    // A tenth of a second at 8000 Hz.
    auto buffer = MakeBuffer(*ds, 8000, 1600);
    // Starts at a value that is no valid answer, so the 0 below must have been written by
    // GetStatus.
    DWORD status = 99;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(buffer->Play(DSBPLAY_LOOPING), DS_OK);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // The cursor passes the middle, then comes back round to the start.
    ASSERT_TRUE(WaitUntil([&] { return PlayCursor(*buffer) >= 800; }));
    // A cursor below 800 proves a wrap only because the wait before it saw the cursor in the
    // second half. Each half lasts 50 ms, long enough for WaitUntil's 5 ms polls to catch it.
    ASSERT_TRUE(WaitUntil([&] { return PlayCursor(*buffer) < 800; }));
    ASSERT_EQ(buffer->Stop(), DS_OK);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(DirectSoundDummy, AOnceOnlyBufferStopsAtItsEnd)
{
    UseDriver("dummy");
    std::shared_ptr<IDirectSound> ds;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    auto buffer = MakeBuffer(*ds, 16000, 320); // 10 ms
    ASSERT_EQ(buffer->Play(0), DS_OK);
    // Starts as playing, so only a 0 written by GetStatus can end the wait.
    DWORD status = DSBSTATUS_PLAYING;
    EXPECT_TRUE(WaitUntil([&] {
        buffer->GetStatus(&status);
        return status == 0;
    }));
}

using DirectSoundDisk = SoundDriver;

// What the mixer plays, as the disk driver records it (48,000 Hz mono).
TEST_F(DirectSoundDisk, TheMixerResamplesEachBufferAndAppliesItsVolume)
{
    const struct {
        LONG attenuation;
        double gain;
    } cases[] = {{0, 1.0}, {-600, 0.501}, {-2000, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attenuation);
        // Each case gets its own folder and output file, so OutSize and the recording start from
        // nothing.
        UseDriver("disk");
        std::shared_ptr<IDirectSound> ds;
        ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
        // 1 kHz at 8,000 Hz, audible; 3 kHz at 16,000 Hz, muted: only the
        // first may be heard.
        auto tone = MakeBuffer(*ds, 8000, 16000);
        // 8000 samples are one second and exactly 1000 periods, so the loop joins without a click
        // that would disturb the measurements.
        const auto samples = Tone(1000, 8000, 8000, 8000);
        tone->Write(0, samples.data(), 16000);
        tone->SetVolume(c.attenuation);
        auto muted = MakeBuffer(*ds, 16000, 32000);
        // Much louder than the audible tone, so any leak through the mute would shift the measured
        // frequency and level.
        const auto loud = Tone(3000, 16000, 16000, 20000);
        muted->Write(0, loud.data(), 32000);
        muted->SetVolume(DSBVOLUME_MIN);
        muted->Play(DSBPLAY_LOOPING);
        tone->Play(DSBPLAY_LOOPING);
        // 48000 bytes are 24000 samples, half a second at 48,000 Hz.
        ASSERT_TRUE(WaitUntil([&] { return OutSize() > 48000; }));
        tone.reset();
        muted.reset();
        ds.reset(); // closes the device: the file is complete
        const auto out = ReadRaw16(OutFile());
        // Skip the silence before the buffers started.
        size_t start = 0;
        // The quietest case peaks near 800, so a threshold of 50 still finds its start.
        while (start < out.size() && std::abs(out[start]) < 50)
            ++start;
        ASSERT_GT(out.size(), start + 9600);
        const auto* played = out.data() + start + 480;
        // 9600 samples are 0.2 s, about 200 periods of the tone.
        EXPECT_NEAR(ToneFrequency(played, 9600, 48000), 1000.0, 10.0);
        // A sine's RMS is its peak over the square root of 2: 8000 gives 5657, and a gain of 0.501
        // gives about 2834 with a margin of 200. At a gain of 0.1 the relative margin would shrink
        // to 40, so a fixed 60 is used.
        if (c.gain > 0.2)
            EXPECT_NEAR(Rms(played, 9600), 8000 / std::sqrt(2.0) * c.gain, 8000 * c.gain * 0.05);
        else
            EXPECT_NEAR(Rms(played, 9600), 8000 / std::sqrt(2.0) * c.gain, 60);
        // Runs after the device is closed, so the driver has finished with the file before its
        // folder is deleted.
        TearDown();
    }
}

TEST_F(DirectSoundDisk, CaptureDeliversTheInputInBlocksAndSignalsEachOne)
{
    UseDriver("disk");
    // One second of a ramp at 8,000 Hz mono: every sample tells its index.
    std::vector<std::int16_t> ramp(8000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i);
    // The input must exist before the capture device is created; without it creation fails, as
    // NoInputMeansNoCaptureDevice shows.
    WriteRaw16(InFile(), ramp);
    std::shared_ptr<IDirectSoundCapture> capture;
    ASSERT_EQ(DirectSoundCaptureCreate(&capture), DS_OK);
    DSCCAPS caps;
    ASSERT_EQ(capture->GetCaps(&caps), DS_OK);
    ASSERT_EQ(caps.dwChannels, 1u);

    const WAVEFORMATEX format = MakePcm16Format(8000, 1);
    DSCBUFFERDESC desc;
    desc.dwBufferBytes = 8000; // two blocks of 2,000 samples
    desc.lpwfxFormat = &format;
    std::unique_ptr<IDirectSoundCaptureBuffer> buffer;
    ASSERT_EQ(capture->CreateCaptureBuffer(desc, &buffer), DS_OK);
    // Both events are auto-reset and start unsignalled, so each successful wait consumes one
    // signal.
    const HANDLE first = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE second = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Offsets name the last byte of each 4000-byte block, so an event means that its whole block
    // is ready to read.
    const DSBPOSITIONNOTIFY positions[2] = {{3999, first}, {7999, second}};
    ASSERT_EQ(buffer->SetNotificationPositions(2, positions), DS_OK);
    // The buffer's last valid offset is 7999, so 8000 is refused.
    const DSBPOSITIONNOTIFY outside = {8000, first};
    EXPECT_EQ(buffer->SetNotificationPositions(1, &outside), DSERR_INVALIDPARAM);

    ASSERT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_TRUE(status & DSCBSTATUS_CAPTURING);
    ASSERT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
    std::vector<std::int16_t> block(2000);
    // The block is read as soon as it is signalled, while capture fills the other half; later the
    // loop would overwrite it.
    ASSERT_EQ(buffer->Read(0, block.data(), 4000), DS_OK);
    for (size_t i = 0; i < block.size(); i += 250)
        EXPECT_EQ(block[i], static_cast<std::int16_t>(i)) << i;
    ASSERT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0);
    // Byte 4000 is sample 2000, so the ramp must go on from 2000 to 3999 with nothing lost between
    // the blocks.
    ASSERT_EQ(buffer->Read(4000, block.data(), 4000), DS_OK);
    EXPECT_EQ(block[0], 2000);
    EXPECT_EQ(block[1999], 3999);
    EXPECT_EQ(buffer->SetNotificationPositions(2, positions), DSERR_INVALIDPARAM); // not while capturing
    buffer->Stop();
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // The buffer was given these events to signal, so it goes before they are closed.
    buffer.reset();
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(DirectSoundDisk, NoInputMeansNoCaptureDevice)
{
    // The driver is pointed at a path in the fresh folder where nothing was written.
    UseDriver("disk"); // and no input file
    std::shared_ptr<IDirectSoundCapture> capture;
    EXPECT_EQ(DirectSoundCaptureCreate(&capture), DSERR_NODRIVER);
    EXPECT_EQ(capture, nullptr);
}

TEST_F(DirectSoundDummy, NoDriverMeansNoDevices)
{
    // SDL cannot start a driver it does not know, and playback and capture must both report that
    // as DSERR_NODRIVER.
    UseDriver("no-such-driver");
    std::shared_ptr<IDirectSound> ds;
    EXPECT_EQ(DirectSoundCreate(&ds), DSERR_NODRIVER);
    std::shared_ptr<IDirectSoundCapture> capture;
    EXPECT_EQ(DirectSoundCaptureCreate(&capture), DSERR_NODRIVER);
}
