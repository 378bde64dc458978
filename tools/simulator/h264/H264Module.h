#pragma once
// The H.264 encoder of the simulator as a module of its own: it is the only
// part that needs libavcodec, whose eighty-odd dependent libraries cost every
// process that links them a noticeable start-up. H264Encoder loads it the
// first time a camera streams H.264.

#include <cstdint>

extern "C" {

struct ZemSimH264;

// Opens an encoder (libx264 through libavcodec); null when libx264 is
// missing or refuses the size.
typedef ZemSimH264* (*ZemSimH264OpenFn)(int width, int height, int fps, int gop);
// Encodes one 4:2:0 picture (tightly packed planes). Calls sink with each
// piece of the access unit; answers 1 with *key set for a key frame, 0 on
// failure.
typedef int (*ZemSimH264EncodeFn)(ZemSimH264* encoder, const std::uint8_t* y, const std::uint8_t* u,
                                  const std::uint8_t* v, int forceKey, int* key,
                                  void (*sink)(void* context, const std::uint8_t* data, int size),
                                  void* context);
typedef void (*ZemSimH264CloseFn)(ZemSimH264* encoder);

} // extern "C"
