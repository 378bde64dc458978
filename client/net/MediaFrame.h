#pragma once
// The media frame header (message 14), the same on the video connection and
// on the per-camera stream connections:
//   0  10 bytes not read
//  10  u32 trailer length m: the last m bytes of the payload are metadata
//  14  u8 camera index
//  15  u16 flags: bits 0..2 the frame kind, bit 4 a picture is carried,
//      bit 6 passed on with the frame
//  17  u32 payload length n
//  21  n bytes of payload: n - m bytes of picture, then m bytes of metadata

#include "platform/base/Types.h"

inline constexpr LONG kMediaFrameHeader = 21;

struct MediaFrameInfo {
    int camera = 0;
    WORD flags = 0;
    int kind = 1;                   // 1, 2 or 3
    const BYTE* picture = nullptr;  // inside the message body
    DWORD pictureLength = 0;
    const BYTE* metadata = nullptr; // inside the message body
    DWORD metadataLength = 0;

    bool HasPicture() const { return (flags & 0x10) != 0; }
};

enum class MediaFrameCheck {
    Frame,      // a frame; info is filled
    NotAFrame,  // the body's length is not 21 + n: not a media frame at all, ignored
    BadTrailer, // the metadata is longer than the payload: dropped and counted
};

MediaFrameCheck ParseMediaFrame(const BYTE* body, LONG length, MediaFrameInfo& info);
int MediaFrameKind(WORD flags);
