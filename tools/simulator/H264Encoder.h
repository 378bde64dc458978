#pragma once
// H.264 pictures through FFmpeg's libavcodec with the libx264 encoder: Annex B
// byte stream, no B-frames, one access unit per picture, a key frame every
// `gop` pictures or when asked for. One encoder per camera, used by one thread.

#include "tools/simulator/TestPattern.h"
#include "tools/simulator/Wire.h"

#include <memory>

namespace zem::sim {

class H264Encoder {
public:
    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // Opens the encoder; false when libx264 is missing or refuses the size.
    bool Open(int width, int height, int fps, int gop);
    bool IsOpen() const;
    void Close();

    // Encodes one picture; returns its access unit (empty on failure) and
    // whether it is a key frame (IDR).
    Bytes Encode(const YuvPicture& pic, bool forceKey, bool& key);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zem::sim
