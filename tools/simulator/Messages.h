#pragma once
// Message types and body builders of the server side of the protocol. The
// same type number means different things on the control connection (port
// P + 1) and on the video and stream connections (port P), and per direction,
// so the names say both.

#include "tools/simulator/SimConfig.h"
#include "tools/simulator/Wire.h"

#include <cstdint>
#include <string>

namespace zem::sim::msg {

// Control connection, client to server.
inline constexpr std::int32_t kCtlLogin = 20;          // 60: empty or user[30] password[30]
inline constexpr std::int32_t kCtlChallengeLogin = 44; // 224
inline constexpr std::int32_t kCtlKeepAlive = 34;      // 4
inline constexpr std::int32_t kCtlOutput = 22;         // 2: u8 output, u8 value
inline constexpr std::int32_t kCtlDome = 24;           // 52: u16 camera, u16 code, 6 doubles
inline constexpr std::int32_t kCtlConfirmAlarm = 32;   // 5: u8 input, u32 0
inline constexpr std::int32_t kCtlDisplayInUse = 36;   // 4
inline constexpr std::int32_t kCtlAudioSelect = 38;    // 12
inline constexpr std::int32_t kCtlAudioMask = 39;      // 12
inline constexpr std::int32_t kCtlConnected = 41;      // 12
inline constexpr std::int32_t kCtlSelection = 46;      // 16
inline constexpr std::int32_t kCtlMicrophone = 47;     // 12 + n
inline constexpr std::int32_t kCtlCameraSwitch = 48;   // 20
inline constexpr std::int32_t kCtlDomeInfoRequest = 60; // 16: {2, cam} names, {1, cam} supported mask
inline constexpr std::int32_t kCtlHello77 = 77;        // 16
inline constexpr std::int32_t kCtlButton = 80;         // 16
inline constexpr std::int32_t kCtlEmapRequest = 1100;  // 72

// Control connection, server to client.
inline constexpr std::int32_t kCtlEvent = 10;          // 8: u32 event, u32 index
inline constexpr std::int32_t kCtlLoginReply = 21;     // 66
inline constexpr std::int32_t kCtlDomeAck = 25;        // 1
inline constexpr std::int32_t kCtlInputHistory = 33;   // 85
inline constexpr std::int32_t kCtlKeepAliveReply = 35; // 4
inline constexpr std::int32_t kCtlAudioData = 37;      // 12 + n
inline constexpr std::int32_t kCtlAudioActive = 40;    // 12
inline constexpr std::int32_t kCtlStateMasks = 43;     // 28
inline constexpr std::int32_t kCtlChallenge = 45;      // 124
inline constexpr std::int32_t kCtlDomeSupported = 61;  // 88
inline constexpr std::int32_t kCtlDomeNames = 62;      // n * 80
inline constexpr std::int32_t kCtlAnalytics = 78;      // 16 + n
inline constexpr std::int32_t kCtlText = 81;           // 272
inline constexpr std::int32_t kCtlEmapReply = 1101;    // 88 + L

// Video and stream connections, client to server.
inline constexpr std::int32_t kVidLogin = 3;           // 61
inline constexpr std::int32_t kVidChallengeLogin = 31; // 224
inline constexpr std::int32_t kVidKeepAlive = 10;      // 1
inline constexpr std::int32_t kVidItemRequest = 5;     // 2: u8 kind, u8 index
inline constexpr std::int32_t kVidDisplayInUse = 11;   // 4
inline constexpr std::int32_t kVidWantedMask = 13;     // 4
inline constexpr std::int32_t kVidOldQuality = 25;     // 16
inline constexpr std::int32_t kVidLocalRecord = 34;    // 28
inline constexpr std::int32_t kVidWanted = 40;         // 16: u32 camera, u32 wanted
inline constexpr std::int32_t kVidServerSelect = 41;   // 16
inline constexpr std::int32_t kVidCodec = 42;          // 16
inline constexpr std::int32_t kVidQuality = 43;        // 20
inline constexpr std::int32_t kVidPictureSize = 44;    // 44
inline constexpr std::int32_t kVidFrameRate = 45;      // 16: u32 camera, u32 fps
inline constexpr std::int32_t kVidUserCommand = 50;    // 20

// Video and stream connections, server to client.
inline constexpr std::int32_t kVidLoginReply = 4;      // 66
inline constexpr std::int32_t kVidCameraInfo = 6;      // 35
inline constexpr std::int32_t kVidInoutMasks = 7;      // 8
inline constexpr std::int32_t kVidInputName = 8;       // 31
inline constexpr std::int32_t kVidOutputName = 9;      // 31
inline constexpr std::int32_t kVidFrame = 14;          // 21 + n
inline constexpr std::int32_t kVidIgnored = 20;        // >= 12, the client reads nothing of it
inline constexpr std::int32_t kVidAudioName = 30;      // 36
inline constexpr std::int32_t kVidChallenge = 32;      // 124
inline constexpr std::int32_t kVidTimeLimit = 33;      // 36
inline constexpr std::int32_t kVidUserState = 50;      // 20
inline constexpr std::int32_t kVidCameraValues = 61;   // 32

// Events of control message 10.
inline constexpr std::uint32_t kEvOutputOn = 10, kEvOutputOff = 11;
inline constexpr std::uint32_t kEvInputOn = 12, kEvInputOff = 13;
inline constexpr std::uint32_t kEvDomeValue1 = 18, kEvDomeValue0 = 19;
inline constexpr std::uint32_t kEvSwitch0 = 20, kEvSwitch1 = 21;
inline constexpr std::uint32_t kEvAlarmOn = 22, kEvAlarmOff = 23;

// Frame flags of message 14.
inline constexpr std::uint16_t kFrameKey = 0x01, kFrameDelta = 0x02, kFrameText = 0x04;
inline constexpr std::uint16_t kFramePicture = 0x10, kFrameInterlaced = 0x40;

// Login reply statuses.
inline constexpr std::uint32_t kStatusOk = 0, kStatusRefused = 1, kStatusCountLimit = 2,
                               kStatusExpired = 3, kStatusTimeRestriction = 4;

// Bodies, server to client.
Bytes ControlLoginReply(std::uint32_t serverValue, std::uint32_t version, std::uint32_t status);
Bytes VideoLoginReply(const ServerConfig& cfg, std::uint32_t status);
Bytes Challenge(std::u16string_view text, std::uint32_t value);
Bytes CameraInfo(std::uint8_t camera, std::uint32_t flags, const std::string& nameAnsi);
Bytes InoutMasks(std::uint32_t inputAlarm, std::uint32_t outputState);
Bytes ItemName(std::uint8_t index, const std::string& nameAnsi); // 8 and 9
Bytes AudioName(std::uint32_t channel, const std::string& nameAnsi);
Bytes CameraValues(std::uint32_t camera, const std::uint32_t values[4]);
Bytes TimeLimit(std::uint32_t seconds);
Bytes UserState(std::uint32_t a, std::uint32_t b);
Bytes VideoIgnored();
Bytes Event(std::uint32_t event, std::uint32_t index);
Bytes KeepAliveReply();
Bytes StateMasks(std::uint32_t motion, std::uint32_t audioB, std::uint32_t signal, std::uint32_t audioC,
                 std::uint32_t indicator);
Bytes InputHistory(std::uint8_t input, const std::uint64_t times[10]);
Bytes AudioActive(std::uint32_t mask);
Bytes AudioData(std::uint32_t value, std::span<const std::uint8_t> packet);
Bytes DomeAck(std::uint8_t camera);
Bytes DomeSupported(std::uint32_t camera, const std::vector<bool>& supported);
Bytes DomeNames(std::uint32_t camera, const std::vector<DomeNamedCommand>& commands);
Bytes Analytics(std::uint32_t kind, std::span<const std::uint8_t> taggedStream);
Bytes Text(std::uint32_t index, std::uint32_t kind, std::u16string_view text);
Bytes EmapReply(const std::string& text, std::uint32_t requestId, std::uint32_t type, std::uint32_t status,
                std::span<const std::uint8_t> payload);

// Media frame body: header fields and the payload (picture then metadata).
// `counter` goes into the first bytes, which the client does not read.
Bytes MediaFrame(std::uint8_t camera, std::uint16_t flags, std::uint32_t counter,
                 std::span<const std::uint8_t> picture, std::span<const std::uint8_t> metadata);
// The 8-byte picture prefix of codecs other than JPEG: the size code, then a
// word whose high byte holds the picture flags. Width and height must be
// multiples of 8.
Bytes PicturePrefix(int codec, int width, int height, std::uint8_t pictureFlags);

// The analytics event in the tagged stream: 21 items in their fixed order.
struct AnalyticsEvent {
    std::int32_t valueA = 0;
    std::int64_t int64A = 1;  // > 0: the event is active
    std::int64_t int64B = 0;
    std::int64_t int64C = 0;
    std::uint8_t eventId[16] = {};
    std::int32_t valueB = 0;
    std::int32_t camera = 0;
    std::u16string text = u"Motion";
    std::u16string textA;
    std::u16string textB;
    std::int32_t values4[4] = {};
    std::int32_t valueC = 0;
    std::int32_t values2[2] = {};
    std::u16string textC, textD, textE, textF;
};
Bytes TaggedEvent(const AnalyticsEvent& e);

} // namespace zem::sim::msg
