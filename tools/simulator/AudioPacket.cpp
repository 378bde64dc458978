/*
 * Codes blocks of 16-bit samples and packs them behind a fixed-size table. BuildAudioPacket passes
 * each entry it uses through SoundCodecPacket, which picks the sample coder, and holds the results
 * back because the table in front needs their sizes. The only state kept between calls is the
 * phase that ToneBlock's caller owns.
 */
#include "tools/simulator/AudioPacket.h"

#include "tools/simulator/SimConfig.h"

#include <algorithm>
#include <cmath>

namespace zem::sim {

// The bias puts the top set bit at bit 7 or above, so finding it gives an exponent of 0 to 7. For
// 1000 the sum is 1132, the exponent 3, the mantissa 1 and the code 0xCE, which DecodeMuLaw turns
// into 988.
std::uint8_t EncodeMuLaw(std::int16_t sample)
{
    constexpr int kBias = 0x84, kClip = 32635;
    int s = sample;
    const int sign = s < 0 ? 0x80 : 0;
    if (s < 0)
        s = -s;
    // Clipping first keeps the sum within 32767, the 15 bits that the search covers.
    s = std::min(s, kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::int16_t DecodeMuLaw(std::uint8_t code)
{
    const int c = ~code & 0xFF;
    const int exponent = (c >> 4) & 7;
    const int mantissa = c & 0x0F;
    const int s = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return static_cast<std::int16_t>((c & 0x80) ? -s : s);
}

std::uint8_t EncodeALaw(std::int16_t sample)
{
    int s = sample >> 3; // 13-bit magnitude range
    int sign = 0x80;
    if (s < 0) {
        sign = 0;
        // -1 becomes magnitude 0, so both signs share the range 0 to 4095.
        s = -s - 1;
    }
    s = std::min(s, 0xFFF);
    int exponent = 0;
    int mantissa;
    if (s < 32) {
        mantissa = s >> 1;
    } else {
        exponent = 1;
        for (int v = s >> 5; v > 1 && exponent < 7; v >>= 1)
            ++exponent;
        mantissa = (s >> exponent) & 0x0F;
    }
    return static_cast<std::uint8_t>((sign | (exponent << 4) | mantissa) ^ 0x55);
}

std::int16_t DecodeALaw(std::uint8_t code)
{
    const int c = code ^ 0x55;
    const int exponent = (c >> 4) & 7;
    const int mantissa = c & 0x0F;
    // The middle of the coded step is returned: 1000 is coded as 0xFA and comes back as 1008.
    int s = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return static_cast<std::int16_t>((c & 0x80) ? s : -s);
}

Bytes SoundCodecPacket(int codec, int sampleRate, const std::vector<std::int16_t>& samples)
{
    ByteWriter w;
    w.U32((static_cast<std::uint32_t>(codec & 0xFF) << 16) | (static_cast<std::uint32_t>(sampleRate) & 0xFFFF));
    for (auto s : samples) {
        if (codec == kSoundCodecMuLaw)
            w.U8(EncodeMuLaw(s));
        else if (codec == kSoundCodecALaw)
            w.U8(EncodeALaw(s));
        else
            w.U16(static_cast<std::uint16_t>(s));
    }
    return w.Take();
}

Bytes BuildAudioPacket(std::int64_t timeStamp, const std::vector<AudioEntry>& entries)
{
    const std::size_t n = std::min<std::size_t>(entries.size(), kMaxAudioEntries);
    // rate and block are indexed by channel number, dataLen and channel by entry order. A single
    // entry on channel 5 fills rate[5], block[5], dataLen[0] and channel[0], and sets mask to
    // 0x20.
    std::uint16_t rate[32] = {}, block[32] = {}, dataLen[32] = {}, channel[32] = {};
    std::uint32_t mask = 0;
    std::vector<Bytes> data;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& e = entries[k];
        const int c = e.channel & 31;
        mask |= 1u << c;
        rate[c] = static_cast<std::uint16_t>(e.sampleRate);
        block[c] = static_cast<std::uint16_t>(e.samples.size());
        data.push_back(SoundCodecPacket(e.codec, e.sampleRate, e.samples));
        dataLen[k] = static_cast<std::uint16_t>(data.back().size());
        channel[k] = static_cast<std::uint16_t>(c);
    }
    ByteWriter w;
    w.I64(timeStamp).U32(mask).U16(static_cast<std::uint16_t>(n));
    for (auto v : rate)
        w.U16(v);
    for (auto v : block)
        w.U16(v);
    for (auto v : dataLen)
        w.U16(v);
    for (auto v : channel)
        w.U16(v);
    // The fields so far take 8 + 4 + 2 + 4 * 64 = 270 bytes; two more reach kAudioTableSize.
    w.Zero(2);
    for (const auto& d : data)
        w.Raw(d);
    return w.Take();
}

std::vector<std::int16_t> ToneBlock(int toneHz, int sampleRate, int count, std::uint64_t& phase)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    const double step = 2.0 * M_PI * toneHz / sampleRate;
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(8000.0 * std::sin(step * static_cast<double>(phase + static_cast<std::uint64_t>(i))));
    // Counting on by whole samples lets the next block start where this one ended, without a jump,
    // as long as tone and rate stay the same.
    phase += static_cast<std::uint64_t>(count);
    return out;
}

} // namespace zem::sim
