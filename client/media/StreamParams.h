#pragma once
// One stream request of a camera: frame rate, picture size, codec, server
// and the two qualities. The camera settings keep one record per stream mode
// in the registry; the camera node sends a record's values to the server.
//
// A plain value; every setter clamps to the field's range. Not locked: the
// owners (camera settings, stream state) lock around it.

#include "platform/base/Types.h"

#include <string>

class CStreamParams {
public:
    CStreamParams() = default;

    int GetFrameRate() const { return m_frameRate; }
    int GetSize() const { return m_size; }
    int GetCodec() const { return m_codec; }
    int GetServer() const { return m_server; }
    int GetKQuality() const { return m_kquality; }
    int GetDQuality() const { return m_dquality; }

    void SetFrameRate(int code);
    void SetSize(int code);
    void SetCodec(int codec);
    void SetServer(int server);
    void SetKQuality(int quality);
    void SetDQuality(int quality);

    // Below the current settings root. A missing value leaves its field; a
    // missing "framerate" is taken from the older "fps" when present.
    void Load(const std::string& keyPath);
    void Save(const std::string& keyPath) const;

    // Width in the low 32 bits, height in the high 32 bits; 32000 x 32000
    // (no limit) for the codes without a size.
    static UINT64 SizeCodeToResolution(int code);

    friend bool operator==(const CStreamParams& a, const CStreamParams& b) = default;

private:
    int m_frameRate = 0;
    int m_size = 0;
    int m_codec = 1;
    int m_server = 0;
    int m_kquality = 95;
    int m_dquality = 95;
};

// 0: 50 frames per second, 1: 12, 2: 6, 3: 3, any other code 1.
int FrameRateCodeToFps(int code);
// Above 12: 0; 7..12: 1; 4..6: 2; 3 or less: 4.
int FpsToFrameRateCode(int fps);
