/*
 * Frames outgoing messages into a CByteFifo and decodes UTF-16 fields of received bodies.
 * AppendMessage measures all parts before it writes the first byte, so a refusal leaves the queue
 * untouched.
 */
#include "client/net/MessageHeader.h"

bool AppendMessage(CByteFifo& fifo, LONG type, const void* p1, LONG n1, const void* p2, LONG n2, const void* p3,
                   LONG n3)
{
    const void* parts[3] = {p1, p2, p3};
    LONG lengths[3] = {n1, n2, n3};
    // 64-bit, because three LONG lengths can add up past the range of a LONG; the limit is tested
    // before the sum is narrowed.
    LONGLONG total = 0;
    for (int i = 0; i < 3; ++i) {
        if (!parts[i] || lengths[i] <= 0)
            lengths[i] = 0;
        total += lengths[i];
    }
    if (total > kMaxMsgLength || !fifo.CanAppend(static_cast<LONG>(kMsgHeaderSize + total)))
        return false;
    BYTE header[kMsgHeaderSize];
    WriteLe32(header, type);
    WriteLe32(header + 4, static_cast<LONG>(total));
    bool ok = fifo.Append(header, kMsgHeaderSize);
    for (int i = 0; i < 3; ++i)
        if (lengths[i] > 0)
            ok = fifo.Append(parts[i], lengths[i]) && ok;
    return ok; // cannot fail after CanAppend: the fifo has one owner at a time
}

std::u16string ReadWideField(const BYTE* p, size_t maxUnits)
{
    std::u16string text;
    for (size_t i = 0; i < maxUnits; ++i) {
        // Low byte first: 41 00 gives U+0041. p needs 2 * maxUnits readable bytes unless a zero
        // unit comes earlier.
        const char16_t unit = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}
