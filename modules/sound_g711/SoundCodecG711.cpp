// The sound codec library: 16-bit PCM (codec 0, little-endian), G.711 mu-law
// (codec 1) and A-law (codec 2), mono; the codec parameter is the sample
// rate, which the samples do not depend on.

#include "modules/common/CodecModuleBase.h"

#include <algorithm>
#include <cstdint>

namespace {

// Converts mono audio between 16-bit samples and three byte formats, one sample at a time and with
// no state carried between calls. A host enters through GetDllIfBase, whose module is built around
// the factory; the factory makes codec objects for the ids in this table. Each object keeps only
// its id, which picks the conversion in both Decode and Encode.
constexpr LONG kCodecIds[] = {0, 1, 2};

// Shifts the mantissa, with the bias 0x84 added, by the exponent and then takes the bias off
// again. Code 0xCE inverts to 0x31: (8 + 132) << 3 is 1120, less 132 gives 988.
SHORT MuLawToLinear(BYTE code)
{
    code = static_cast<BYTE>(~code);
    int t = ((code & 0x0F) << 3) + 0x84;
    t <<= (code & 0x70) >> 4;
    return static_cast<SHORT>((code & 0x80) ? 0x84 - t : t - 0x84);
}

BYTE LinearToMuLaw(SHORT sample)
{
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int pcm = sample;
    const int sign = pcm < 0 ? 0x80 : 0;
    if (pcm < 0)
        pcm = -pcm;
    // Clipping first keeps the biased value at or below 32767, so bit 14 is the highest that can
    // be set. The bias also guarantees a set bit at 7 or above. Sample 1000 becomes 1132, exponent
    // 3, mantissa 1, code 0xCE.
    pcm = std::min(pcm, kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (pcm & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (pcm >> (exponent + 3)) & 0x0F;
    return static_cast<BYTE>(~(sign | exponent << 4 | mantissa));
}

SHORT ALawToLinear(BYTE code)
{
    code ^= 0x55;
    int t = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<SHORT>((code & 0x80) ? t : -t);
}

BYTE LinearToALaw(SHORT sample)
{
    int pcm = sample;
    int sign = 0x80;
    if (pcm < 0) {
        sign = 0;
        // Maps -1 to 0 and -32768 to 32767, so both signs share one magnitude range.
        pcm = -pcm - 1;
    }
    pcm = std::min(pcm, 32767) >> 3;
    int segment = 0;
    // Sample 1000 is 125 after the shift, which passes 31 and 63 and stops in segment 2; the
    // mantissa is 15 and the code 0xFA.
    for (int bound = 0x1F; pcm > bound && segment < 7; bound = bound << 1 | 1)
        ++segment;
    const int mantissa = segment == 0 ? (pcm >> 1) & 0x0F : (pcm >> segment) & 0x0F;
    return static_cast<BYTE>((sign | segment << 4 | mantissa) ^ 0x55);
}

class CG711Codec final : public zemx::TRefCounted<ISoundCodecObject> {
public:
    explicit CG711Codec(LONG codecId) : m_codecId(codecId) {}

    LONG GetCodecId() override { return m_codecId; }

    LONG Decode(LONG, const BYTE* data, LONG size, SHORT* out, LONG* count, LONG capacity) override
    {
        if (!data || size <= 0 || !out || capacity <= 0)
            return 0;
        LONG n = 0;
        if (m_codecId == 0) {
            // Capacity counts samples here, and an odd last byte is dropped.
            n = std::min(size / 2, capacity);
            for (LONG i = 0; i < n; ++i)
                out[i] = static_cast<SHORT>(data[2 * i] | data[2 * i + 1] << 8);
        } else {
            n = std::min(size, capacity);
            for (LONG i = 0; i < n; ++i)
                out[i] = m_codecId == 1 ? MuLawToLinear(data[i]) : ALawToLinear(data[i]);
        }
        if (count)
            *count = n;
        return 1;
    }

    LONG Encode(const SHORT* samples, LONG count, BYTE* out, LONG* size, LONG capacity) override
    {
        if (!samples || count <= 0 || !out || capacity <= 0)
            return 0;
        LONG n = 0;
        if (m_codecId == 0) {
            // Capacity counts bytes here, so only whole samples are written. Input that does not
            // fit is left out and the call still returns 1; the caller learns of it from size.
            const LONG take = std::min(count, capacity / 2);
            for (LONG i = 0; i < take; ++i) {
                const auto v = static_cast<std::uint16_t>(samples[i]);
                out[2 * i] = static_cast<BYTE>(v & 0xFF);
                out[2 * i + 1] = static_cast<BYTE>(v >> 8);
            }
            n = take * 2;
        } else {
            n = std::min(count, capacity);
            for (LONG i = 0; i < n; ++i)
                out[i] = m_codecId == 1 ? LinearToMuLaw(samples[i]) : LinearToALaw(samples[i]);
        }
        if (size)
            *size = n;
        return 1;
    }

private:
    LONG m_codecId;
};

bool Serves(LONG codecId) { return std::find(std::begin(kCodecIds), std::end(kCodecIds), codecId) != std::end(kCodecIds); }

class CG711Factory final : public zemx::TStaticObject<ISoundCodecFactory> {
public:
    LONG GetCodecCount() override { return static_cast<LONG>(std::size(kCodecIds)); }
    LONG GetCodecId(LONG index) override { return index >= 0 && index < GetCodecCount() ? kCodecIds[index] : -1; }
    ISoundCodecObject* CreateDecoder(LONG codecId, LONG) override { return Make(codecId); }
    ISoundCodecObject* CreateEncoder(LONG codecId, LONG) override { return Make(codecId); }

private:
    // Refuses unlisted ids, since the codec would treat anything but 0 and 1 as A-law.
    static ISoundCodecObject* Make(LONG codecId) { return Serves(codecId) ? new CG711Codec(codecId) : nullptr; }
};

CG711Factory g_factory;
zemx::CCodecModule g_module(u"ZEMX sound codecs (G.711)", 1, IID_ISoundCodecFactory,
                            static_cast<ISoundCodecFactory*>(&g_factory));

} // namespace

ZEMX_EXPORT IDllBase* GetDllIfBase() { return &g_module; }
