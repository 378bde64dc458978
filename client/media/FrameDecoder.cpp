#include "client/media/FrameDecoder.h"

#include "platform/media/ImagePlane.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kDeinterlaceThreshold = 5;
constexpr int kDeinterlaceField = 1;

LONG RoundUpEven(LONG value) { return value + (value & 1); }

// The plane order: the codec hands out Y, Cr, Cb (YV12); frames hold Y, Cb,
// Cr by index. The frame index of each codec plane:
constexpr int kFramePlaneOf[3] = {0, 2, 1};

bool IsVideoType(LONG type)
{
    return type == kFrameTypeKey || type == kFrameTypeDelta || type == kFrameTypeEncoded;
}

struct PlanarView {
    BYTE* planes[3];
    LONG strides[3];
};

PlanarView PlanesOf(IFrame* frame)
{
    PlanarView view{};
    BYTE* base = frame->GetData();
    for (int i = 0; i < 3; ++i) {
        view.planes[i] = base + frame->GetRaw()->GetPlane(i);
        view.strides[i] = frame->GetRaw()->GetStride(i);
    }
    return view;
}

// Repeats the last written row into the rows below it.
void RepeatLastRow(BYTE* plane, LONG stride, LONG width, LONG fromRow, LONG height)
{
    if (fromRow <= 0)
        return;
    for (LONG y = fromRow; y < height; ++y)
        std::memcpy(plane + static_cast<ptrdiff_t>(y) * stride, plane + static_cast<ptrdiff_t>(fromRow - 1) * stride,
                    static_cast<size_t>(width));
}

} // namespace

void CopyPlaneBounded(const BYTE* src, LONG srcStride, LONG srcWidth, LONG srcHeight, BYTE* dst, LONG dstStride,
                      LONG dstWidth, LONG dstHeight)
{
    const LONG w = std::min(srcWidth, dstWidth);
    const LONG h = std::min(srcHeight, dstHeight);
    if (w <= 0 || h <= 0)
        return;
    for (LONG y = 0; y < h; ++y) {
        const BYTE* s = src + static_cast<ptrdiff_t>(y) * srcStride;
        BYTE* d = dst + static_cast<ptrdiff_t>(y) * dstStride;
        std::memcpy(d, s, static_cast<size_t>(w));
        std::fill(d + w, d + dstWidth, s[w - 1]);
    }
    RepeatLastRow(dst, dstStride, dstWidth, h, dstHeight);
}

namespace {

// overwrite: the caller writes every byte of the three planes, so the
// allocator need not clear them first.
IFrame* NewPlanarFrame(IFrameAllocator* allocator, LONG width, LONG height, bool overwrite)
{
    if (!allocator || width <= 0 || height <= 0 || (width & 1) || (height & 1))
        return nullptr;
    const DWORD luma = static_cast<DWORD>(width) * static_cast<DWORD>(height);
    const DWORD chroma = luma / 4;
    const DWORD size = luma + 2 * chroma;
    IFrame* frame = overwrite ? AllocFrameForOverwrite(allocator, size) : allocator->Alloc(size);
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->GetMeta();
    meta->SetWidth(width);
    meta->SetHeight(height);
    meta->SetFormat(0, kFrameTypePicture);
    // yv12 layout: Cr follows the luma plane, Cb comes last.
    IFrameRaw* raw = frame->GetRaw();
    raw->SetPlane(0, 0);
    raw->SetPlane(2, static_cast<LONG>(luma));
    raw->SetPlane(1, static_cast<LONG>(luma + chroma));
    raw->SetStride(0, width);
    raw->SetStride(1, width / 2);
    raw->SetStride(2, width / 2);
    return frame;
}

} // namespace

IFrame* AllocPlanarFrame(IFrameAllocator* allocator, LONG width, LONG height)
{
    return NewPlanarFrame(allocator, width, height, false);
}

