#pragma once
// Generated camera pictures: a planar 4:2:0 (I420) test pattern that shows
// the camera number and the frame counter in large digits, a bar that moves
// with the frame counter, and a tint that differs per camera, so that a human
// sees at once which camera and which frame a cell shows.

#include <cstdint>
#include <vector>

namespace zem::sim {

struct YuvPicture {
    int width = 0;   // even
    int height = 0;  // even
    std::vector<std::uint8_t> y, u, v; // strides width, width/2, width/2

    void Resize(int w, int h);
};

void DrawTestPattern(YuvPicture& pic, int camera, std::uint32_t frame);

} // namespace zem::sim
