// libavcodec's libx264 encoder behind the module's three C entry points:
// Annex B byte stream, no B-frames, one access unit per picture.

#include "tools/simulator/h264/H264Module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cstring>

// Feeds raw pictures to one libx264 encoder and hands the packets to a callback. The struct owns
// the codec context, one reusable frame and one reusable packet, plus the picture counter that
// supplies the timestamps. Open fills it, each Encode call overwrites the same frame, and Close
// deletes it. The destructor also cleans up a half-opened encoder, since the libav free functions
// accept pointers that are still null.
struct ZemSimH264 {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t pts = 0;

    ~ZemSimH264()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

namespace {

bool OpenEncoder(ZemSimH264& e, int width, int height, int fps, int gop)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return false;
    auto* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    // Stored before any later step can fail, so that the delete in ZemSimH264Open frees the
    // context too.
    e.ctx = ctx;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, which is why pts can simply count up by 1. A rate of 0 or less
    // becomes 12.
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
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        return false;
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet)
        return false;
    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = width;
    e.frame->height = height;
    return av_frame_get_buffer(e.frame, 0) >= 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) ZemSimH264* ZemSimH264Open(int width, int height, int fps, int gop)
{
    auto* e = new ZemSimH264;
    if (!OpenEncoder(*e, width, height, fps, gop)) {
        delete e;
        return nullptr;
    }
    return e;
}

__attribute__((visibility("default"))) int ZemSimH264Encode(ZemSimH264* e, const std::uint8_t* y,
                                                            const std::uint8_t* u, const std::uint8_t* v,
                                                            int forceKey, int* key,
                                                            void (*sink)(void*, const std::uint8_t*, int),
                                                            void* context)
{
    *key = 0;
    AVFrame* f = e->frame;
    // The encoder may still hold a reference to the buffer of the previous picture; this gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(f) < 0)
        return 0;
    const std::uint8_t* src[3] = {y, u, v};
    const int widths[3] = {f->width, f->width / 2, f->width / 2};
    const int heights[3] = {f->height, f->height / 2, f->height / 2};
    // Copied row by row because linesize may include padding, while the source rows are tight: at
    // width 320 they are 320 bytes for y and 160 for u and v.
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < heights[p]; ++row)
            std::memcpy(f->data[p] + row * f->linesize[p], src[p] + row * widths[p],
                        static_cast<std::size_t>(widths[p]));
    f->pts = e->pts++;
    // Set on every call because the frame is reused; otherwise one forced key picture would make
    // all later ones forced too. NONE leaves the choice to the encoder.
    f->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(e->ctx, f) < 0)
        return 0;
    // Zero latency and no B-frames: every picture comes straight back.
    while (avcodec_receive_packet(e->ctx, e->packet) == 0) {
        sink(context, e->packet->data, e->packet->size);
        if (e->packet->flags & AV_PKT_FLAG_KEY)
            *key = 1;
        // Releases the packet's data, so the sink must copy whatever it wants to keep beyond its
        // call.
        av_packet_unref(e->packet);
    }
    return 1;
}

__attribute__((visibility("default"))) void ZemSimH264Close(ZemSimH264* e) { delete e; }

} // extern "C"
