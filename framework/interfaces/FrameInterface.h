#pragma once
// The frame interfaces: what the client hands the outside codec and module
// libraries (the frame allocator's frames, the archive's recorded frames),
// and the frame types and flags both sides read. The interface ids and the
// slot order of IFrame, IFrameRaw and IFrameMeta are fixed: modules built
// against them are loaded as they are.
//
// The client's implementations are in client/media/Frame.h.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "platform/base/Types.h"

struct IFrameRaw;
struct IFrameMeta;

struct IFrame : IUnknown {
    // Start of the frame's bytes; never null for a frame from the allocator.
    virtual BYTE* GetData() = 0;
    // Bytes in use.
    virtual DWORD GetSize() = 0;
    // Bytes the block can hold (the size class of a pooled frame).
    virtual DWORD GetCapacity() = 0;
    // The frame's planes and metadata; no reference is added (they live as
    // long as the frame).
    virtual IFrameRaw* GetRaw() = 0;
    virtual IFrameMeta* GetMeta() = 0;

protected:
    virtual ~IFrame() = default;
};

// Three planes as byte offsets from the owning frame's data, and their
// strides. Indexes above 2 are ignored by the setters and read as 0.
struct IFrameRaw : IUnknown {
    virtual void SetPlane(int index, LONG offset) = 0;
    virtual LONG GetPlane(int index) = 0;
    virtual void SetStride(int index, LONG stride) = 0;
    virtual LONG GetStride(int index) = 0;
    // 1, or 0 for a null source.
    virtual BOOL CopyFrom(IFrameRaw* source) = 0;

protected:
    virtual ~IFrameRaw() = default;
};

struct IFrameMeta : IUnknown {
    virtual void SetWidth(LONG width) = 0;
    virtual void SetHeight(LONG height) = 0;
    virtual void SetSource(LONG source) = 0;
    virtual void SetTime(INT64 time) = 0;
    // The codec is stored as 0 for the text and picture types (3, 4, 16, 49, 65).
    virtual void SetFormat(LONG codec, LONG type) = 0;
    virtual void SetFlags(LONG flags) = 0;
    virtual void SetPictureFlags(BYTE flags) = 0;
    virtual void SetAux1(LONG value) = 0;
    virtual void SetAux2(LONG value) = 0;
    // Copies size bytes; a null pointer only sets the size. False when the
    // bytes could not be stored (the extra data is then empty).
    virtual BOOL SetExtra(const void* data, LONG size) = 0;
    virtual BYTE* GetExtraData() = 0;
    virtual LONG GetExtraSize() = 0;
    virtual INT64 GetTime() = 0;
    virtual LONG GetSource() = 0;
    virtual LONG GetCodec() = 0;
    virtual LONG GetType() = 0;
    virtual LONG GetWidth() = 0;
    virtual LONG GetHeight() = 0;
    virtual LONG GetFlags() = 0;
    virtual BYTE GetPictureFlags() = 0;
    virtual LONG GetAux1() = 0;
    virtual LONG GetAux2() = 0;
    // Every field through the source's getters and this record's setters,
    // extra data included. 1, or 0 for a null source.
    virtual BOOL CopyFrom(IFrameMeta* source) = 0;

protected:
    virtual ~IFrameMeta() = default;
};

// Frame types.
inline constexpr LONG kFrameTypeKey = 1;      // independent encoded picture
inline constexpr LONG kFrameTypeDelta = 2;    // needs the pictures before it
inline constexpr LONG kFrameTypeText = 3;     // 104-byte text record
inline constexpr LONG kFrameTypeTextFlag = 4; // the same with its flag set
inline constexpr LONG kFrameTypeEncoded = 5;  // decoded like 1 and 2
inline constexpr LONG kFrameTypePicture = 16; // planar 4:2:0 in the frame's own block

// Picture flags.
inline constexpr BYTE kPictureFlagDeinterlace = 0x80;
inline constexpr BYTE kPictureFlagWatermarkOk = 0x20;

// Text frames: a 32-bit flag and a zero-terminated text of at most 99 characters.
inline constexpr DWORD kTextFrameSize = 104;
inline constexpr int kTextFrameChars = 100;
