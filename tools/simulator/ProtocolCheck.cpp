/*
 * Replays a log of client activity in order and returns one line of text for each broken rule. Two
 * tables, one per channel, give the body length and version range of each message type. While
 * walking the records, CheckClientMessages remembers which connections have logged in and whether
 * each channel has had a login, so the records must be in the order they happened. A single
 * message can produce several problems, because most checks run on after an earlier one has
 * failed.
 */
#include "tools/simulator/ProtocolCheck.h"

#include "tools/simulator/Messages.h"

#include <map>
#include <set>

namespace zem::sim {
namespace {

// The largest size_t serves as a marker that no real body length can equal.
constexpr std::size_t kAnyLength = static_cast<std::size_t>(-1);
// The rates a microphone block may carry.
constexpr std::uint32_t kMinMicrophoneRate = 4000;
constexpr std::uint32_t kMaxMicrophoneRate = 48000;

// Both version bounds are inclusive. The ranges {0, 22} and {23, kAll} therefore meet without
// overlap, as for kVidWantedMask and kVidWanted.
struct Rule {
    std::size_t length;        // exact body length, or kAnyLength (checked apart)
    std::uint32_t minVersion;  // allowed when version >= minVersion
    std::uint32_t maxVersion;  // and version <= maxVersion
};

constexpr std::uint32_t kAll = 0xFFFFFFFFu;

const std::map<std::int32_t, Rule>& ControlRules()
{
    // The table is built on the first call and shared by later ones, so handing out a reference is
    // enough.
    static const std::map<std::int32_t, Rule> rules = {
        {msg::kCtlLogin, {60, 0, kAll}},          {msg::kCtlChallengeLogin, {224, 0, kAll}},
        {msg::kCtlKeepAlive, {4, 0, kAll}},       {msg::kCtlOutput, {2, 0, kAll}},
        {msg::kCtlDome, {52, 0, kAll}},           {msg::kCtlConfirmAlarm, {5, 0, kAll}},
        {msg::kCtlDisplayInUse, {4, 5, kAll}},    {msg::kCtlAudioSelect, {12, 5, kAll}},
        {msg::kCtlAudioMask, {12, 10, kAll}},     {msg::kCtlConnected, {12, 10, kAll}},
        {msg::kCtlSelection, {16, 35, kAll}},     {msg::kCtlMicrophone, {kAnyLength, 0, kAll}},
        {msg::kCtlCameraSwitch, {20, 19, kAll}},  {msg::kCtlDomeInfoRequest, {16, 25, kAll}},
        {msg::kCtlHello77, {16, 39, kAll}},       {msg::kCtlButton, {16, 38, kAll}},
        {msg::kCtlEmapRequest, {72, 0, kAll}},
    };
    return rules;
}

const std::map<std::int32_t, Rule>& VideoRules()
{
    static const std::map<std::int32_t, Rule> rules = {
        {msg::kVidLogin, {61, 0, kAll}},         {msg::kVidChallengeLogin, {224, 0, kAll}},
        {msg::kVidKeepAlive, {1, 0, kAll}},      {msg::kVidItemRequest, {2, 0, kAll}},
        {msg::kVidDisplayInUse, {4, 0, kAll}},   {msg::kVidWantedMask, {4, 0, 22}},
        {msg::kVidUserCommand, {20, 10, kAll}},  {msg::kVidLocalRecord, {28, 22, kAll}},
        {msg::kVidWanted, {16, 23, kAll}},       {msg::kVidServerSelect, {16, 23, kAll}},
        {msg::kVidCodec, {16, 23, kAll}},        {msg::kVidFrameRate, {16, 23, kAll}},
        {msg::kVidQuality, {20, 23, kAll}},      {msg::kVidOldQuality, {16, 3, 22}},
        {msg::kVidPictureSize, {44, 23, kAll}},
    };
    return rules;
}

// The channel has to be looked at before the type: 34 is a keep-alive on the control connection
// but kVidLocalRecord on a video connection.
bool IsLoginOrKeepAlive(const Record& r)
{
    if (r.channel == Channel::Control)
        return r.type == msg::kCtlLogin || r.type == msg::kCtlChallengeLogin || r.type == msg::kCtlKeepAlive;
    return r.type == msg::kVidLogin || r.type == msg::kVidChallengeLogin || r.type == msg::kVidKeepAlive;
}

std::string Where(const Record& r)
{
    return std::string(ToString(r.channel)) + " #" + std::to_string(r.conn) + " message " + std::to_string(r.type);
}

} // namespace

std::vector<std::string> CheckClientMessages(const std::vector<Record>& records, const CheckOptions& options)
{
    std::vector<std::string> problems;
    std::set<std::uint64_t> loggedIn;
    bool controlIn = false, videoIn = false;
    const std::uint32_t v = options.version;
    for (const auto& r : records) {
        // A login counts twice: for its own connection, and for the channel as a whole. Nothing
        // clears either mark later in the log, and a login on any video connection sets videoIn.
        if (r.kind == EventKind::LoggedIn) {
            loggedIn.insert(r.conn);
            (r.channel == Channel::Control ? controlIn : videoIn) = true;
            continue;
        }
        if (r.kind != EventKind::Message)
            continue;
        const auto& rules = r.channel == Channel::Control ? ControlRules() : VideoRules();
        const auto it = rules.find(r.type);
        // Without a rule there is no length or version to compare with, so the message is reported
        // once and the other checks are passed over.
        if (it == rules.end()) {
            problems.push_back(Where(r) + ": not a message a client sends on this connection");
            continue;
        }
        const Rule& rule = it->second;
        // This branch applies the microphone layout to every rule marked kAnyLength, so another
        // type of variable length would need a branch of its own. The size test comes first
        // because the following reads need the 12 header bytes. A first word of 320 calls for a
        // body of 332 bytes. Only the first fault found in a block is reported.
        if (rule.length == kAnyLength) {
            // The microphone block counts its own samples: whole 16-bit
            // samples, at a rate a microphone runs at, and a zero word.
            if (r.body.size() < 12 || r.body.size() != 12 + static_cast<std::size_t>(ReadU32(r.body, 0)))
                problems.push_back(Where(r) + ": length disagrees with its sample count");
            else if (ReadU32(r.body, 0) % 2 != 0)
                problems.push_back(Where(r) + ": an odd number of sample bytes");
            else if (ReadU32(r.body, 4) < kMinMicrophoneRate || ReadU32(r.body, 4) > kMaxMicrophoneRate)
                problems.push_back(Where(r) + ": sample rate " + std::to_string(ReadU32(r.body, 4)));
            else if (ReadU32(r.body, 8) != 0)
                problems.push_back(Where(r) + ": third word not 0");
        } else if (r.body.size() != rule.length) {
            problems.push_back(Where(r) + ": length " + std::to_string(r.body.size()) + ", expected " +
                               std::to_string(rule.length));
        }
        // Logins and keep-alives have had their length checked by now, but they are exempt from
        // the login order and the version range.
        if (IsLoginOrKeepAlive(r))
            continue;
        // The microphone and the e-map channel do not wait for the connected state.
        const bool free = r.channel == Channel::Control && (r.type == msg::kCtlMicrophone || r.type == msg::kCtlEmapRequest);
        // The sender's own connection must be logged in, and so must at least one connection on
        // each channel. A control message sent after the control login but before any video login
        // is still reported.
        if (!free && (!loggedIn.count(r.conn) || !controlIn || !videoIn))
            problems.push_back(Where(r) + ": sent before both channels were logged in");
        // A stream connection asks for its camera at any version.
        const bool streamRequest = options.streams && r.channel == Channel::Video &&
                                   (r.type == msg::kVidWanted || r.type == msg::kVidDisplayInUse);
        // With options.streams set, kVidWanted passes even at version 20, although its table range
        // starts at 23.
        if (!streamRequest && (v < rule.minVersion || v > rule.maxVersion))
            problems.push_back(Where(r) + ": not allowed at protocol version " + std::to_string(v));
        if (r.channel == Channel::Video && r.type == msg::kVidItemRequest) {
            const auto kind = ReadU8(r.body, 0);
            // Kind 5 needs version 10 or later and kind 7 version 35 or later. The table cannot
            // express this, since its range covers the whole message type.
            if ((kind == 5 && v <= 9) || (kind == 7 && v <= 34))
                problems.push_back(Where(r) + ": item kind " + std::to_string(kind) + " not allowed at version " +
                                   std::to_string(v));
        }
        // The table already limits this message to versions 3 to 22, so camera 16 is accepted only
        // at 21 and 22.
        if (r.channel == Channel::Video && r.type == msg::kVidOldQuality && v <= 20 && ReadU32(r.body, 0) > 15)
            problems.push_back(Where(r) + ": camera above 15 at version " + std::to_string(v));
    }
    return problems;
}

} // namespace zem::sim
