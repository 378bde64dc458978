#pragma once
// From a stream message to an encoded frame: the reader of the 8-byte
// prefix of a picture (codec and size), and the makers of network and text
// frames.
//
// The prefix comes from the server and is read within the bytes given; a
// damaged size code yields codec 0 and size 0 and the picture goes on like a
// JPEG one (the decoder then refuses it if it is not one).
//
// Threads: a CFrameHeaderInfo belongs to one camera and is used by the
// thread that receives that camera's stream; the makers may run anywhere.

#include "client/media/Frame.h"
#include "client/media/FrameAllocator.h"

#include <vector>

class CFrameHeaderInfo {
public:
    // Always 1. Fewer than 8 bytes (or none) change nothing. Otherwise:
    // a JFIF picture at the start gives codec 0 and the JPEG's size; a JFIF
    // picture behind a length prefix gives codec 0 and keeps the previous
    // size; anything else is read as the size code of the first word.
    BOOL Parse(const BYTE* payload, DWORD length);

    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    LONG GetCodec() const { return m_codec; }
    DWORD GetWord1() const { return m_word1; }
    DWORD GetWord2() const { return m_word2; }
    // The 8 prefix bytes for a codec other than 0; empty for JPEG.
    const std::vector<BYTE>& GetHeaderCopy() const { return m_headerCopy; }

private:
    bool ParsePrefixedJfif(const BYTE* payload, DWORD length) const;
    void ParseSizeCode(DWORD word1);

    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_codec = 0;
    DWORD m_word1 = 0;
    DWORD m_word2 = 0;
    std::vector<BYTE> m_headerCopy;
};

// A frame of size bytes from the allocator with its metadata set and the
// payload copied in (when both the frame's data and the payload exist).
// Null when the allocator gives none.
IFrame* MakeFrameFromPacket(IFrameAllocator* allocator, LONG source, INT64 time, LONG codec, LONG type,
                            LONG width, LONG height, const BYTE* payload, DWORD size, LONG flags,
                            BYTE pictureFlags, LONG aux2, LONG aux1, const BYTE* extra, LONG extraSize);

// A 104-byte text frame: type 3 for flag 0, else 4; the text is cut to 99
// characters. Null for a null allocator.
IFrame* MakeTextFrame(IFrameAllocator* allocator, LONG source, INT64 time, const char* text, LONG flag,
                      LONG flags);
