#pragma once
// One simulated recording server: listens on port P (video and stream
// connections) and P + 1 (control connection), logs clients in, answers
// keep-alives and item requests, sends configuration, state and events,
// streams pictures and audio, serves e-maps and dome information, records
// everything it receives and misbehaves on command.
//
// Threads: an I/O thread (poll over all sockets) owns every connection and
// all protocol state; a media thread makes the pictures. Every public
// operation may be called from any thread: commands run on the I/O thread and
// return once they have been carried out there (bytes are queued, not
// necessarily delivered). Waiting for what the client sent goes through Log().

#include "tools/simulator/MessageLog.h"
#include "tools/simulator/Messages.h"
#include "tools/simulator/SimConfig.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zem::sim {

enum class Target : std::uint8_t { Control, Video, All };

enum class LoginPhase : std::uint8_t {
    Hello,       // the answer to the empty login
    Credentials, // the answer to the credential or challenge login
};

enum class Malformed : std::uint8_t {
    TypeTooLarge,   // header type 10,001: the client closes with 22
    NegativeLength, // header length -1: the client closes with 22
    Oversized,      // header length 20,000,001: the client closes with 22
    MaxLength,      // a valid message of 20,000,000 bytes of an ignored type
    WrongLength,    // a known message with one byte too few: the client ignores it
    UnknownItem,    // a description (video) or event (control) for item 40
    Truncated,      // a header announcing 100 bytes, 50 sent, then the connection closes
};

enum class BadFrame : std::uint8_t {
    LengthMismatch,  // payload length field 100 more than the body holds
    TrailerTooLong,  // metadata length larger than the payload
    NoPicture,       // flags without the picture bit
    UnknownCamera,   // camera index 40
    Short,           // body of 10 bytes
};

// Audio packets (control message 37) that break the packet's rules; each is
// built from the audio the connection would get next.
enum class BadAudio : std::uint8_t {
    Short,          // 271 bytes: shorter than the packet's table
    TooManyEntries, // entry count 33
    ZeroTimeStamp,  // time stamp 0
    OverlongEntry,  // the last entry's data length 100 more than the packet holds
    BadChannel,     // the first entry names channel 40
    ZeroRate,       // the first entry's channel has rate 0 (its data is still there)
};

// What the client's microphone sent (control message 47), in order.
struct MicrophoneAudio {
    std::vector<std::int16_t> samples; // the newest minute at most
    std::uint32_t rate = 0;            // of the last block
    std::size_t blocks = 0;
    std::vector<std::uint32_t> blockSamples; // samples per block, the newest 1000
};

struct ConnectionInfo {
    std::uint64_t id = 0;
    Channel channel = Channel::Control;
    bool loggedIn = false;
    std::string user;
    std::uint16_t peerPort = 0;
    bool displayInUse = false;   // video: the last message 11
    std::uint32_t wantedMask = 0; // video: cameras asked for (40 or 13)
};

class SimServer {
public:
    explicit SimServer(ServerConfig cfg);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds both ports and starts the threads. With port 0 the system chooses
    // P such that P + 1 is free as well.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool IsRunning() const;

    const std::string& Name() const;
    std::uint16_t VideoPort() const;
    std::uint16_t ControlPort() const;
    MessageLog& Log();
    ServerConfig Config() const;

    // State and events, to every logged-in control connection.
    void SendEvent(std::uint32_t event, std::uint32_t index);
    void SetInputAlarm(int input, bool on);   // events 22/23, kept for message 7
    void SetInputContact(int input, bool on); // events 12/13
    void SetOutput(int output, bool on);      // events 10/11, kept for message 7
    void SetCameraState(int camera, bool signal, bool motion, bool indicator); // message 43 at once
    void SetAudioFlags(std::uint32_t flagB, std::uint32_t flagC);
    void SendInputHistory(int input, const std::uint64_t times[10]);
    // The input's own history: its last ten alarm activations, newest first,
    // stamped (local time) when SetInputAlarm or the toggle schedule set the
    // alarm. A confirmation (control message 32) is answered with it too.
    void SendInputHistory(int input);
    std::array<std::uint64_t, 10> InputHistoryTimes(int input) const;
    void SendAudioActive(std::uint32_t mask);
    void SendAnalytics(const msg::AnalyticsEvent& event, std::uint32_t kind = 1);
    void SendText(std::uint32_t index, const std::u16string& text, std::uint32_t kind = 1);
    void SendDomeSupported(int camera);
    void SendDomeNames(int camera);
    // The camera's dome status (description flags bits 0..2: steerable,
    // the state's value, takes a clicked point) becomes `bits`, and its
    // description (video message 6) goes again to every logged-in video
    // connection.
    void SetDomeFlags(int camera, std::uint32_t bits);
    // To every logged-in video connection.
    void SendTimeLimit(std::uint32_t seconds);
    void SendUserState(std::uint32_t a, std::uint32_t b);
    // Anything, to every connection of the target (logged in or not).
    void SendRaw(Target target, std::int32_t type, const Bytes& body);
    void SendRawBytes(Target target, const Bytes& bytes);

    // Misbehaviour.
    void CloseConnections(Target target, bool reset = false);
    // A stalled connection gets nothing at all: no keep-alive answers, no
    // state, no frames; what is queued waits until the stall ends.
    void SetStalled(Target target, bool on);
    // A login that is never answered: the target's connections are accepted
    // and their keep-alives answered, but their login messages get no reply
    // while this is on.
    void SetLoginUnanswered(Target target, bool on);
    void SendMalformed(Target target, Malformed kind);
    void SendBadFrame(int camera, BadFrame kind);
    // `count` frames of the camera back to back, to every connection that wants it.
    void SendBurst(int camera, int count);
    // Refuse logins of the target in the given phase with `status`
    // (nullopt: stop refusing).
    void SetRefusal(Target target, std::optional<std::uint32_t> status,
                    LoginPhase phase = LoginPhase::Credentials);
    // Split every write into chunks of at most `bytes` (0: whole writes), so
    // that messages arrive cut across TCP segments.
    void SetWriteChunk(std::size_t bytes);
    // Closes every connection and both listening ports; they open again on
    // the same ports after `downtime`, with `config` when given.
    void Restart(std::chrono::milliseconds downtime, std::optional<ServerConfig> config = std::nullopt);
    // A camera changes picture size and codec mid-stream; its next picture
    // is a key frame of the new format. Width and height: multiples of 8.
    void SetCameraFormat(int camera, int width, int height, int codec);
    // While held, replies to e-map picture requests (1100 type 2) wait
    // until released, oldest first; turning holding off sends those held.
    void HoldEmapImages(bool hold);
    std::size_t HeldEmapImages() const;
    // Sends the oldest held reply; false when none was held.
    bool ReleaseEmapImage();
    // The time limit expired: logins are refused with status 3 until cleared.
    void SetExpired(bool expired);
    // One malformed audio packet to every logged-in control connection.
    void SendBadAudio(BadAudio kind);
    // Audio channel `channel` (0..31) comes or goes (the packets' channel
    // mask changes) or changes its rate, and with it its block length,
    // mid-stream.
    void SetAudioChannel(int channel, bool present, int sampleRate);

    MicrophoneAudio Microphone() const;
    // The microphone's samples as a 16-bit mono WAV file at the last rate.
    bool SaveMicrophoneWav(const std::string& path) const;

    std::vector<ConnectionInfo> Connections() const;
    std::uint64_t FramesSent(int camera) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zem::sim
