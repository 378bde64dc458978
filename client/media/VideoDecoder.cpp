/*
 * Turns encoded pictures into planes through a codec object that is reused from call to call, and
 * checks each picture's watermark on the encoded bytes. Decode first gives up the previous
 * picture, replaces the codec object if the stream changed, then decodes through m_codecFrames
 * when that interface is held and through m_codec otherwise. SetFrameAllocator decides which path
 * applies, both when called from outside and when Decode has made a new object. The watermark key
 * is global to the process and is shared by all decoders.
 */
#include "client/media/VideoDecoder.h"

#include "client/media/CodecRegistry.h"
#include "client/media/Frame.h"
#include "framework/ZureIni.h"
#include "platform/base/ByteOrder.h"
#include "platform/media/Crc32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

const BYTE kWatermarkId[kWatermarkIdSize] = {'Z', 'E', 'M', 'X', '-', 'W', 'A', 'T',
                                             'E', 'R', 'M', 'A', 'R', 'K', '-', '1'};

namespace {

// The value the encoders of an installation use when it sets no key of its own.
constexpr BYTE kDefaultWatermarkKey[kWatermarkKeySize] = {0x5A, 0x45, 0x4D, 0x58, 0x17, 0x2B, 0x9C, 0x41};

// Kept as one 64-bit atomic so that a reader gets a whole key, never bytes of two different ones.
// It holds the default until another key is set.
std::atomic<std::uint64_t> g_watermarkKey = [] {
    std::uint64_t v = 0;
    std::memcpy(&v, kDefaultWatermarkKey, sizeof v);
    return v;
}();

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseKey(const std::string& text, BYTE key[kWatermarkKeySize])
{
    // Exactly two digits per byte are accepted, the high half first: "3f" gives 3 * 16 + 15 = 63.
    // On a bad digit the earlier bytes of key are already overwritten, so the caller must not use
    // it after a false.
    if (text.size() != 2 * kWatermarkKeySize)
        return false;
    for (size_t i = 0; i < kWatermarkKeySize; ++i) {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        key[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    return true;
}

constexpr BYTE kSeiStart[6] = {0x00, 0x00, 0x01, 0x06, 0x05, 0x14};
// The length of the complete message: 6 + 16 + 4 = 26 bytes.
constexpr size_t kSeiSize = sizeof kSeiStart + kWatermarkIdSize + 4;

bool IsH264(LONG codecId) { return codecId == 1 || codecId == 2 || codecId == 5; }

} // namespace

void SetVideoWatermarkKey(const BYTE key[kWatermarkKeySize])
{
    std::uint64_t v = 0;
    std::memcpy(&v, key, sizeof v);
    g_watermarkKey.store(v, std::memory_order_release);
}

void GetVideoWatermarkKey(BYTE key[kWatermarkKeySize])
{
    const std::uint64_t v = g_watermarkKey.load(std::memory_order_acquire);
    std::memcpy(key, &v, sizeof v);
}

void LoadVideoWatermarkKey()
{
    std::string text;
    GetZureServerString(text, "video.watermark_key", "");
    BYTE key[kWatermarkKeySize];
    // The copy replaces all eight bytes, including those a failed parse had filled in.
    if (!ParseKey(text, key))
        std::memcpy(key, kDefaultWatermarkKey, sizeof key);
    SetVideoWatermarkKey(key);
}

LONG CheckVideoWatermark(LONG codecId, const BYTE* data, size_t size)
{
    if (!IsH264(codecId) || !data || size < kSeiSize)
        return 0;
    const BYTE* end = data + size;
    // Only the first match of the start bytes is examined; if another identifier follows it, the
    // result is 0 without a further search.
    const BYTE* found = std::search(data, end, std::begin(kSeiStart), std::end(kSeiStart));
    if (found == end)
        return 0;
    const size_t p = static_cast<size_t>(found - data);
    // The start bytes may match too near the end. With 100 bytes and a match at 80, the message
    // would need 106, and the reads below would run past the data.
    if (size < p + kSeiSize)
        return 0;
    if (std::memcmp(data + p + sizeof kSeiStart, kWatermarkId, kWatermarkIdSize) != 0)
        return 0;
    BYTE key[kWatermarkKeySize];
    GetVideoWatermarkKey(key);
    // The first CRC is the starting value of the second, which gives the CRC of the key and the p
    // bytes before the message as one sequence. With the message at the very start, p is 0 and
    // only the key counts.
    const DWORD crc = imagekit::Crc32(imagekit::Crc32(0, key, sizeof key), data, p);
    const BYTE* stored = data + p + sizeof kSeiStart + kWatermarkIdSize;
    const DWORD mark = static_cast<DWORD>(GetLe(stored, 4));
    return mark == crc ? 1 : 0;
}

CVideoDecoder::~CVideoDecoder() { Reset(); }

void CVideoDecoder::ClearPlanes()
{
    // The planes may point into the frame's bytes, so the pointers are cleared along with the
    // reference that kept those bytes alive.
    m_planes.fill(nullptr);
    m_strides.fill(0);
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    if (m_pictureFrame) {
        m_pictureFrame->Release();
        m_pictureFrame = nullptr;
    }
}

void CVideoDecoder::ReleaseCodec()
{
    // m_codecFrames is a second interface of the same codec object with its own reference; both
    // must be released for the object to go.
    if (m_codecFrames) {
        m_codecFrames->Release();
        m_codecFrames = nullptr;
    }
    if (m_codec) {
        m_codec->Release();
        m_codec = nullptr;
    }
}

// The allocator is kept, so the codec object made by the next Decode receives it again.
void CVideoDecoder::Reset()
{
    m_width = 0;
    m_height = 0;
    m_watermark = 1;
    ClearPlanes();
    ReleaseCodec();
}

void CVideoDecoder::SetFrameAllocator(IFrameAllocator* allocator)
{
    m_pAllocator = allocator;
    // The codec object in use learns it now; it takes frames from the next
    // picture on (or goes back to its own memory).
    if (m_codecFrames) {
        // A null allocator is passed on before the interface is released, so that the codec stops
        // using the old one. Decode then takes the plain path.
        m_codecFrames->SetFrameAllocator(allocator);
        if (!allocator) {
            m_codecFrames->Release();
            m_codecFrames = nullptr;
        }
    } else if (m_codec && allocator) {
        void* frames = nullptr;
        // The reference that QueryInterface returns is kept in m_codecFrames until ReleaseCodec or
        // a null allocator. A codec without this interface simply stays on the plain path.
        if (SUCCEEDED(m_codec->QueryInterface(IID_IVideoCodecFrames, &frames)) && frames) {
            m_codecFrames = static_cast<IVideoCodecFrames*>(frames);
            m_codecFrames->SetFrameAllocator(allocator);
        }
    }
}

LONG CVideoDecoder::Decode(LONG codecId, LONG width, LONG height, const BYTE* data, LONG size)
{
    // The last picture's planes go with its frame.
    ClearPlanes();
    // A missing codec object also leads here, so a failed creation is tried again with each
    // picture.
    if (!m_codec || codecId != m_codecId || width != m_width || height != m_height) {
        IVideoCodecObject* created = CreateVideoDecoder(codecId, width, height, m_extra);
        ReleaseCodec();
        m_codec = created;
        // ReleaseCodec has left m_codecFrames null, so this call queries the new object for the
        // frame interface.
        if (m_codec && m_pAllocator)
            SetFrameAllocator(m_pAllocator);
    }
    m_codecId = codecId;
    m_width = width;
    m_height = height;
    if (!m_codec)
        return 0;
    // Set before every picture, which also covers an object created just above.
    m_codec->SetScaleDivisor(m_scaleDivisor);
    m_codec->SetOption3(m_option3);
    m_codec->SetOption5(m_option5);
    LONG keyPicture = 0;
    const LONG result =
        m_codecFrames ? m_codecFrames->DecodeToFrame(data, size, m_planes.data(), m_strides.data(), &m_pictureWidth,
                                                     &m_pictureHeight, &keyPicture, &m_pictureFrame)
                      : m_codec->Decode(data, size, m_planes.data(), m_strides.data(), &m_pictureWidth,
                                        &m_pictureHeight, &keyPicture);
    // A codec may hand out a frame and still report failure; dropping it keeps GetPictureFrame
    // from offering a picture that was not decoded.
    if (!result && m_pictureFrame) {
        m_pictureFrame->Release();
        m_pictureFrame = nullptr;
    }
    // The check reads the encoded input, so it does not depend on the decode result. A negative
    // size is passed as 0, which gives no watermark.
    m_watermark = CheckVideoWatermark(codecId, data, size > 0 ? static_cast<size_t>(size) : 0);
    return result;
}
