// The video codec library: decoders over FFmpeg's libavcodec, one picture per
// packet, handed out as planar 4:2:0 in YV12 order (Y, then Cr, then Cb). Codec ids: 0 JPEG,
// 1, 2 and 5 H.264, 3 MPEG-4 part 2, 4 M-JPEG.
//
// Given the client's frame allocator (IVideoCodecFrames), a codec object has
// libavcodec decode 4:2:0 pictures straight into the allocator's frames: its
// picture buffer callback hands out a frame's block, laid out with the
// strides, alignment and padding libavcodec asks for, and the frame goes back
// to its pool when both libavcodec and the client have let go of it.
//
// A codec object belongs to one stream and is called from one thread at a
// time (the client holds its camera buffer's decode lock); libavcodec runs
// without threads of its own, so its callbacks come on that thread too.

#include "framework/interfaces/FrameAllocatorInterface.h"
#include "modules/common/CodecModuleBase.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr LONG kCodecIds[] = {0, 1, 2, 3, 4, 5};

AVCodecID AvCodecFor(LONG codecId)
{
    switch (codecId) {
    case 0:
    case 4:
        return AV_CODEC_ID_MJPEG;
    case 1:
    case 2:
    case 5:
        return AV_CODEC_ID_H264;
    case 3:
        return AV_CODEC_ID_MPEG4;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Where the coded picture starts: the servers put a size-code prefix (or a
// length prefix before a JFIF picture) in front of it.
const BYTE* FindPictureStart(AVCodecID codec, const BYTE* data, const BYTE* end)
{
    if (codec == AV_CODEC_ID_MJPEG) {
        static constexpr BYTE soi[] = {0xFF, 0xD8, 0xFF};
        return std::search(data, end, std::begin(soi), std::end(soi));
    }
    static constexpr BYTE startCode[] = {0x00, 0x00, 0x01};
    const BYTE* p = std::search(data, end, std::begin(startCode), std::end(startCode));
    // Keep a four-byte start code whole.
    if (p != end && p > data && p[-1] == 0)
        --p;
    return p;
}

bool IsPlanar420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// Frames' blocks are aligned to 64 bytes: planes start on such a boundary,
// which covers the alignment libavcodec's vector code needs (at most 64).
constexpr size_t kBlockAlign = 64;

size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

// Where the three planes of a 4:2:0 picture lie in one block, as libavcodec
// asks for a picture of width x height (its coded size): the size rounded up
// by avcodec_align_dimensions2 (whole macroblocks, the extra rows some motion
// compensation reads, room for edge emulation), strides that are multiples
// of the alignment it names for each plane (all widened together, so that
// luma's stays twice chroma's), and behind each plane the bytes its vector
// code may read past the end. The block's last 64 bytes hold its stamp.
struct PictureLayout {
    int width = 0;
    int height = 0;
    int stride[3] = {};
    int rows[3] = {};
    size_t offset[3] = {};
    size_t stampOffset = 0;
    size_t size = 0;
};

bool LayoutPicture(AVCodecContext* ctx, AVPixelFormat format, int width, int height, PictureLayout& out)
{
    int w = width;
    int h = height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(ctx, &w, &h, align);
    for (int i = 0; i < 3; ++i)
        if (align[i] <= 0 || static_cast<size_t>(align[i]) > kBlockAlign || kBlockAlign % static_cast<size_t>(align[i]))
            return false;
    int linesize[4] = {};
    for (;;) {
        if (w <= 0 || av_image_fill_linesizes(linesize, format, w) < 0)
            return false;
        bool aligned = true;
        for (int i = 0; i < 3; ++i)
            aligned = aligned && linesize[i] % align[i] == 0;
        if (aligned)
            break;
        w += w & -w; // the next width with one more low zero bit
    }
    out.width = width;
    out.height = height;
    const int chromaRows = (h + 1) / 2;
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        out.stride[i] = linesize[i];
        out.rows[i] = i == 0 ? h : chromaRows;
        out.offset[i] = at;
        const size_t bytes = static_cast<size_t>(linesize[i]) * static_cast<size_t>(out.rows[i]);
        at = RoundUp(at + bytes + 16 + static_cast<size_t>(align[i]) - 1, kBlockAlign);
    }
    out.stampOffset = at;
    out.size = at + kBlockAlign;
    return out.size <= static_cast<size_t>(INT_MAX);
}

// A block's stamp: the layout it was last cleared for. Every byte of a block
// but the picture (width x height of luma, half of each of chroma, rounded
// up) and the stamp is zero once ClearAround ran, and stays so while the
// decoders write pictures of whole macroblocks into it: they write inside
// the picture and only read around it. A block that comes back from the pool
// with the stamp of the layout asked for therefore needs no clearing, which
// spares reading a cache line of every row (the stride tails) from memory for
// each picture. Any other use of the block in between clears the stamp (a
// plain frame, or the clearing past a smaller size) or writes over it.
struct LayoutStamp {
    BYTE magic[16];
    std::int32_t width, height;
    std::int32_t stride[3];
    std::int32_t rows[3];
    std::uint64_t size;
};
static_assert(sizeof(LayoutStamp) <= kBlockAlign);

constexpr BYTE kStampMagic[16] = {0x5A, 0x45, 0x4D, 0x58, 0x9E, 0x31, 0xC7, 0x0B,
                                  0x64, 0xF2, 0x1D, 0xA8, 0x53, 0x7C, 0xE0, 0x2F};

LayoutStamp StampOf(const PictureLayout& layout)
{
    LayoutStamp stamp{};
    std::memcpy(stamp.magic, kStampMagic, sizeof stamp.magic);
    stamp.width = layout.width;
    stamp.height = layout.height;
    for (int i = 0; i < 3; ++i) {
        stamp.stride[i] = layout.stride[i];
        stamp.rows[i] = layout.rows[i];
    }
    stamp.size = layout.size;
    return stamp;
}

// Whether decoders write no byte around a picture of this coded size: true
// for whole macroblocks (H.264 and MPEG-4 always; a JPEG of another size
// writes whole blocks past its edge).
bool WritesOnlyThePicture(const PictureLayout& layout) { return layout.width % 16 == 0 && layout.height % 16 == 0; }

// Clears every byte of the block but the picture, which libavcodec writes
// for each picture it puts out: stride tails, rows below, padding. A
// recycled block may hold another stream's picture; none of it stays behind
// in what libavcodec leaves alone. Then stamps the block when the clearing
// will hold.
void ClearAround(BYTE* block, const PictureLayout& layout)
{
    const LayoutStamp stamp = StampOf(layout);
    BYTE* stampAt = block + layout.stampOffset;
    const bool lasting = WritesOnlyThePicture(layout);
    if (lasting && std::memcmp(stampAt, &stamp, sizeof stamp) == 0)
        return;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t cols = static_cast<size_t>(i == 0 ? layout.width : (layout.width + 1) / 2);
        const int rows = std::min(i == 0 ? layout.height : (layout.height + 1) / 2, layout.rows[i]);
        const size_t stride = static_cast<size_t>(layout.stride[i]);
        BYTE* plane = block + layout.offset[i];
        std::memset(block + from, 0, layout.offset[i] - from);
        if (cols < stride)
            for (int y = 0; y < rows; ++y)
                std::memset(plane + static_cast<size_t>(y) * stride + cols, 0, stride - cols);
        from = layout.offset[i] + static_cast<size_t>(rows) * stride;
    }
    std::memset(block + from, 0, layout.size - from);
    if (lasting)
        std::memcpy(stampAt, &stamp, sizeof stamp);
}

class CFfmpegVideoDecoder final : public zemx::TRefCounted<IVideoCodecObject> {
public:
    static CFfmpegVideoDecoder* Create(LONG codecId)
    {
        const AVCodecID id = AvCodecFor(codecId);
        const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (!codec)
            return nullptr;
        auto* self = new CFfmpegVideoDecoder(codecId, id);
        if (!self->Open(codec)) {
            self->Release();
            return nullptr;
        }
        return self;
    }

    LONG SetOption3(LONG value) override { return std::exchange(m_option3, value); }
    LONG GetOption3() override { return m_option3; }
    LONG SetOption5(LONG value) override { return std::exchange(m_option5, value); }
    LONG GetOption5() override { return m_option5; }
    LONG SetScaleDivisor(LONG divisor) override { return std::exchange(m_scaleDivisor, divisor); }
    LONG GetScaleDivisor() override { return m_scaleDivisor; }
    LONG GetCodecId() override { return m_codecId; }
    LONG Flush() override
    {
        avcodec_flush_buffers(m_ctx);
        return 1;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown) {
            *out = static_cast<IVideoCodecObject*>(this);
        } else if (iid == IID_IVideoCodecFrames) {
            *out = &m_frames;
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    LONG Decode(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* width, LONG* height,
                LONG* key) override
    {
        if (!data || size <= 0 || !planes || !strides)
            return 0;
        const BYTE* end = data + size;
        const BYTE* start = FindPictureStart(m_avCodec, data, end);
        if (start == end)
            return 0;
        if (!SendPacket(start, static_cast<size_t>(end - start)))
            return 0;
        av_frame_unref(m_frame);
        if (avcodec_receive_frame(m_ctx, m_frame) < 0)
            return 0;
        if (!Present(planes, strides))
            return 0;
        if (width)
            *width = m_frame->width;
        if (height)
            *height = m_frame->height;
        if (key)
            *key = m_frame->key_frame ? 1 : 0;
        return 1;
    }

private:
    // IVideoCodecFrames, a member of its own that counts on the object.
    class CFrames final : public IVideoCodecFrames {
    public:
        explicit CFrames(CFfmpegVideoDecoder* owner) : m_pOwner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** out) override { return m_pOwner->QueryInterface(iid, out); }
        ULONG AddRef() override { return m_pOwner->AddRef(); }
        ULONG Release() override { return m_pOwner->Release(); }
        LONG SetFrameAllocator(IFrameAllocator* allocator) override { return m_pOwner->SetFrameAllocator(allocator); }
        LONG DecodeToFrame(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* width, LONG* height,
                           LONG* key, IFrame** frame) override
        {
            return m_pOwner->DecodeToFrame(data, size, planes, strides, width, height, key, frame);
        }

    private:
        CFfmpegVideoDecoder* m_pOwner;
    };

    // A frame lent to libavcodec as a picture buffer: the opaque pointer of
    // its AVBuffer. Free while frame is null. Slots are kept for the object's
    // life (libavcodec lets go of every buffer when its context is freed), so
    // a stream's pictures take no memory of their own once it runs.
    struct PictureSlot {
        IFrame* frame = nullptr; // one reference, for libavcodec's buffer
    };

    CFfmpegVideoDecoder(LONG codecId, AVCodecID avCodec) : m_codecId(codecId), m_avCodec(avCodec) {}
    ~CFfmpegVideoDecoder() override
    {
        sws_freeContext(m_sws);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        av_buffer_unref(&m_input);
        // Gives back every picture buffer libavcodec still holds.
        avcodec_free_context(&m_ctx);
        SetFrameAllocator(nullptr);
    }

    LONG SetFrameAllocator(IFrameAllocator* allocator)
    {
        if (m_overwrite) {
            m_overwrite->Release();
            m_overwrite = nullptr;
        }
        if (m_allocator)
            m_allocator->Release();
        m_allocator = allocator;
        if (m_allocator) {
            m_allocator->AddRef();
            void* overwrite = nullptr;
            if (SUCCEEDED(m_allocator->QueryInterface(IID_IFrameAllocatorOverwrite, &overwrite)))
                m_overwrite = static_cast<IFrameAllocatorOverwrite*>(overwrite);
        }
        return 1;
    }

    LONG DecodeToFrame(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* width, LONG* height,
                       LONG* key, IFrame** frame)
    {
        if (frame)
            *frame = nullptr;
        if (!Decode(data, size, planes, strides, width, height, key))
            return 0;
        // The planes handed out are libavcodec's own when the picture is
        // 4:2:0 (Present), and then in one of our frames when its buffer is.
        if (frame && IsPlanar420(m_frame->format) && m_frame->buf[0] && !m_frame->buf[1]) {
            if (PictureSlot* slot = SlotOf(m_frame->buf[0]); slot && slot->frame) {
                slot->frame->AddRef();
                *frame = slot->frame;
            }
        }
        return 1;
    }

    PictureSlot* SlotOf(const AVBufferRef* buffer)
    {
        void* opaque = av_buffer_get_opaque(buffer);
        for (const std::unique_ptr<PictureSlot>& slot : m_slots)
            if (slot.get() == opaque)
                return slot.get();
        return nullptr;
    }

    PictureSlot* FreeSlot()
    {
        for (const std::unique_ptr<PictureSlot>& slot : m_slots)
            if (!slot->frame)
                return slot.get();
        m_slots.push_back(std::make_unique<PictureSlot>());
        return m_slots.back().get();
    }

    static void ReleasePicture(void* opaque, uint8_t*)
    {
        auto* slot = static_cast<PictureSlot*>(opaque);
        IFrame* frame = std::exchange(slot->frame, nullptr);
        if (frame)
            frame->Release();
    }

    // libavcodec's picture buffer callback: a frame of the allocator for a
    // 4:2:0 picture of a codec that decodes into buffers it is given, else
    // libavcodec's own buffer.
    static int GetPictureBuffer(AVCodecContext* ctx, AVFrame* picture, int flags)
    {
        auto* self = static_cast<CFfmpegVideoDecoder*>(ctx->opaque);
        if (self && self->m_allocator && (ctx->codec->capabilities & AV_CODEC_CAP_DR1) &&
            IsPlanar420(picture->format) && self->LendFrame(ctx, picture))
            return 0;
        return avcodec_default_get_buffer2(ctx, picture, flags);
    }

    bool LendFrame(AVCodecContext* ctx, AVFrame* picture)
    {
        PictureLayout layout;
        if (picture->width <= 0 || picture->height <= 0 ||
            !LayoutPicture(ctx, static_cast<AVPixelFormat>(picture->format), picture->width, picture->height, layout))
            return false;
        const DWORD bytes = static_cast<DWORD>(layout.size);
        // Taken for overwrite: libavcodec writes the planes, ClearAround the
        // rest, so nothing needs clearing first.
        IFrame* frame = m_overwrite ? m_overwrite->AllocForOverwrite(bytes) : m_allocator->Alloc(bytes);
        if (!frame)
            return false;
        BYTE* block = frame->GetData();
        if (!block || frame->GetSize() < bytes || reinterpret_cast<std::uintptr_t>(block) % kBlockAlign != 0) {
            frame->Release();
            return false;
        }
        if (m_overwrite)
            ClearAround(block, layout);
        PictureSlot* slot = FreeSlot();
        // Read-only to libavcodec: the client may show the picture while
        // libavcodec holds the only buffer reference, so libavcodec must
        // never take the buffer for writable and reuse it in place.
        AVBufferRef* buffer = av_buffer_create(block, static_cast<size_t>(bytes), &ReleasePicture, slot,
                                               AV_BUFFER_FLAG_READONLY);
        if (!buffer) {
            frame->Release();
            return false;
        }
        slot->frame = frame;
        picture->buf[0] = buffer;
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
            picture->data[i] = i < 3 ? block + layout.offset[i] : nullptr;
            picture->linesize[i] = i < 3 ? layout.stride[i] : 0;
        }
        picture->extended_data = picture->data;
        return true;
    }

    bool Open(const AVCodec* codec)
    {
        m_ctx = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_ctx || !m_frame || !m_packet)
            return false;
        // One picture out for every picture in: no reordering delay, no
        // frame threads (each would hold a picture back).
        m_ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        m_ctx->thread_count = 1;
        // Picture buffers from the client's frames once it gives an allocator.
        m_ctx->opaque = this;
        m_ctx->get_buffer2 = &GetPictureBuffer;
        return avcodec_open2(m_ctx, codec, nullptr) == 0;
    }

    bool SendPacket(const BYTE* data, size_t size)
    {
        // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the
        // end of a packet, so the data is copied into a buffer of our own
        // with zeroed padding. The buffer is reference-counted and kept from
        // packet to packet: libavcodec then takes a reference to it instead
        // of allocating a buffer and copying the packet again.
        const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
        if (size > static_cast<size_t>(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
            return false;
        if (!m_input || m_input->size < static_cast<int>(needed) || !av_buffer_is_writable(m_input)) {
            // Grown with room, so that a slightly larger key frame does not
            // allocate again; a buffer libavcodec still holds is left to it.
            av_buffer_unref(&m_input);
            const size_t room = std::min(needed + needed / 2, static_cast<size_t>(INT_MAX));
            m_input = av_buffer_alloc(room);
            if (!m_input)
                return false;
        }
        std::memcpy(m_input->data, data, size);
        std::memset(m_input->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        // The packet only lends our reference: it is taken back below, never
        // released with the packet.
        m_packet->buf = m_input;
        m_packet->data = m_input->data;
        m_packet->size = static_cast<int>(size);
        const int sent = avcodec_send_packet(m_ctx, m_packet);
        m_packet->buf = nullptr;
        m_packet->data = nullptr;
        m_packet->size = 0;
        return sent == 0;
    }

    // Hands out the picture's planes, converted to 4:2:0 when the codec
    // produced another sampling (JPEGs are often 4:2:2 or 4:4:4).
    bool Present(BYTE* planes[3], LONG strides[3])
    {
        const int w = m_frame->width;
        const int h = m_frame->height;
        if (w <= 0 || h <= 0)
            return false;
        if (IsPlanar420(m_frame->format))
            return HandOut(m_frame->data, m_frame->linesize, planes, strides);
        const bool fullRange = m_frame->color_range == AVCOL_RANGE_JPEG || m_frame->format == AV_PIX_FMT_YUVJ422P ||
                               m_frame->format == AV_PIX_FMT_YUVJ444P || m_frame->format == AV_PIX_FMT_YUVJ440P;
        const AVPixelFormat target = fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        m_sws = sws_getCachedContext(m_sws, w, h, static_cast<AVPixelFormat>(m_frame->format), w, h, target,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_sws)
            return false;
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        std::array<int, 3> pitch = {(w + 31) & ~31, (cw + 31) & ~31, (cw + 31) & ~31};
        m_converted.resize(static_cast<size_t>(pitch[0]) * h + 2 * static_cast<size_t>(pitch[1]) * ch);
        BYTE* dst[4] = {m_converted.data(), m_converted.data() + static_cast<size_t>(pitch[0]) * h,
                        m_converted.data() + static_cast<size_t>(pitch[0]) * h + static_cast<size_t>(pitch[1]) * ch,
                        nullptr};
        int dstStride[4] = {pitch[0], pitch[1], pitch[2], 0};
        if (sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, h, dst, dstStride) != h)
            return false;
        return HandOut(dst, dstStride, planes, strides);
    }

    // libavcodec's planes are Y, Cb, Cr; the client takes them in YV12 order.
    static bool HandOut(BYTE* const yuv[], const int pitch[], BYTE* planes[3], LONG strides[3])
    {
        constexpr int kFrom[3] = {0, 2, 1};
        for (int i = 0; i < 3; ++i) {
            planes[i] = yuv[kFrom[i]];
            strides[i] = pitch[kFrom[i]];
        }
        return true;
    }

    LONG m_codecId;
    AVCodecID m_avCodec;
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    AVBufferRef* m_input = nullptr; // the packets' data, reused (SendPacket)
    std::vector<BYTE> m_converted;
    CFrames m_frames{this};
    IFrameAllocator* m_allocator = nullptr;           // one reference
    IFrameAllocatorOverwrite* m_overwrite = nullptr; // one reference, when offered
    std::vector<std::unique_ptr<PictureSlot>> m_slots;
    LONG m_option3 = 0;
    LONG m_option5 = 0;
    LONG m_scaleDivisor = 1;
};

class CFfmpegVideoFactory final : public zemx::TStaticObject<IVideoCodecFactory> {
public:
    LONG GetCodecCount() override { return static_cast<LONG>(std::size(kCodecIds)); }
    LONG GetCodecId(LONG index) override
    {
        return index >= 0 && index < GetCodecCount() ? kCodecIds[index] : -1;
    }
    IVideoCodecObject* CreateDecoder(LONG codecId, LONG, LONG, LONG) override
    {
        // The stream's claimed size is not needed: the coded data carries it.
        return CFfmpegVideoDecoder::Create(codecId);
    }
};

CFfmpegVideoFactory g_factory;
zemx::CCodecModule g_module(u"ZEMX video codecs (FFmpeg)", 1, IID_IVideoCodecFactory,
                            static_cast<IVideoCodecFactory*>(&g_factory));

} // namespace

ZEMX_EXPORT IDllBase* GetDllIfBase()
{
    // Broken streams are normal on a network; the client logs what it needs.
    av_log_set_level(AV_LOG_QUIET);
    return &g_module;
}
