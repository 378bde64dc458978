/*
 * Reads codec and picture size from the start of a stream payload, and builds allocator frames out
 * of payloads and text. Parse tries a JFIF picture first, then one behind a length prefix, and
 * falls back to the checksummed size code. The parser keeps its state between calls: the previous
 * picture's size decides how the next length prefix is read, so payloads must be parsed in stream
 * order.
 */
#include "client/media/FrameHeaderInfo.h"

#include "client/media/JpegDecoder.h"
#include "platform/base/ByteOrder.h"

#include <cstring>

namespace {

// SOI, APP0 with its length 16, and the JFIF identifier.
constexpr BYTE kJfifStart[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};

DWORD ReadU32(const BYTE* p) { return static_cast<DWORD>(GetLe(p, 4)); }

bool IsJfifAt(const BYTE* p)
{
    return std::memcmp(p, kJfifStart, sizeof kJfifStart) == 0;
}

} // namespace

BOOL CFrameHeaderInfo::Parse(const BYTE* payload, DWORD length)
{
    if (!payload || length < 8)
        return 1;
    m_word2 = ReadU32(payload + 4);
    const DWORD word1 = ReadU32(payload);
    if (length >= 11 && IsJfifAt(payload)) {
        m_codec = 0;
        int width = 0;
        int height = 0;
        if (!CJpegDecoder::GetImageSize(payload, length, width, height))
            width = height = 0;
        m_width = width;
        m_height = height;
    } else if (ParsePrefixedJfif(payload, length)) {
        m_codec = 0; // the size stays that of the previous picture
    } else {
        ParseSizeCode(word1);
    }
    m_word1 = word1;
    if (m_codec != 0)
        m_headerCopy.assign(payload, payload + 8);
    else
        m_headerCopy.clear();
    return 1;
}

bool CFrameHeaderInfo::ParsePrefixedJfif(const BYTE* payload, DWORD length) const
{
    if (length <= 2)
        return false;
    // Some sources put a length in front of the JPEG: a 16-bit one, or a
    // 32-bit one for large pictures (judged by the size of the last one).
    INT64 s = static_cast<SHORT>(payload[0] | payload[1] << 8);
    // A 16-bit value of 80 puts the JPEG at byte 13 (10 + 3), and the payload must then be longer
    // than 23 bytes.
    INT64 prefix = (s >> 3) + 3;
    // A previous picture of 1920 x 1080 gives 32400 and selects the 32-bit form; 1280 x 720 gives
    // 14400 and keeps the 16-bit one.
    if (static_cast<INT64>(m_width) * m_height / 64 > 32000) {
        s = static_cast<LONG>(ReadU32(payload));
        prefix = (s >> 3) + 5;
    }
    // The tests run left to right: a positive s and a long enough payload keep the JFIF comparison
    // within the bytes given.
    return s > 0 && static_cast<INT64>(length) > prefix + 10 && IsJfifAt(payload + prefix);
}

void CFrameHeaderInfo::ParseSizeCode(DWORD word1)
{
    const BYTE check = static_cast<BYTE>(word1);
    const BYTE codecByte = static_cast<BYTE>(word1 >> 8);
    const BYTE heightUnits = static_cast<BYTE>(word1 >> 16);
    const BYTE widthUnits = static_cast<BYTE>(word1 >> 24);
    // The low byte must equal the sum of the other three, modulo 256. 0x502D0481 passes, as 0x04 +
    // 0x2D + 0x50 is 0x81, and gives codec 4 at 1280 x 720; with the codec byte's top bit set the
    // units are 8 pixels instead of 16.
    if (check != static_cast<BYTE>(codecByte + heightUnits + widthUnits)) {
        m_codec = m_width = m_height = 0;
        return;
    }
    const LONG unit = (codecByte & 0x80) ? 8 : 16;
    m_codec = codecByte & 0x7F;
    m_width = widthUnits * unit;
    m_height = heightUnits * unit;
}

IFrame* MakeFrameFromPacket(IFrameAllocator* allocator, LONG source, INT64 time, LONG codec, LONG type,
                            LONG width, LONG height, const BYTE* payload, DWORD size, LONG flags,
                            BYTE pictureFlags, LONG aux2, LONG aux1, const BYTE* extra, LONG extraSize)
{
    if (!allocator)
        return nullptr;
    // The payload fills the frame: only the bytes past it need clearing
    // (libavcodec reads into them and wants them zero).
    const bool filled = payload != nullptr;
    IFrame* frame = filled ? AllocFrameForOverwrite(allocator, size) : allocator->Alloc(size);
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->GetMeta();
    meta->SetWidth(width);
    meta->SetHeight(height);
    meta->SetTime(time);
    meta->SetSource(source);
    meta->SetFormat(codec, type);
    meta->SetFlags(flags);
    meta->SetPictureFlags(pictureFlags);
    meta->SetAux2(aux2);
    meta->SetAux1(aux1);
    meta->SetExtra(extra, extraSize);
    if (frame->GetData() && payload && size)
        std::memcpy(frame->GetData(), payload, size);
    return frame;
}

IFrame* MakeTextFrame(IFrameAllocator* allocator, LONG source, INT64 time, const char* text, LONG flag,
                      LONG flags)
{
    if (!allocator)
        return nullptr;
    // Built zeroed on the stack, because the frame comes uncleared: the bytes behind a short text
    // stay zero, and so does the last one after a text cut to length.
    BYTE record[kTextFrameSize] = {};
    std::memcpy(record, &flag, sizeof flag);
    if (text) {
        const std::size_t n = strnlen(text, kTextFrameChars - 1);
        std::memcpy(record + 4, text, n);
    }
    IFrame* frame = AllocFrameForOverwrite(allocator, kTextFrameSize);
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->GetMeta();
    meta->SetFormat(0, flag == 0 ? kFrameTypeText : kFrameTypeTextFlag);
    meta->SetSource(source);
    meta->SetTime(time);
    meta->SetFlags(flags);
    std::memcpy(frame->GetData(), record, kTextFrameSize);
    return frame;
}
