// The FFmpeg module decoding into the pool's frames on a video thread while
// the GUI thread reads the pictures it was handed, holds some of them for a
// while (a screen keeps its last picture) and trims the pools, as the client
// does on its timer. The threads meet on the frames' blocks, their counts and
// the pools; ThreadSanitizer runs this too.
#include "../ClipMaker.h"

#include "client/media/CodecLibraries.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameDecoder.h"
#include "client/media/FrameHeaderInfo.h"
#include "framework/ComPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace clips;
using FramePtr = TComPtr<IFrame>;

TEST(DecodeWhileShown, PicturesHandedToTheGuiAreNeverWrittenWhileTheStreamGoesOn)
{
    CCodecLibraries libraries;
    libraries.Load();
    std::string message;
    ASSERT_TRUE(CheckCodecLibraries(libraries, message)) << message;

    // Whole macroblocks, so libavcodec writes the visible planes only.
    constexpr int kWidth = 176, kHeight = 144, kPictures = 12, kRounds = 6;
    const std::vector<Packet> clip = EncodeClip("libx264", AV_PIX_FMT_YUV420P, kWidth, kHeight, kPictures);
    ASSERT_EQ(clip.size(), static_cast<size_t>(kPictures));

    CFrameAllocator allocator;
    std::mutex lock;
    std::deque<FramePtr> handed; // the video thread's pictures for the GUI
    std::atomic<bool> done{false};
    std::atomic<int> decoded{0};

    std::thread video([&] {
        CFrameDecoder decoder(&allocator);
        for (int round = 0; round < kRounds; ++round)
            for (const Packet& p : clip) {
                auto in = FramePtr::Adopt(MakeFrameFromPacket(&allocator, 3, 1000, 1,
                                                              p.key ? kFrameTypeKey : kFrameTypeDelta, kWidth,
                                                              kHeight, p.data.data(),
                                                              static_cast<DWORD>(p.data.size()), 0, 0, 0, 0, nullptr,
                                                              0));
                auto out = FramePtr::Adopt(decoder.DecodeFrame(in.Get()));
                if (!out)
                    continue;
                ++decoded;
                std::lock_guard guard(lock);
                handed.push_back(std::move(out));
            }
        done = true;
    });

    // The GUI thread: each picture is read whole; every third one is held
    // as the screen's picture until the next one is, and read again then:
    // it must not have changed meanwhile.
    FramePtr shown;
    std::vector<BYTE> shownBytes;
    int seen = 0, checked = 0;
    for (;;) {
        FramePtr next;
        {
            std::lock_guard guard(lock);
            if (!handed.empty()) {
                next = std::move(handed.front());
                handed.pop_front();
            }
        }
        if (!next) {
            if (done) {
                std::lock_guard guard(lock);
                if (handed.empty())
                    break;
                continue;
            }
            allocator.Trim();
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(next->GetMeta()->GetWidth(), kWidth);
        const std::vector<BYTE> bytes = VisiblePlanes(next.Get());
        const int n = seen % kPictures;
        int far = 0;
        for (int x = 0; x < kWidth; ++x)
            far += std::abs(int(bytes[static_cast<size_t>(x)]) - int(LumaAt(x, 0, n))) > 24;
        EXPECT_LT(far, kWidth / 8) << "picture " << seen << " is not the clip's picture " << n;
        if (seen % 3 == 0) {
            if (shown) {
                EXPECT_TRUE(VisiblePlanes(shown.Get()) == shownBytes) << "a shown picture was written";
                ++checked;
            }
            shown = next;
            shownBytes = bytes;
        }
        ++seen;
    }
    video.join();
    EXPECT_EQ(seen, decoded.load());
    EXPECT_EQ(seen, kPictures * kRounds);
    EXPECT_GT(checked, 0);
    shown = FramePtr();
    EXPECT_EQ(allocator.GetInUseCount(), 0) << "frames still held after the codec and the pictures went";
}

} // namespace
