#pragma once
// Clips for the codec module tests, made with libavcodec's encoders, and the
// visible bytes of a decoded picture.
#include "client/media/Frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <string>
#include <vector>

namespace clips {

// The source picture: a luma ramp moving with n, Cb 90 and Cr 170 (far
// apart, so swapped chroma planes cannot pass).
constexpr int kCb = 90;
constexpr int kCr = 170;
inline BYTE LumaAt(int x, int y, int n) { return static_cast<BYTE>(32 + ((x + 2 * y + 3 * n) % 160)); }

struct Packet {
    std::vector<BYTE> data;
    bool key = false;
};

// Encodes `count` pictures of width x height with the named encoder.
inline std::vector<Packet> EncodeClip(const char* encoderName, AVPixelFormat format, int width, int height, int count)
{
    std::vector<Packet> out;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec)
        return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = format;
    ctx->time_base = {1, 25};
    ctx->gop_size = 10;
    ctx->max_b_frames = 0;
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 2;
    if (std::string(encoderName) == "libx264") {
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
        av_opt_set(ctx->priv_data, "crf", "12", 0);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* pkt = av_packet_alloc();
    const int chromaH = format == AV_PIX_FMT_YUVJ422P ? height : height / 2;
    for (int n = 0; n < count; ++n) {
        av_frame_make_writable(frame);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = LumaAt(x, y, n);
        for (int y = 0; y < chromaH; ++y) {
            std::memset(frame->data[1] + y * frame->linesize[1], kCb, static_cast<size_t>(width / 2));
            std::memset(frame->data[2] + y * frame->linesize[2], kCr, static_cast<size_t>(width / 2));
        }
        frame->pts = n;
        avcodec_send_frame(ctx, frame);
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            out.push_back({std::vector<BYTE>(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// The bytes of a picture's visible planes (width x height of luma, half of
// each of chroma), row by row.
inline std::vector<BYTE> VisiblePlanes(IFrame* frame)
{
    const CPlanePointers p = GetFramePicture(frame);
    const int w = frame->GetMeta()->GetWidth();
    const int h = frame->GetMeta()->GetHeight();
    std::vector<BYTE> out;
    const BYTE* planes[3] = {p.pY, p.pU, p.pV};
    const LONG strides[3] = {p.strideY, p.strideU, p.strideV};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < (i ? h / 2 : h); ++y)
            out.insert(out.end(), planes[i] + y * strides[i], planes[i] + y * strides[i] + (i ? w / 2 : w));
    return out;
}

} // namespace clips
