#pragma once
// The per-camera video decoder: one codec object from the video codec
// registry, kept while the stream keeps its codec and picture size and
// re-created when either changes. Also checks each H.264 picture for the
// installation's watermark.
//
// Given a frame allocator, it hands it to every codec object that can decode
// into frames (IVideoCodecFrames) and decodes through that; a picture that
// came out in a frame is then also offered as that frame (GetPictureFrame).
//
// Threads: not locked; the camera buffer that owns it calls it under its
// decode lock.

#include "framework/interfaces/CodecModule.h"

#include <array>
#include <cstddef>

// Base of the decoders that own a codec object.
class CVideoCodec {
public:
    virtual ~CVideoCodec() = default;
};

class CVideoDecoder : public CVideoCodec {
public:
    CVideoDecoder() = default;
    ~CVideoDecoder() override;
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // The codec's result (nonzero: GetPlane/GetStride describe a picture until
    // the next call), or 0 when no codec object can be had.
    LONG Decode(LONG codecId, LONG width, LONG height, const BYTE* data, LONG size);
    // Drops the codec object; the next Decode makes a new one.
    void Reset();
    // The allocator the codec objects decode into from the next Decode on,
    // or null for the codecs' own memory. It must outlive this decoder.
    void SetFrameAllocator(IFrameAllocator* allocator);

    // 1 when the last decoded data carried a valid watermark.
    LONG GetWatermark() const { return m_watermark; }
    // The size of the picture the codec produced (its first two outputs of
    // Decode); the stream header's size can lie, this one bounds the planes.
    LONG GetPictureWidth() const { return m_pictureWidth; }
    LONG GetPictureHeight() const { return m_pictureHeight; }
    BYTE* GetPlane(int index) const { return m_planes[static_cast<size_t>(index)]; }
    LONG GetStride(int index) const { return m_strides[static_cast<size_t>(index)]; }
    IVideoCodecObject* GetCodecObject() const { return m_codec; }
    // The frame whose bytes hold the planes of the last picture (no
    // reference added; held until the next call), or null when the planes
    // are in the codec's own memory.
    IFrame* GetPictureFrame() const { return m_pictureFrame; }

private:
    void ClearPlanes();
    void ReleaseCodec();

    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_codecId = -1;
    LONG m_extra = 0;
    IVideoCodecObject* m_codec = nullptr; // one reference
    IVideoCodecFrames* m_codecFrames = nullptr; // the codec's, one reference; null when not offered or no allocator
    IFrameAllocator* m_pAllocator = nullptr;
    IFrame* m_pictureFrame = nullptr; // one reference
    LONG m_option3 = 0;
    LONG m_option5 = 0;
    LONG m_scaleDivisor = 1;
    LONG m_watermark = 1;
    std::array<BYTE*, 3> m_planes{};
    std::array<LONG, 3> m_strides{};
    LONG m_pictureWidth = 0;
    LONG m_pictureHeight = 0;
};

// The watermark: a user-data-unregistered SEI message (00 00 01 06 05 14)
// whose 20-byte payload is the 16-byte identifier and the CRC-32 of the key
// followed by every byte before the message. 1 for a valid mark in data of
// codec 1, 2 or 5; 0 otherwise.
LONG CheckVideoWatermark(LONG codecId, const BYTE* data, size_t size);

inline constexpr size_t kWatermarkIdSize = 16;
inline constexpr size_t kWatermarkKeySize = 8;
// The identifier the installation's encoders write.
extern const BYTE kWatermarkId[kWatermarkIdSize];
// The key: "video.watermark_key" of section ZURE in zure.ini (16 hex digits),
// the installation's built-in value when absent or malformed. Read once by
// the application at start, before the video threads run.
void LoadVideoWatermarkKey();
void SetVideoWatermarkKey(const BYTE key[kWatermarkKeySize]);
void GetVideoWatermarkKey(BYTE key[kWatermarkKeySize]);
