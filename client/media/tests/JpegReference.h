#pragma once
// libjpeg-turbo as the reference codec of the JPEG tests: it writes the test
// corpus and decodes the files that our encoder writes.

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace jpegref {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<BYTE> rgb;  // R, G, B top-down, tightly packed
};

// Smooth gradients, hard edges and a little deterministic noise.
Picture MakeTestPicture(int width, int height, unsigned seed = 1);

struct Options {
  int quality = 90;
  int lumaH = 2, lumaV = 2;  // sampling of luma against chroma 1 x 1
  int cbH = 1, cbV = 1;      // sampling of the chroma components
  int crH = 1, crV = 1;
  bool grey = false;
  bool scanPerComponent = false;  // three scans of one component each
  int restartInterval = 0;   // in MCUs
  bool progressive = false;
};
std::vector<BYTE> Compress(const Picture& picture, const Options& options);

// Decoded planes at the file's own sampling (no upsampling).
struct Planes {
  int width = 0, height = 0;
  int components = 0;
  int planeWidth[3] = {}, planeHeight[3] = {};
  std::vector<BYTE> plane[3];
};
bool DecodePlanes(const std::vector<BYTE>& jpeg, Planes& out);

// Decoded to R, G, B top-down.
bool DecodeRgb(const std::vector<BYTE>& jpeg, Picture& out);

// Removes every DHT segment (the file then relies on the Annex K tables).
std::vector<BYTE> StripSegments(const std::vector<BYTE>& jpeg, BYTE marker);

double Psnr(const BYTE* a, int aStride, const BYTE* b, int bStride, int width, int height);

}  // namespace jpegref
