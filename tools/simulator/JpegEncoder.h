#pragma once
// Baseline JFIF pictures from a test pattern, through libturbojpeg. Each
// picture carries a comment segment "ZEMSIM camera=C frame=N" right after its
// JFIF header, so that a test can read back which camera and frame it got.
// One encoder per thread.

#include "tools/simulator/TestPattern.h"
#include "tools/simulator/Wire.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zem::sim {

class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Empty on failure.
    Bytes Encode(const YuvPicture& pic, int quality, int camera, std::uint32_t frame);

private:
    void* m_handle = nullptr;
};

struct JpegStamp {
    int camera = -1;
    std::uint32_t frame = 0;
};

// Reads the simulator's comment segment back from a picture.
std::optional<JpegStamp> ReadJpegStamp(const std::uint8_t* data, std::size_t size);

} // namespace zem::sim
