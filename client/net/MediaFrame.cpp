#include "client/net/MediaFrame.h"

#include "client/net/MessageHeader.h"
#include "platform/base/ByteOrder.h"

int MediaFrameKind(WORD flags)
{
    if (flags & 0x1)
        return 1;
    if (flags & 0x2)
        return 2;
    if (flags & 0x4)
        return 3;
    return 1;
}

MediaFrameCheck ParseMediaFrame(const BYTE* body, LONG length, MediaFrameInfo& info)
{
    if (!body || length < kMediaFrameHeader)
        return MediaFrameCheck::NotAFrame;
    const DWORD n = static_cast<DWORD>(ReadLe32(body + 17));
    if (static_cast<ULONGLONG>(n) + kMediaFrameHeader != static_cast<ULONGLONG>(length))
        return MediaFrameCheck::NotAFrame;
    const DWORD m = static_cast<DWORD>(ReadLe32(body + 10));
    // The trailer length comes from the wire: one longer than the payload
    // would put the picture's end before its start and the metadata past
    // the body.
    if (m > n)
        return MediaFrameCheck::BadTrailer;
    info.camera = body[14];
    info.flags = static_cast<WORD>(GetLe(body + 15, 2));
    info.kind = MediaFrameKind(info.flags);
    info.picture = body + kMediaFrameHeader;
    info.pictureLength = n - m;
    info.metadata = body + kMediaFrameHeader + (n - m);
    info.metadataLength = m;
    return MediaFrameCheck::Frame;
}
