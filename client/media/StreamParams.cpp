/*
 * Holds the stream settings within their ranges and moves them to and from the registry as plain
 * integers. Load and the single setters share the same clamps, so Save can write the fields as
 * they are. The remaining functions translate the stored codes into picture sizes and frame rates.
 */
#include "client/media/StreamParams.h"

#include "framework/RegStorage.h"

#include <algorithm>

void CStreamParams::SetFrameRate(int code) { m_frameRate = std::clamp(code, 0, 4); }
void CStreamParams::SetSize(int code) { m_size = std::clamp(code, 0, 6); }
void CStreamParams::SetCodec(int codec) { m_codec = std::clamp(codec, 0, 50); }
// Only negative values are cut off; there is no upper limit.
void CStreamParams::SetServer(int server) { m_server = std::max(server, 0); }
void CStreamParams::SetKQuality(int quality) { m_kquality = std::clamp(quality, 0, 100); }
void CStreamParams::SetDQuality(int quality) { m_dquality = std::clamp(quality, 0, 100); }

void CStreamParams::Load(const std::string& keyPath)
{
    CRegStorage store(keyPath);
    int value = 0;
    // The older value is looked at only when "framerate" cannot be read, and it is converted from
    // frames per second to a code: 10 becomes code 1. Save writes "framerate" alone, so after a
    // save that one decides.
    if (store.ReadInt("framerate", &value))
        m_frameRate = value;
    else if (store.ReadInt("fps", &value))
        m_frameRate = FpsToFrameRateCode(value);
    if (store.ReadInt("codec", &value))
        m_codec = value;
    if (store.ReadInt("kquality", &value))
        m_kquality = value;
    if (store.ReadInt("dquality", &value))
        m_dquality = value;
    if (store.ReadInt("server", &value))
        m_server = value;
    if (store.ReadInt("size", &value))
        m_size = value;
    // The values above were stored unchecked. Passing every field through its setter brings a
    // registry value outside the range back into it, for example a "kquality" of 300 to 100.
    SetFrameRate(m_frameRate);
    SetSize(m_size);
    SetCodec(m_codec);
    SetServer(m_server);
    SetKQuality(m_kquality);
    SetDQuality(m_dquality);
}

void CStreamParams::Save(const std::string& keyPath) const
{
    CRegStorage store(keyPath);
    store.WriteInt("framerate", m_frameRate);
    store.WriteInt("codec", m_codec);
    store.WriteInt("kquality", m_kquality);
    store.WriteInt("dquality", m_dquality);
    store.WriteInt("server", m_server);
    store.WriteInt("size", m_size);
}

UINT64 CStreamParams::SizeCodeToResolution(int code)
{
    // The 64-bit parameters matter: shifting a 32-bit height by 32 would be undefined. For 640 x
    // 480 the result is 480 * 2^32 + 640.
    auto pack = [](UINT64 w, UINT64 h) { return w | (h << 32); };
    switch (code) {
    case 2: return pack(160, 120);
    case 3: return pack(320, 240);
    case 4: return pack(640, 240);
    case 5: return pack(640, 480);
    case 6: return pack(1024, 768);
    default: return pack(32000, 32000);
    }
}

int FrameRateCodeToFps(int code)
{
    switch (code) {
    case 0: return 50;
    case 1: return 12;
    case 2: return 6;
    case 3: return 3;
    default: return 1;
    }
}

// Whole ranges share a code, so this does not invert FrameRateCodeToFps: 25 frames per second
// gives code 0, which reads back as 50.
int FpsToFrameRateCode(int fps)
{
    if (fps > 12)
        return 0;
    if (fps >= 7)
        return 1;
    if (fps >= 4)
        return 2;
    return 4;
}
