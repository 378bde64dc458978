/*
 * Makes deterministic test pictures, compresses them with chosen JPEG features, decodes files to
 * planes or RGB, and measures the difference between sample planes. Compression uses the libjpeg
 * API, where sampling, scans and restart intervals can be set individually, and decoding uses the
 * TurboJPEG API. Each call creates and destroys its own codec object, so the functions share no
 * state and may be called in any order.
 */
#include "JpegReference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <turbojpeg.h>

namespace jpegref {

Picture MakeTestPicture(int width, int height, unsigned seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  // Unsigned arithmetic wraps, so a given size and seed yield the same picture on every run.
  unsigned state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      // The noise lies between -4 and 4 and is taken from the upper bits, because the low bits of
      // such a generator have short periods.
      const int noise = static_cast<int>((state >> 16) % 9) - 4;
      // Cells of 13 x 11 pixels form diagonal bands, one cell in five being a box. The box edges
      // give the blue channel hard steps.
      const bool box = (x / 13 + y / 11) % 5 == 0;
      int r = 40 + 170 * x / std::max(width, 1) + noise;
      int g = 30 + 180 * y / std::max(height, 1) + noise;
      int b = box ? 220 : 60 + ((x + y) * 3) % 90;
      BYTE* px = &p.rgb[(static_cast<size_t>(y) * width + x) * 3];
      px[0] = static_cast<BYTE>(std::clamp(r, 0, 255));
      px[1] = static_cast<BYTE>(std::clamp(g, 0, 255));
      px[2] = static_cast<BYTE>(std::clamp(b, 0, 255));
    }
  }
  return p;
}

std::vector<BYTE> Compress(const Picture& picture, const Options& options) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // The standard error manager prints a message and exits the process on a fatal error, so this
  // function has no failure result.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Given a null buffer and size zero, libjpeg allocates the output itself with malloc. Ownership
  // passes to this function, and jpeg_destroy_compress does not free it.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space set above and overwrite the coding parameters,
  // so the options have to be applied afterwards. Likewise, changing the colour space resets the
  // sampling factors, so that comes before they are set.
  jpeg_set_defaults(&cinfo);
  if (options.grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = options.grey ? 1 : options.lumaH;
  cinfo.comp_info[0].v_samp_factor = options.grey ? 1 : options.lumaV;
  if (!options.grey) {
    cinfo.comp_info[1].h_samp_factor = options.cbH;
    cinfo.comp_info[1].v_samp_factor = options.cbV;
    cinfo.comp_info[2].h_samp_factor = options.crH;
    cinfo.comp_info[2].v_samp_factor = options.crV;
  }
  cinfo.restart_interval = static_cast<unsigned>(options.restartInterval);
  if (options.progressive) jpeg_simple_progression(&cinfo);
  // The library keeps a pointer to this array, so it must live until compression finishes and
  // cannot be declared inside the block below.
  jpeg_scan_info scans[3] = {};
  if (options.scanPerComponent && !options.grey) {
    for (int i = 0; i < 3; ++i) {
      scans[i].comps_in_scan = 1;
      scans[i].component_index[0] = i;
      // With the other fields zero, each scan holds coefficients 0 to 63 at full precision, which
      // is sequential coding. This script replaces the progressive one if both options are set.
      scans[i].Se = 63;
    }
    cinfo.scan_info = scans;
    cinfo.num_scans = 3;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them here. It advances next_scanline itself.
    JSAMPROW row = const_cast<JSAMPROW>(&picture.rgb[static_cast<size_t>(cinfo.next_scanline) * picture.width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<BYTE> result(out, out + outSize);
  std::free(out);
  return result;
}

bool DecodePlanes(const std::vector<BYTE>& jpeg, Planes& out) {
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &subsamp, &colorspace) == 0;
  if (ok) {
    out.width = w;
    out.height = h;
    out.components = subsamp == TJSAMP_GRAY ? 1 : 3;
    unsigned char* planes[3] = {};
    int strides[3] = {};
    for (int i = 0; i < out.components; ++i) {
      // TurboJPEG pads the luma plane to whole chroma samples: a 17-pixel-wide 4:2:2 file gives a
      // luma plane 18 wide and chroma planes 9 wide. Callers must therefore use planeWidth as the
      // stride.
      out.planeWidth[i] = tjPlaneWidth(i, w, subsamp);
      out.planeHeight[i] = tjPlaneHeight(i, w == 0 ? 0 : h, subsamp);
      out.plane[i].assign(static_cast<size_t>(out.planeWidth[i]) * out.planeHeight[i], 0);
      planes[i] = out.plane[i].data();
      strides[i] = out.planeWidth[i];
    }
    ok = tjDecompressToYUVPlanes(tj, jpeg.data(), jpeg.size(), planes, w, strides, h, 0) == 0;
  }
  tjDestroy(tj);
  return ok;
}

bool DecodeRgb(const std::vector<BYTE>& jpeg, Picture& out) {
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &subsamp, &colorspace) == 0;
  if (ok) {
    out.width = w;
    out.height = h;
    out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    ok = tjDecompress2(tj, jpeg.data(), jpeg.size(), out.rgb.data(), w, w * 3, h, TJPF_RGB, 0) == 0;
  }
  tjDestroy(tj);
  return ok;
}

// Drops the segments with the given code that precede the first scan, whichever code that is. The
// input must hold at least the two SOI bytes, which are copied unchecked.
std::vector<BYTE> StripSegments(const std::vector<BYTE>& jpeg, BYTE marker) {
  std::vector<BYTE> out(jpeg.begin(), jpeg.begin() + 2);
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const BYTE code = jpeg[pos + 1];
    // The stored length counts its own two bytes but not the marker, so a segment spans 2 + length
    // bytes. An APP0 of length 16 moves the position from 2 to 20.
    const size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
    // Entropy-coded data follows SOS and has no lengths to walk by, so the rest is copied
    // unchanged.
    if (code == 0xDA) break;
    if (code != marker) out.insert(out.end(), jpeg.begin() + pos, jpeg.begin() + pos + 2 + length);
    pos += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + pos, jpeg.end());
  return out;
}

double Psnr(const BYTE* a, int aStride, const BYTE* b, int bStride, int width, int height) {
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = a[y * aStride + x] - b[y * bStride + x];
      sum += d * d;
    }
  // Identical planes would divide by zero, so they get a fixed high score.
  if (sum == 0) return 99.0;
  // This is 10 * log10(255² / mean squared error). An error of 1 gives about 48.1 dB, and 36 dB
  // allows about 16.3.
  return 10 * std::log10(255.0 * 255.0 * width * height / sum);
}

}  // namespace jpegref
