#include "tools/simulator/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cstring>

namespace zem::sim {

struct H264Encoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t pts = 0;

    ~Impl()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

H264Encoder::H264Encoder() = default;
H264Encoder::~H264Encoder() = default;

bool H264Encoder::IsOpen() const { return m_impl && m_impl->ctx; }

void H264Encoder::Close() { m_impl.reset(); }

bool H264Encoder::Open(int width, int height, int fps, int gop)
{
    m_impl = std::make_unique<Impl>();
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return false;
    auto* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    m_impl->ctx = ctx;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, fps > 0 ? fps : 12};
    ctx->framerate = AVRational{fps > 0 ? fps : 12, 1};
    ctx->gop_size = gop;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    // A picture marked as I must become an IDR, so that a client that joins
    // late (or lost a frame) can start decoding there.
    av_opt_set_int(ctx->priv_data, "forced-idr", 1, 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&m_impl->ctx);
        return false;
    }
    m_impl->frame = av_frame_alloc();
    m_impl->packet = av_packet_alloc();
    if (!m_impl->frame || !m_impl->packet)
        return false;
    m_impl->frame->format = AV_PIX_FMT_YUV420P;
    m_impl->frame->width = width;
    m_impl->frame->height = height;
    return av_frame_get_buffer(m_impl->frame, 0) >= 0;
}

Bytes H264Encoder::Encode(const YuvPicture& pic, bool forceKey, bool& key)
{
    key = false;
    if (!IsOpen() || pic.width != m_impl->ctx->width || pic.height != m_impl->ctx->height)
        return {};
    AVFrame* f = m_impl->frame;
    if (av_frame_make_writable(f) < 0)
        return {};
    const std::uint8_t* src[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int widths[3] = {pic.width, pic.width / 2, pic.width / 2};
    const int heights[3] = {pic.height, pic.height / 2, pic.height / 2};
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < heights[p]; ++row)
            std::memcpy(f->data[p] + row * f->linesize[p], src[p] + row * widths[p],
                        static_cast<std::size_t>(widths[p]));
    f->pts = m_impl->pts++;
    f->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_impl->ctx, f) < 0)
        return {};
    Bytes out;
    // Zero latency and no B-frames: every picture comes straight back.
    while (avcodec_receive_packet(m_impl->ctx, m_impl->packet) == 0) {
        out.insert(out.end(), m_impl->packet->data, m_impl->packet->data + m_impl->packet->size);
        key = key || (m_impl->packet->flags & AV_PKT_FLAG_KEY);
        av_packet_unref(m_impl->packet);
    }
    return out;
}

} // namespace zem::sim
