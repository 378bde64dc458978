#pragma once
// What the codec module libraries (zemx_video_*.so, zemx_sound_*.so) offer to
// the client: a codec factory per module, reached by IDllBase::GetInterface
// with the factory's id, and the codec objects the factories make. The slot
// order of every interface here is fixed: the modules are built apart from
// the client and meet it only through these vtables.
//
// Pictures come out planar 4:2:0 in YV12 order: plane 0 luma (Y) at full
// size, plane 1 Cr (V) and plane 2 Cb (U) at half width and half height. The
// frame decoder puts them into frames by colour (docs/video-path.md).
// Sound is 16-bit signed PCM, mono.

#include "framework/ComBase.h"
#include "framework/Uuid.h"
#include "platform/base/Types.h"

struct IFrame;
struct IFrameAllocator;

// {DCF55BBA-787A-4A2A-A54A-7DAA799F201F}
inline constexpr IID IID_IVideoCodecFactory = GuidLiteral("dcf55bba-787a-4a2a-a54a-7daa799f201f");
// {12C00897-F44A-4E88-816E-9EB173211E73}
inline constexpr IID IID_ISoundCodecFactory = GuidLiteral("12c00897-f44a-4e88-816e-9eb173211e73");

// The module type every codec library reports through its version interface.
inline constexpr LONG kCodecModuleType = 3;
inline constexpr DWORD kCodecModuleMinVersion = 1;

// One decoder of one stream. Slots 3, 5 and 7 take options; the client sets
// 7 (scale divisor) to 1 and 3 and 5 to 0 before every Decode. Slots 4, 6, 8,
// 9 and 10 are the module's own and unused by the client.
struct IVideoCodecObject : IUnknown {
    virtual LONG SetOption3(LONG value) = 0;         // slot 3
    virtual LONG GetOption3() = 0;                   // slot 4
    virtual LONG SetOption5(LONG value) = 0;         // slot 5
    virtual LONG GetOption5() = 0;                   // slot 6
    virtual LONG SetScaleDivisor(LONG divisor) = 0;  // slot 7
    virtual LONG GetScaleDivisor() = 0;              // slot 8
    virtual LONG GetCodecId() = 0;                   // slot 9
    virtual LONG Flush() = 0;                        // slot 10
    // Slot 11. Nonzero when a picture is ready: planes and strides then
    // describe it until the object's next call. out1..out3 are the module's
    // own (the picture's width, height and whether it was a key picture in
    // the stand-in); the client ignores them.
    virtual LONG Decode(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* out1, LONG* out2,
                        LONG* out3) = 0;

protected:
    ~IVideoCodecObject() = default;
};

// {693A36C9-6F99-4078-BB8B-A170BC31A177}
inline constexpr IID IID_IVideoCodecFrames = GuidLiteral("693a36c9-6f99-4078-bb8b-a170bc31a177");

// What a video codec object may offer beyond IVideoCodecObject, reached by
// QueryInterface on it: decoding straight into frames of the client's
// allocator, so that the picture need not be copied out of the codec's own
// memory. Slot order fixed, as above.
struct IVideoCodecFrames : IUnknown {
    // Slot 3. The allocator the object takes its picture frames from from now
    // on (its IFrameAllocatorOverwrite when offered), or null for the codec's
    // own memory. The allocator must outlive the object and every frame the
    // object took. Returns 1.
    virtual LONG SetFrameAllocator(IFrameAllocator* allocator) = 0;
    // Slot 4. As IVideoCodecObject::Decode (planes in YV12 order, valid until
    // the object's next call); in addition *frame receives, with one
    // reference, the frame whose bytes hold the three planes, or null when
    // they are in the codec's own memory (no allocator, a picture converted
    // from another sampling). Such a frame is the codec's to write only until
    // this call returns: the codec may keep a reference to read it as a
    // reference picture, never to write it again. Its metadata and plane
    // records are left reset for the caller to fill.
    virtual LONG DecodeToFrame(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* out1,
                               LONG* out2, LONG* out3, IFrame** frame) = 0;

protected:
    ~IVideoCodecFrames() = default;
};

struct IVideoCodecFactory : IUnknown {
    virtual LONG GetCodecCount() = 0;
    virtual LONG GetCodecId(LONG index) = 0;
    // A new object (one reference) or null for an id the factory does not
    // serve. extra: 0 for the camera buffers.
    virtual IVideoCodecObject* CreateDecoder(LONG codecId, LONG width, LONG height, LONG extra) = 0;

protected:
    ~IVideoCodecFactory() = default;
};

// A sound decoder or encoder. The client calls Release on both kinds and
// Decode (slot 4) on decoders; Encode (slot 5) is the encoders'.
struct ISoundCodecObject : IUnknown {
    virtual LONG GetCodecId() = 0; // slot 3
    // Slot 4. Decodes size bytes into at most capacity samples; stores the
    // count in *count. Nonzero on success.
    virtual LONG Decode(LONG parameter, const BYTE* data, LONG size, SHORT* out, LONG* count, LONG capacity) = 0;
    // Slot 5. Encodes count samples into at most capacity bytes; stores the
    // byte count in *size. Nonzero on success.
    virtual LONG Encode(const SHORT* samples, LONG count, BYTE* out, LONG* size, LONG capacity) = 0;

protected:
    ~ISoundCodecObject() = default;
};

struct ISoundCodecFactory : IUnknown {
    virtual LONG GetCodecCount() = 0;
    virtual LONG GetCodecId(LONG index) = 0;
    virtual ISoundCodecObject* CreateDecoder(LONG codecId, LONG parameter) = 0;
    virtual ISoundCodecObject* CreateEncoder(LONG codecId, LONG parameter) = 0;

protected:
    ~ISoundCodecFactory() = default;
};
