#pragma once
// The framing of the server protocol: every message in both directions is an
// 8-byte header {type, body length} (signed 32-bit, little-endian) followed by
// the body. One reader of it, used by the sockets and the send buffers.

#include "framework/ByteFifo.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/Types.h"

#include <cstring>
#include <string>

inline constexpr LONG kMsgHeaderSize = 8;
inline constexpr LONG kMaxMsgType = 10000;
inline constexpr LONG kMaxMsgLength = 20000000;

struct MsgHeader {
    LONG type = 0;
    LONG length = 0;

    bool IsValid() const { return type >= 0 && type <= kMaxMsgType && length >= 0 && length <= kMaxMsgLength; }
};

inline LONG ReadLe32(const BYTE* p) { return static_cast<LONG>(static_cast<DWORD>(GetLe(p, 4))); }

inline void WriteLe32(BYTE* p, LONG v) { PutLe(p, static_cast<DWORD>(v), 4); }

inline MsgHeader ReadMsgHeader(const BYTE* p) { return MsgHeader{ReadLe32(p), ReadLe32(p + 4)}; }

// UTF-16LE text of a field of maxUnits units, up to the first zero unit.
std::u16string ReadWideField(const BYTE* p, size_t maxUnits);

// Appends one message whose body is the concatenation of up to three parts
// (parts with a null pointer or a length of 0 or less are skipped), whole or
// not at all: false when the queue cannot take all of it.
[[nodiscard]] bool AppendMessage(CByteFifo& fifo, LONG type, const void* p1, LONG n1, const void* p2 = nullptr,
                                 LONG n2 = 0, const void* p3 = nullptr, LONG n3 = 0);

// Dispatches the complete messages at the front of the queue, in order,
// consuming each one whose handler answers 0.
// Returns 0 when it stopped for want of bytes, 22 (ERROR_BAD_COMMAND) on a
// header out of range (nothing consumed), or the first non-zero handler
// result (that message stays queued).
template <typename Handler>
LONG ReadMessages(CByteFifo& fifo, Handler&& handler)
{
    for (;;) {
        if (fifo.GetCount() < kMsgHeaderSize)
            return 0;
        const MsgHeader h = ReadMsgHeader(fifo.GetData());
        if (!h.IsValid())
            return 22;
        if (fifo.GetCount() - kMsgHeaderSize < h.length)
            return 0;
        const LONG r = handler(h.type, fifo.GetData() + kMsgHeaderSize, h.length);
        if (r != 0)
            return r;
        fifo.Consume(kMsgHeaderSize + h.length);
    }
}
