#pragma once
// Measures of recorded 16-bit sound for the sound tests: the frequency of a
// tone (from its rising zero crossings) and its RMS level. Also the raw
// files SDL's disk driver reads and writes, and a wait for a condition that
// the audio thread makes true (there is no event to wait on: the disk
// driver writes on its own schedule).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zem::soundtest {

inline std::vector<std::int16_t> ReadRaw16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

inline void WriteRaw16(const std::string& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (auto s : samples) {
        const char b[2] = {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
        out.write(b, 2);
    }
}

inline std::vector<std::int16_t> Tone(double hz, int rate, size_t count, double amplitude, size_t phase = 0)
{
    std::vector<std::int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i + phase) / rate));
    return out;
}

inline double Rms(const std::int16_t* s, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Rising crossings of a band around zero (so that noise at zero does not
// count), per second. 0 for silence.
inline double ToneFrequency(const std::int16_t* s, size_t n, int rate)
{
    constexpr int kBand = 200;
    int crossings = 0;
    size_t first = 0, last = 0;
    bool low = false;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < -kBand)
            low = true;
        else if (s[i] > kBand && low) {
            low = false;
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    if (crossings < 2)
        return 0.0;
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

// Checks pred until it holds or the limit passes.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zem::soundtest
