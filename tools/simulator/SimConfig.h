#pragma once
// What one simulated recording server offers and how it behaves: its ports,
// protocol version, login, cameras, inputs, outputs, audio channels, domes
// and e-maps. Plain values; a SimServer copies its configuration at start.
//
// LoadSimConfig reads the configuration file of the zem_simulator program
// (an ini file, one [server NAME] section per simulated server, described in
// tools/README.md). Texts in the file are UTF-8; they go on the wire in the
// ANSI code page.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zem::sim {

inline constexpr int kMaxItems = 32;     // cameras, inputs, outputs, audio channels
inline constexpr int kDomeCommands = 142;

// Video codec ids as they appear in a picture's size code.
inline constexpr int kCodecJpeg = 0;
inline constexpr int kCodecH264 = 1;
// Sound codec ids in the header of a sound-codec packet.
inline constexpr int kSoundCodecPcm16 = 0;
inline constexpr int kSoundCodecMuLaw = 1;
inline constexpr int kSoundCodecALaw = 2;

// True for the codec ids whose pictures the simulator encodes as H.264.
bool IsH264Codec(int codecId);

struct DomeNamedCommand {
    std::uint32_t code = 46;
    std::uint32_t kind = 0;
    std::string name; // UTF-8
};

struct CameraConfig {
    bool present = false;
    std::string name;            // UTF-8, at most 29 ANSI characters go on the wire
    int width = 352;
    int height = 288;
    int fps = 12;                // frames per second until the client asks for a rate
    int codec = kCodecJpeg;      // kCodecJpeg or an H.264 codec id
    int jpegQuality = 80;
    int gop = 24;                // H.264 frames from one key frame to the next
    // H.264 only: > 0 encodes this many pictures once ahead, shared by every
    // camera of the process with the same size, rate and gop, and sends them
    // in a loop (load tests: the encoder is then not the limit).
    int clipFrames = 0;
    // > 0: never sent faster than this, whatever rate a client asks for (the
    // camera's own rate).
    int maxFps = 0;
    std::uint32_t flags = 0;     // description flags: dome bits 0..2, switch 0x08, fisheye 0x20, inverted 0x40
    std::uint32_t values[4] = {0, 8000, 0, 0}; // camera values w1..w4 (w1 != 0: w2 is the microphone rate)
    bool domeAckCommands = true; // answer each dome command with an acknowledgement
    std::vector<bool> domeSupported = std::vector<bool>(kDomeCommands, true);
    std::vector<DomeNamedCommand> domeNamed;
    bool signal = false;         // state masks sent every state interval
    bool motion = false;
    bool indicator = false;
    std::size_t metadataBytes = 0; // trailer appended to every frame
};

struct InputConfig {
    bool present = false;
    std::string name;
    bool alarm = false;          // alarm state at start
};

struct OutputConfig {
    bool present = false;
    std::string name;
    bool state = false;
};

struct AudioConfig {
    bool present = false;
    std::string name;
    int sampleRate = 8000;
    int toneHz = 440;
};

enum class LoginMode { Plain, Challenge };

// The mark that H.264 pictures carry when the installation checks them: an
// unregistered-user-data SEI message (00 00 01 06 05 14) after the access
// unit, holding the 16-byte identifier and the CRC-32 (zlib polynomial) of
// the 8-byte key followed by every byte of the picture before the message.
struct Watermark {
    std::uint8_t id[16] = {};
    std::uint8_t key[8] = {};
};

struct ServerConfig {
    std::string name = "server";
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 0;      // video port P; control is P + 1; 0 = chosen by the system
    std::uint32_t version = 40;
    std::uint32_t serverValue = 1;
    std::string text = "ZEM simulator";
    LoginMode login = LoginMode::Plain;
    std::string challengeText = "zemsim";
    std::optional<std::uint32_t> challengeValue; // default: 8 when e-maps are offered, else 0
    std::map<std::string, std::string> users; // UTF-8 name -> password; empty: any login is accepted
    std::uint32_t timeLimitSec = 0;           // 0: none
    int stateIntervalMs = 1000;               // control message 43
    int audioPacketMs = 100;                  // 0: no audio data
    int audioCodec = kSoundCodecMuLaw;
    std::uint32_t userStateA = 0;
    std::uint32_t userStateB = 0;
    std::vector<std::string> audioTexts;      // texts of control message 81
    std::optional<Watermark> watermark;       // H.264 pictures carry the mark when set
    // Schedules (0 = off): toggle input alarms round-robin, send analytics events.
    int inputToggleMs = 0;
    int analyticsMs = 0;
    // E-maps: the e-map file bytes on offer (empty: none) and images by GUID
    // text (36 lower-case characters).
    std::vector<std::uint8_t> emap;
    std::map<std::string, std::vector<std::uint8_t>> emapImages;

    CameraConfig cameras[kMaxItems];
    InputConfig inputs[kMaxItems];
    OutputConfig outputs[kMaxItems];
    AudioConfig audio[kMaxItems];

    std::uint32_t CameraMask() const;
    std::uint32_t InputMask() const;
    std::uint32_t OutputMask() const;
    std::uint32_t AudioMask() const;
    std::uint32_t EffectiveChallengeValue() const;

    // Offers the default e-map (one plan with every item of the server) and
    // its background picture.
    void OfferDefaultEmap();

    // Convenience for tests: cameras 0..n-1 present with default names.
    void SetCameraCount(int n);
    void SetInputCount(int n);
    void SetOutputCount(int n);
    void SetAudioCount(int n);
};

struct SimConfig {
    std::vector<ServerConfig> servers;
};

// Parses the configuration text. On error returns nullopt and a message
// naming the line.
std::optional<SimConfig> ParseSimConfig(const std::string& text, std::string* error);
std::optional<SimConfig> LoadSimConfig(const std::string& path, std::string* error);

} // namespace zem::sim
