#pragma once
// The decoding part of a camera's picture buffer: turns one encoded frame
// into a planar picture frame from the frame allocator. Non-video frames
// pass through; delta frames of a format other than the last key frame's are
// refused; each picture is marked with whether its data carried a valid
// watermark.
//
// A codec object that decodes into the allocator's frames (IVideoCodecFrames)
// hands out the picture in a frame of its own: that frame becomes the result
// as it is, with the codec's strides and plane layout, and the codec keeps
// only a reference to read (never to write) it. Otherwise, and for pictures
// of an odd size or to deinterlace, the picture is copied out of the codec's
// planes at once (and deinterlaced when the picture asks for it), so the
// codec may overwrite them with the next frame while this one is on screen;
// the copy is packed in the yv12 layout (Y, then Cr, then Cb in memory).
//
// The picture's size is what the codec produced, rounded up to even (4:2:0
// chroma covers pixel pairs); the size in the stream's prefix only selects
// the codec object. The codec's planes come in YV12 order (Y, Cr, Cb); the
// frame's are by colour (index 0 Y, 1 Cb, 2 Cr). This is the one place that
// swaps them, for the copied pictures and the adopted ones alike.
//
// Threads: not locked; the camera buffer calls it under its decode lock.

#include "client/media/CameraBuffer.h"
#include "client/media/Frame.h"
#include "client/media/FrameAllocator.h"
#include "client/media/VideoDecoder.h"

class CFrameDecoder final : public IFrameDecoder {
public:
    explicit CFrameDecoder(IFrameAllocator* allocator);

    // A new frame (one reference) or null.
    IFrame* DecodeFrame(IFrame* frame) override;
    // Drops the codec object; the key-frame format is kept.
    void Reset() override { m_decoder.Reset(); }
    // Whether the codec objects decode into the allocator's frames (on by
    // default; off copies every picture out of the codec's own memory).
    void SetDecodeIntoFrames(bool on);

    CVideoDecoder& GetVideoDecoder() { return m_decoder; }

private:
    IFrame* AdoptDecodedPicture(IFrameMeta* source);
    IFrame* CopyDecodedPicture(IFrameMeta* source);
    // The picture's record from the encoded frame's, at the given size.
    void DescribePicture(IFrame* out, IFrameMeta* source, LONG width, LONG height) const;

    IFrameAllocator* m_pAllocator;
    LONG m_keyWidth = 0;
    LONG m_keyHeight = 0;
    LONG m_keyCodec = 0;
    CVideoDecoder m_decoder;
};

// A frame laid out as a packed planar 4:2:0 picture of an even width and
// height (type 16, codec 0), its planes zeroed; null when the size is not
// positive and even or no frame can be had.
IFrame* AllocPlanarFrame(IFrameAllocator* allocator, LONG width, LONG height);

// A copy of a frame into one of the allocator's: a type-16 picture is
// repacked plane by plane, anything else copied byte for byte. Null for a
// null frame or when no frame can be had.
IFrame* CopyFrame(IFrameAllocator* allocator, IFrame* frame);

// Copies a plane of srcWidth x srcHeight into one of dstWidth x dstHeight;
// where the destination is larger the last column and row are repeated.
void CopyPlaneBounded(const BYTE* src, LONG srcStride, LONG srcWidth, LONG srcHeight, BYTE* dst, LONG dstStride,
                      LONG dstWidth, LONG dstHeight);
