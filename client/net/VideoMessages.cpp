/*
 * Turns video message bodies into calls on IVideoModels. Messages other than media frames must
 * have one exact length, and a wrong length is ignored with 0. An item index of 32 or more, or a
 * call the model refuses, returns ERROR_BAD_COMMAND. TakeMediaFrame serves both the dispatcher and
 * the per-camera streams, so frames pass the same checks on either path.
 */
#include "client/net/VideoMessages.h"

#include "client/net/MessageHeader.h"
#include "platform/base/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

DWORD U32(const BYTE* p) { return static_cast<DWORD>(ReadLe32(p)); }
bool Bit(DWORD mask, int i) { return ((mask >> i) & 1u) != 0; }
constexpr int kItems = 32;

// Set once: every socket thread reads it per frame and writes it only the
// first time, so the frames of many servers do not share a written line.
std::atomic<bool> g_frameTaken{false};

} // namespace

// Once true it stays true for the life of the process. Relaxed order is enough because no other
// data is published through the flag.
bool WasMediaFrameTaken()
{
    return g_frameTaken.load(std::memory_order_relaxed);
}

// Returns at most 29 characters, even for a width of 30 or 32, and stops earlier at a zero byte. A
// field without a terminator is therefore cut, not read past its end.
std::string ReadNarrowField(const BYTE* p, size_t width)
{
    const size_t max = width > 29 ? 29 : width;
    const auto* end = static_cast<const BYTE*>(std::memchr(p, 0, max));
    return std::string(reinterpret_cast<const char*>(p), end ? static_cast<size_t>(end - p) : max);
}

void TakeMediaFrame(IVideoModels& models, const BYTE* body, LONG length, std::atomic<DWORD>* badFrames)
{
    MediaFrameInfo frame;
    switch (ParseMediaFrame(body, length, frame)) {
    case MediaFrameCheck::NotAFrame: return;
    case MediaFrameCheck::BadTrailer:
        if (badFrames)
            ++*badFrames;
        return;
    case MediaFrameCheck::Frame: break;
    }
    // The index is tested first, so the model is not asked about a camera outside 0 to 31. Frames
    // dropped here are not counted as bad.
    if (frame.camera >= kItems || !models.CameraExists(frame.camera) || !frame.HasPicture())
        return;
    if (!g_frameTaken.load(std::memory_order_relaxed))
        g_frameTaken.store(true, std::memory_order_relaxed);
    models.OnMediaFrame(frame);
}

LONG DispatchVideoMessage(IVideoModels& models, LONG type, const BYTE* body, LONG length,
                          std::atomic<DWORD>* badFrames)
{
    if (length < 0 || (length > 0 && !body))
        return 0;
    const auto item = [&](DWORD index) { return index < static_cast<DWORD>(kItems); };
    switch (type) {
    case 6:
        // 35 bytes are a 1-byte index, a 4-byte value and a 30-byte name.
        if (length != 35)
            return 0;
        return item(body[0]) && models.DescribeCamera(body[0], U32(body + 1), ReadNarrowField(body + 5, 30))
                   ? 0
                   : static_cast<LONG>(ERROR_BAD_COMMAND);
    case 7: {
        if (length != 8)
            return 0;
        // Both masks are complete states: an alarm mask of 5 sets inputs 0 and 2 and clears the
        // other 30.
        const DWORD alarms = U32(body), outputs = U32(body + 4);
        for (int i = 0; i < kItems; ++i)
            models.SetInputAlarm(i, Bit(alarms, i));
        for (int i = 0; i < kItems; ++i)
            models.SetOutputState(i, Bit(outputs, i));
        return 0;
    }
    case 8:
    case 9:
        if (length != 31)
            return 0;
        if (!item(body[0]))
            return static_cast<LONG>(ERROR_BAD_COMMAND);
        return (type == 8 ? models.SetInputName(body[0], ReadNarrowField(body + 1, 30))
                          : models.SetOutputName(body[0], ReadNarrowField(body + 1, 30)))
                   ? 0
                   : static_cast<LONG>(ERROR_BAD_COMMAND);
    case 14:
        TakeMediaFrame(models, body, length, badFrames);
        return 0;
    case 30:
        if (length != 36)
            return 0;
        // The index is compared as unsigned before the cast, so 0xFFFFFFFF is rejected and does
        // not become -1.
        return item(U32(body)) && models.SetAudioChannelName(static_cast<int>(U32(body)), ReadNarrowField(body + 4, 32))
                   ? 0
                   : static_cast<LONG>(ERROR_BAD_COMMAND);
    case 50:
        // Only the first 8 of the 20 bytes are used.
        if (length != 20)
            return 0;
        models.SetUserState(U32(body), U32(body + 4));
        return 0;
    case 61:
        // Five 32-bit values are read; the last 12 bytes are not.
        if (length != 32)
            return 0;
        return item(U32(body)) && models.SetCameraValues(static_cast<int>(U32(body)), U32(body + 4) != 0,
                                                         U32(body + 8), U32(body + 12), U32(body + 16))
                   ? 0
                   : static_cast<LONG>(ERROR_BAD_COMMAND);
    default: return 0; // 17, 20 and anything else: not read
    }
}
