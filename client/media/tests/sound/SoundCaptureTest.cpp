// Microphone capture over a fake capture device whose buffer the test fills
// and notifies, with the real capture thread.

#include "client/media/SoundCapture.h"
#include "client/media/tests/sound/FakeSoundDevice.h"
#include "framework/SystemFileTime.h"
#include "platform/media/tests/sound/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace zem::soundtest;

namespace {

// What the capture thread delivered, for the test thread to wait on.
class RecordingCallback : public CSoundCaptureSimpleCallback {
public:
    struct Block {
        INT64 time;
        DWORD rate;
        std::vector<SHORT> samples;
        bool nullSamples;
    };
    void OnSamples(const INT64* time, DWORD rate, const SHORT* samples, DWORD count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_blocks.push_back({*time, rate, samples ? std::vector<SHORT>(samples, samples + count) : std::vector<SHORT>{},
                            samples == nullptr});
        m_arrived.notify_all();
    }
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_blocks.size() >= n; });
    }
    Block At(size_t i)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks.at(i);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<Block> m_blocks;
};

class SoundCaptureTest : public ::testing::Test {
protected:
    void Make(DWORD channels)
    {
        capture.reset();
        callback = std::make_unique<RecordingCallback>();
        device = std::make_shared<FakeDirectSoundCapture>(channels);
        capture = std::make_unique<CSoundCaptureSimple>([this](std::shared_ptr<IDirectSoundCapture>* out) {
            *out = device;
            return DS_OK;
        });
        ASSERT_TRUE(capture->Open());
        capture->SetCallback(callback.get());
    }

    std::shared_ptr<FakeDirectSoundCapture> device;
    std::unique_ptr<RecordingCallback> callback;
    std::unique_ptr<CSoundCaptureSimple> capture;
};

} // namespace