IFrame* CopyFrame(IFrameAllocator* allocator, IFrame* frame)
{
    if (!allocator || !frame)
        return nullptr;
    IFrameMeta* meta = frame->GetMeta();
    if (meta->GetType() == kFrameTypePicture) {
        const LONG w = meta->GetWidth();
        const LONG h = meta->GetHeight();
        // Every byte of the three planes is copied below.
        IFrame* out = NewPlanarFrame(allocator, w, h, true);
        if (!out)
            return nullptr;
        out->GetMeta()->CopyFrom(meta);
        const PlanarView src = PlanesOf(frame);
        const PlanarView dst = PlanesOf(out);
        CopyPlaneBounded(src.planes[0], src.strides[0], w, h, dst.planes[0], dst.strides[0], w, h);
        for (int i = 1; i < 3; ++i)
            CopyPlaneBounded(src.planes[i], src.strides[i], w / 2, h / 2, dst.planes[i], dst.strides[i], w / 2, h / 2);
        return out;
    }
    IFrame* out = AllocFrameForOverwrite(allocator, frame->GetSize());
    if (!out)
        return nullptr;
    out->GetMeta()->CopyFrom(meta);
    if (frame->GetSize() > 0)
        std::memcpy(out->GetData(), frame->GetData(), frame->GetSize());
    return out;
}

CFrameDecoder::CFrameDecoder(IFrameAllocator* allocator) : m_pAllocator(allocator)
{
    m_decoder.SetFrameAllocator(allocator);
}

void CFrameDecoder::SetDecodeIntoFrames(bool on)
{
    m_decoder.SetFrameAllocator(on ? m_pAllocator : nullptr);
}

IFrame* CFrameDecoder::DecodeFrame(IFrame* frame)
{
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->GetMeta();
    const LONG type = meta->GetType();
    if (!IsVideoType(type)) {
        frame->AddRef();
        return frame;
    }
    const LONG width = meta->GetWidth();
    const LONG height = meta->GetHeight();
    const LONG codec = meta->GetCodec();
    if (type == kFrameTypeKey) {
        m_keyWidth = width;
        m_keyHeight = height;
        m_keyCodec = codec;
    } else if (width != m_keyWidth || height != m_keyHeight || codec != m_keyCodec) {
        // A delta frame decoded against another format's reference would
        // show garbage: wait for a key frame of the new format.
        return nullptr;
    }
    if (!m_decoder.Decode(codec, width, height, frame->GetData(), static_cast<LONG>(frame->GetSize())))
        return nullptr;
    if (IFrame* adopted = AdoptDecodedPicture(meta))
        return adopted;
    return CopyDecodedPicture(meta);
}

void CFrameDecoder::DescribePicture(IFrame* out, IFrameMeta* source, LONG width, LONG height) const
{
    IFrameMeta* meta = out->GetMeta();
    meta->CopyFrom(source);
    meta->SetWidth(width);
    meta->SetHeight(height);
    meta->SetFormat(0, kFrameTypePicture);
    BYTE flags = source->GetPictureFlags();
    flags = m_decoder.GetWatermark() ? BYTE(flags | kPictureFlagWatermarkOk) : BYTE(flags & ~kPictureFlagWatermarkOk);
    // The deinterlacing is done by the copy.
    meta->SetPictureFlags(BYTE(flags & ~kPictureFlagDeinterlace));
}

