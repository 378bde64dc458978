#pragma once
// Audio data as the server sends it in control message 37: one packet per
// interval with a 272-byte table (time stamp, channel mask, per-channel rates
// and block lengths, per-entry data lengths and channels) followed by one
// sound-codec packet per channel. A sound-codec packet is a 4-byte header
// (codec id in bits 16..23, parameter in bits 0..15 = sample rate) and the
// coded samples.

#include "tools/simulator/Wire.h"

#include <cstdint>
#include <vector>

namespace zem::sim {

inline constexpr std::size_t kAudioTableSize = 272;
inline constexpr int kMaxAudioEntries = 32;

struct AudioEntry {
    int channel = 0;
    int sampleRate = 8000;
    int codec = 1;                     // sound codec id
    std::vector<std::int16_t> samples; // one block
};

std::uint8_t EncodeMuLaw(std::int16_t sample);
std::uint8_t EncodeALaw(std::int16_t sample);
std::int16_t DecodeMuLaw(std::uint8_t code);
std::int16_t DecodeALaw(std::uint8_t code);

// A sound-codec packet: header, then the samples coded with the codec.
Bytes SoundCodecPacket(int codec, int sampleRate, const std::vector<std::int16_t>& samples);

// The whole audio packet; at most 32 entries are used.
Bytes BuildAudioPacket(std::int64_t timeStamp, const std::vector<AudioEntry>& entries);

// A sine tone, continuing from `phase` (in samples) across calls.
std::vector<std::int16_t> ToneBlock(int toneHz, int sampleRate, int count, std::uint64_t& phase);

} // namespace zem::sim