TEST_F(SoundCaptureTest, BlocksAreAQuarterSecondOfTheFirstChannel)
{
    const struct {
        DWORD channels;
        DWORD rate;
    } cases[] = {{1, 16000}, {2, 16000}, {2, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        Make(c.channels);
        capture->SetSampleRate(c.rate);
        capture->SetCaptureOn(TRUE);
        auto buffer = device->Last();
        ASSERT_NE(buffer, nullptr);
        const DWORD frames = c.rate / 4;
        EXPECT_EQ(buffer->data.size(), size_t{2} * frames * c.channels * 2);
        ASSERT_EQ(buffer->notify.size(), 2u);
        EXPECT_EQ(buffer->notify[0].dwOffset, frames * c.channels * 2 - 1);
        EXPECT_EQ(buffer->notify[1].dwOffset, buffer->data.size() - 1);
        // Channel 0 counts the frames, channel 1 is loud noise.
        buffer->Fill([](size_t i, DWORD ch) { return static_cast<SHORT>(ch == 0 ? i : -12345); });

        // The first block is done when the position enters the second.
        const INT64 before = GetLocalFileTime();
        buffer->Notify(0, frames * c.channels * 2 + 8);
        ASSERT_TRUE(callback->WaitFor(1));
        auto first = callback->At(0);
        EXPECT_EQ(first.rate, c.rate);
        ASSERT_EQ(first.samples.size(), frames);
        for (DWORD i = 0; i < frames; i += 97)
            EXPECT_EQ(first.samples[i], static_cast<SHORT>(i));
        // Stamped with the time of its first sample: a quarter second back.
        EXPECT_NEAR(static_cast<double>(before - first.time), 2'500'000.0, 2'000'000.0);

        // Then the position wraps to the first block: the second is done.
        buffer->Notify(1, 4);
        ASSERT_TRUE(callback->WaitFor(2));
        auto second = callback->At(1);
        ASSERT_EQ(second.samples.size(), frames);
        EXPECT_EQ(second.samples[0], static_cast<SHORT>(frames));
    }
}

TEST_F(SoundCaptureTest, TheBufferIsRebuiltOnlyWhenRateOrOnOffChanges)
{
    Make(1);
    capture->SetCaptureOn(TRUE);
    EXPECT_EQ(capture->GetRebuildCount(), 1u);
    EXPECT_EQ(device->LastRate(), 16000u);
    capture->SetCaptureOn(TRUE);
    capture->SetSampleRate(16000);
    EXPECT_EQ(capture->GetRebuildCount(), 1u);
    capture->SetSampleRate(8000);
    EXPECT_EQ(capture->GetRebuildCount(), 2u);
    EXPECT_EQ(device->LastRate(), 8000u);
    EXPECT_EQ(capture->GetSampleRate(), 8000u);
    capture->SetCaptureOn(FALSE);
    EXPECT_TRUE(device->Last()->destroyed);
    capture->SetSampleRate(16000); // off: nothing is built
    EXPECT_EQ(device->Count(), 2u);
    EXPECT_FALSE(capture->IsCaptureOn());
}

TEST_F(SoundCaptureTest, AfterCaptureGoesOffANotificationDeliversNothing)
{
    Make(1);
    capture->SetCaptureOn(TRUE);
    auto buffer = device->Last();
    const HANDLE event = buffer->notify[0].hEventNotify;
    capture->SetCaptureOn(FALSE);
    EXPECT_EQ(capture->GetBuffer(), nullptr);
    // A signal that was already on its way is handled without a buffer.
    const DWORD handled = capture->GetNotifyCount();
    SetEvent(event);
    EXPECT_TRUE(WaitUntil([&] { return capture->GetNotifyCount() > handled; }));
    EXPECT_EQ(callback->Count(), 0u);
}

TEST_F(SoundCaptureTest, ANotificationWhileNotCapturingDeliversNoSamples)
{
    Make(1);
    capture->SetCaptureOn(TRUE);
    auto buffer = device->Last();
    buffer->Notify(0, 0); // and the device stops on its own
    ASSERT_TRUE(callback->WaitFor(1));
    {
        std::lock_guard<std::mutex> guard(buffer->lock);
        buffer->capturing = false;
    }
    buffer->Notify(1, 4);
    ASSERT_TRUE(callback->WaitFor(2));
    EXPECT_EQ(callback->At(1).samples.size(), 0u);
}

// The sound node opens the capture for its main window and switches it with
// SetCapture; its sink is called as OnCapture.
TEST_F(SoundCaptureTest, SetCaptureSwitchesTheMicrophoneOnAndOff)
{
    device = std::make_shared<FakeDirectSoundCapture>(1);
    callback = std::make_unique<RecordingCallback>();
    capture = std::make_unique<CSoundCaptureSimple>([this](std::shared_ptr<IDirectSoundCapture>* out) {
        *out = device;
        return DS_OK;
    });
    ASSERT_TRUE(capture->Open(static_cast<HWND>(nullptr)));
    capture->SetCallback(callback.get());
    capture->SetCapture(TRUE);
    EXPECT_TRUE(capture->IsCaptureOn());
    auto buffer = device->Last();
    ASSERT_NE(buffer, nullptr);
    {
        std::lock_guard<std::mutex> guard(buffer->lock);
        EXPECT_TRUE(buffer->capturing);
    }
    buffer->Fill([](size_t i, DWORD) { return static_cast<SHORT>(i); });
    buffer->Notify(0, 4000 * 2 + 8);
    ASSERT_TRUE(callback->WaitFor(1));
    EXPECT_EQ(callback->At(0).samples.size(), 4000u);
    capture->SetCapture(TRUE);
    EXPECT_EQ(capture->GetRebuildCount(), 1u) << "on again: the same buffer";
    capture->SetCapture(FALSE);
    EXPECT_FALSE(capture->IsCaptureOn());
    EXPECT_EQ(capture->GetBuffer(), nullptr);
    EXPECT_TRUE(buffer->destroyed);
}

TEST(SoundCaptureCallback, OnCaptureHandsTheBlockToTheCallback)
{
    RecordingCallback sink;
    const INT64 time = 1234567;
    const SHORT samples[3] = {1, -2, 3};
    sink.OnCapture(&time, 8000, samples, 3);
    sink.OnCapture(&time, 8000, nullptr, 0);
    ASSERT_EQ(sink.Count(), 2u);
    const auto block = sink.At(0);
    EXPECT_EQ(block.time, time);
    EXPECT_EQ(block.rate, 8000u);
    EXPECT_EQ(block.samples, (std::vector<SHORT>{1, -2, 3}));
    EXPECT_TRUE(sink.At(1).nullSamples);
}

TEST(SoundCaptureOpen, OpenNeedsADeviceWithAChannel)
{
    const struct {
        const char* what;
        HRESULT result;
        DWORD channels;
        BOOL open;
    } cases[] = {{"no device", DSERR_NODRIVER, 0, FALSE}, {"no channels", DS_OK, 0, FALSE},
                 {"mono", DS_OK, 1, TRUE}, {"stereo", DS_OK, 2, TRUE}};
    for (const auto& c : cases) {
        CSoundCaptureSimple capture([&](std::shared_ptr<IDirectSoundCapture>* out) {
            if (SUCCEEDED(c.result))
                *out = std::make_shared<FakeDirectSoundCapture>(c.channels);
            return c.result;
        });
        EXPECT_EQ(capture.Open(), c.open) << c.what;
        // Capture switched on without a usable device builds nothing that
        // delivers.
        capture.SetCaptureOn(TRUE);
        ASSERT_NE(capture.GetBuffer(), nullptr);
        EXPECT_EQ(capture.GetBuffer()->HasBuffer(), c.open) << c.what;
    }
}