// A picture the codec decoded into a frame of ours becomes the result as it
// is, with the codec's strides: nothing is copied. Pictures of an odd size
// (padded to even) and those to deinterlace are copied instead, and so is a
// frame the codec put out before (it already is a picture with its own
// record, perhaps on screen).
IFrame* CFrameDecoder::AdoptDecodedPicture(IFrameMeta* source)
{
    IFrame* picture = m_decoder.GetPictureFrame();
    const LONG width = m_decoder.GetPictureWidth();
    const LONG height = m_decoder.GetPictureHeight();
    if (!picture || width <= 0 || height <= 0 || (width & 1) || (height & 1) ||
        (source->GetPictureFlags() & kPictureFlagDeinterlace) || picture->GetMeta()->GetType() != 0)
        return nullptr;
    // The planes must lie inside the frame's bytes.
    const BYTE* base = picture->GetData();
    const std::size_t size = picture->GetSize();
    LONG offsets[3] = {};
    for (int i = 0; i < 3; ++i) {
        const BYTE* plane = m_decoder.GetPlane(i);
        const LONG stride = m_decoder.GetStride(i);
        const LONG cols = i == 0 ? width : width / 2;
        const LONG rows = i == 0 ? height : height / 2;
        if (!base || !plane || plane < base || stride < cols)
            return nullptr;
        const std::size_t offset = static_cast<std::size_t>(plane - base);
        if (offset > size || (size - offset) / static_cast<std::size_t>(stride) < static_cast<std::size_t>(rows - 1) ||
            size - offset - static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(stride) <
                static_cast<std::size_t>(cols))
            return nullptr;
        offsets[i] = static_cast<LONG>(offset);
    }
    DescribePicture(picture, source, width, height);
    IFrameRaw* raw = picture->GetRaw();
    for (int i = 0; i < 3; ++i) {
        raw->SetPlane(kFramePlaneOf[i], offsets[i]);
        raw->SetStride(kFramePlaneOf[i], m_decoder.GetStride(i));
    }
    picture->AddRef();
    return picture;
}

// The codec's planes stay valid only until its next call: they are copied
// into a frame of our own now, at the size the codec produced.
IFrame* CFrameDecoder::CopyDecodedPicture(IFrameMeta* source)
{
    const LONG srcWidth = m_decoder.GetPictureWidth();
    const LONG srcHeight = m_decoder.GetPictureHeight();
    if (srcWidth <= 0 || srcHeight <= 0)
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        if (!m_decoder.GetPlane(i))
            return nullptr;
    }
    const LONG width = RoundUpEven(srcWidth);
    const LONG height = RoundUpEven(srcHeight);
    // Every byte of the planes is written below, padding included.
    IFrame* out = NewPlanarFrame(m_pAllocator, width, height, true);
    if (!out)
        return nullptr;
    const bool deinterlace = (source->GetPictureFlags() & kPictureFlagDeinterlace) != 0;
    DescribePicture(out, source, width, height);

    const PlanarView dst = PlanesOf(out);
    if (deinterlace && srcHeight >= 3) {
        // The deinterlacer leaves the first and last rows alone: they stay
        // black, as in a cleared frame.
        std::memset(dst.planes[0], 0, static_cast<size_t>(srcWidth));
        std::memset(dst.planes[0] + static_cast<ptrdiff_t>(srcHeight - 1) * dst.strides[0], 0,
                    static_cast<size_t>(srcWidth));
        imagekit::DeinterlaceMedianThreshold8(m_decoder.GetPlane(0), m_decoder.GetStride(0), dst.planes[0],
                                              dst.strides[0], srcWidth, srcHeight, kDeinterlaceThreshold,
                                              kDeinterlaceField, false);
        // The padding column and row of an odd size repeat the picture's edge.
        for (LONG y = 0; y < srcHeight && width != srcWidth; ++y) {
            BYTE* row = dst.planes[0] + static_cast<ptrdiff_t>(y) * dst.strides[0];
            row[srcWidth] = row[srcWidth - 1];
        }
        RepeatLastRow(dst.planes[0], dst.strides[0], width, srcHeight, height);
    } else {
        CopyPlaneBounded(m_decoder.GetPlane(0), m_decoder.GetStride(0), srcWidth, srcHeight, dst.planes[0],
                         dst.strides[0], width, height);
    }
    const LONG chromaWidth = (srcWidth + 1) / 2;
    const LONG chromaHeight = (srcHeight + 1) / 2;
    for (int i = 1; i < 3; ++i) {
        const int to = kFramePlaneOf[i];
        CopyPlaneBounded(m_decoder.GetPlane(i), m_decoder.GetStride(i), chromaWidth, chromaHeight, dst.planes[to],
                         dst.strides[to], width / 2, height / 2);
    }
    return out;
}
