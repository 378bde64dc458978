/*
 * Compresses 4:2:0 pictures to JPEG and stamps each with its camera and frame number in a comment
 * segment, which ReadJpegStamp finds again by walking the segments. Writer and reader share
 * nothing but the text format, so the prefix, the snprintf format and the sscanf format must
 * change together.
 */
#include "tools/simulator/JpegEncoder.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstring>

namespace zem::sim {
namespace {

constexpr char kStampPrefix[] = "ZEMSIM ";
// SOI (2) + APP0 marker (2) + APP0 length 16.
constexpr std::size_t kAfterJfifHeader = 2 + 2 + 16;

} // namespace

JpegEncoder::JpegEncoder() : m_handle(tjInitCompress()) {}

JpegEncoder::~JpegEncoder()
{
    if (m_handle)
        tjDestroy(static_cast<tjhandle>(m_handle));
}

Bytes JpegEncoder::Encode(const YuvPicture& pic, int quality, int camera, std::uint32_t frame)
{
    if (!m_handle)
        return {};
    const unsigned char* planes[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int strides[3] = {pic.width, pic.width / 2, pic.width / 2};
    // Starts null so that the library allocates the buffer; it must go back through tjFree, on
    // failure as well.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompressFromYUVPlanes(static_cast<tjhandle>(m_handle), planes, pic.width, strides, pic.height,
                                TJSAMP_420, &out, &size, quality, 0) != 0) {
        tjFree(out);
        return {};
    }
    Bytes jpeg(out, out + size);
    tjFree(out);

    // The comment goes behind the JFIF header, which must stay at the start.
    if (jpeg.size() < kAfterJfifHeader || jpeg[2] != 0xFF || jpeg[3] != 0xE0)
        return jpeg;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%scamera=%d frame=%u", kStampPrefix, camera, frame);
    ByteWriter com;
    // The segment length counts its own two bytes: "ZEMSIM camera=2 frame=15" has 24 characters,
    // so 26 is written. The text cannot pass 42 characters, so the high length byte stays 0.
    com.U8(0xFF).U8(0xFE).U8(0).U8(static_cast<std::uint8_t>(n + 2)).Raw(text, static_cast<std::size_t>(n));
    jpeg.insert(jpeg.begin() + kAfterJfifHeader, com.Data().begin(), com.Data().end());
    return jpeg;
}

std::optional<JpegStamp> ReadJpegStamp(const std::uint8_t* data, std::size_t size)
{
    // Walk the marker segments up to the start of scan.
    std::size_t pos = 2;
    // Each step needs four readable bytes, two of marker and two of length.
    while (pos + 4 <= size && data[pos] == 0xFF && data[pos + 1] != 0xDA) {
        const std::size_t len = (static_cast<std::size_t>(data[pos + 2]) << 8) | data[pos + 3];
        // A length below 2 would make the text size below wrap around, and one past the end would
        // read outside the data.
        if (len < 2 || pos + 2 + len > size)
            return std::nullopt;
        if (data[pos + 1] == 0xFE) {
            // The copy gives sscanf the terminating zero that the segment lacks. A comment with
            // other text is passed over and the walk goes on.
            const std::string text(reinterpret_cast<const char*>(data + pos + 4), len - 2);
            JpegStamp s;
            if (std::sscanf(text.c_str(), "ZEMSIM camera=%d frame=%u", &s.camera, &s.frame) == 2)
                return s;
        }
        // The length leaves out the two marker bytes, hence the extra 2.
        pos += 2 + len;
    }
    return std::nullopt;
}

} // namespace zem::sim
