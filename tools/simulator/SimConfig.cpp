/*
 * Turns the simulator's ini text into a SimConfig and supplies the helper methods of ServerConfig.
 * Parse walks the text line by line; a section header opens a new ServerConfig, and a ServerKeys
 * object bound to it applies the keys that follow. Errors travel back as texts, empty meaning
 * success, and the first one ends the parse with the line number in front, so a caller gets a
 * whole configuration or none. Work that depends on a complete section, such as default names and
 * the e-map, waits for ServerKeys::Finish, which must run before the next section is opened. The
 * small parsers at the top check the full text of a value and its range.
 */
#include "tools/simulator/SimConfig.h"

#include "platform/base/CodePage.h"
#include "tools/simulator/EmapFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace zem::sim {

bool IsH264Codec(int codecId)
{
    // The codec ids whose pictures carry H.264 in this installation.
    return codecId == 1 || codecId == 2 || codecId == 5;
}

namespace {

// Bit i of the result stands for slot i, so cameras in slots 0 and 3 give binary 1001, which is 9.
// The 32 slots of kMaxItems just fill the 32-bit mask; more slots would shift past its end.
std::uint32_t MaskOf(auto const& items)
{
    std::uint32_t m = 0;
    for (int i = 0; i < kMaxItems; ++i)
        if (items[i].present)
            m |= 1u << i;
    return m;
}

// Cuts white space from both ends; a blank text gives an empty string because a meets b. The casts
// matter for UTF-8 text: isspace is undefined for the negative values a plain char can hold.
std::string Trim(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

// Gives one part more than there are separators, each trimmed, and keeps empty parts: "a,,b" gives
// "a", "" and "b". An empty text gives a single empty part, so callers can read parts[0] without a
// check.
std::vector<std::string> Split(std::string_view s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto pos = s.find(sep, start);
        parts.push_back(Trim(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start)));
        if (pos == std::string_view::npos)
            return parts;
        start = pos + 1;
    }
}

// Accepts decimal, or hexadecimal after 0x, and needs the whole text to be used up: "0x1F" gives
// 31, while "12ab", "-1" and values above 32 bits fail. A leading zero does not mean octal, so
// "010" is 10. After a failure out may already hold the digits before the junk.
bool ParseU32(const std::string& s, std::uint32_t& out)
{
    if (s.empty())
        return false;
    int base = 10;
    std::string_view v = s;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out, base);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// The limits are compared as unsigned numbers, so lo and hi must not be negative. Unlike ParseU32
// it leaves out untouched on failure, which lets the caller's default stand.
bool ParseInt(const std::string& s, int lo, int hi, int& out)
{
    std::uint32_t v;
    if (!ParseU32(s, v) || v < static_cast<std::uint32_t>(lo) || v > static_cast<std::uint32_t>(hi))
        return false;
    out = static_cast<int>(v);
    return true;
}

// The words are matched exactly, so "Yes" or "TRUE" is an error and not a silent false. On failure
// out keeps its value.
bool ParseBool(const std::string& s, bool& out)
{
    if (s == "1" || s == "yes" || s == "on" || s == "true") {
        out = true;
        return true;
    }
    if (s == "0" || s == "no" || s == "off" || s == "false") {
        out = false;
        return true;
    }
    return false;
}

// Needs exactly two digits for each of the n bytes, with no separators. Checking r.ptr rejects a
// pair such as "1g", where from_chars would otherwise stop after the first digit and report
// success. Bytes before a bad pair have already been written to out.
bool ParseHex(const std::string& s, std::uint8_t* out, std::size_t n)
{
    if (s.size() != 2 * n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned v = 0;
        const auto r = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + 2 * i + 2)
            return false;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// Replaces what out held. An empty file counts as read and leaves out empty; false means that the
// file could not be opened.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Takes a name or one of the ids 0, 1, 2 and 5. The range check alone is not enough: "3" passes
// ParseInt and is stored in out before the codec test turns it down, so a false result must end
// the parse, as it does in Camera.
bool ParseVideoCodec(const std::string& s, int& out)
{
    if (s == "jpeg") {
        out = kCodecJpeg;
        return true;
    }
    if (s == "h264") {
        out = kCodecH264;
        return true;
    }
    return ParseInt(s, 0, 50, out) && (out == kCodecJpeg || IsH264Codec(out));
}

bool ParseSoundCodec(const std::string& s, int& out)
{
    if (s == "pcm16")
        out = kSoundCodecPcm16;
    else if (s == "mulaw")
        out = kSoundCodecMuLaw;
    else if (s == "alaw")
        out = kSoundCodecALaw;
    else
        return false;
    return true;
}

// One key of a [server NAME] section. Returns an error text, empty on success.
class ServerKeys {
public:
    // Keeps a reference to the ServerConfig, which lives in a vector. The object is therefore good
    // only until that vector grows; Parse finishes it before adding the next server.
    ServerKeys(ServerConfig& cfg, std::string baseDir) : m_cfg(cfg), m_baseDir(std::move(baseDir)) {}

    // Routes a key by its dotted parts. "port" has one part and goes to Server; "camera.3.name"
    // picks slot 3 and passes "name" on to Camera; "camera.0.dome_command.46" has four parts, and
    // the last two are joined again to "dome_command.46". A slot outside 0..31 is reported as an
    // unknown key.
    std::string Apply(const std::string& key, const std::string& value)
    {
        const auto parts = Split(key, '.');
        if (parts.size() == 1)
            return Server(key, value);
        if (parts[0] == "user" && parts.size() == 2) {
            m_cfg.users[parts[1]] = value;
            return {};
        }
        if (parts[0] == "emap_image" && parts.size() == 2)
            return EmapImage(parts[1], value);
        if (parts[0] == "audio_text" && parts.size() == 2) {
            int i;
            if (!ParseInt(parts[1], 0, 255, i))
                return "bad audio text index";
            // Grows the list to reach the index, so lines may come in any order. If index 5 comes
            // first the list gets six entries, and 0 to 4 stay empty until their own lines fill
            // them; the server skips empty texts when it sends the list.
            if (m_cfg.audioTexts.size() <= static_cast<std::size_t>(i))
                m_cfg.audioTexts.resize(static_cast<std::size_t>(i) + 1);
            m_cfg.audioTexts[static_cast<std::size_t>(i)] = value;
            return {};
        }
        int index;
        if (parts.size() < 3 || !ParseInt(parts[1], 0, kMaxItems - 1, index))
            return "unknown key";
        // At least three parts are certain here, so parts[3] exists whenever it is read. Keys with
        // five or more parts are turned down just below, before sub is used.
        const std::string sub = parts.size() == 3 ? parts[2] : parts[2] + "." + parts[3];
        if (parts.size() > 4)
            return "unknown key";
        if (parts[0] == "camera")
            return Camera(m_cfg.cameras[index], sub, value);
        if (parts[0] == "input")
            return Input(m_cfg.inputs[index], sub, value);
        if (parts[0] == "output")
            return Output(m_cfg.outputs[index], sub, value);
        if (parts[0] == "audio")
            return Audio(m_cfg.audio[index], sub, value);
        return "unknown key";
    }

    // Ends the section: default names for items without one, then the e-map.
    std::string Finish()
    {
        // Names are filled in only now, so that a name given anywhere in the section wins over the
        // default. The built-in e-map comes after them because it is made from the server's text
        // and the masks of the items present, which any line of the section can change.
        NameItems(m_cfg.cameras, "Camera ");
        NameItems(m_cfg.inputs, "Input ");
        NameItems(m_cfg.outputs, "Output ");
        NameItems(m_cfg.audio, "Audio ");
        if (m_emap.empty())
            return {};
        if (m_emap == "builtin") {
            m_cfg.OfferDefaultEmap();
            return {};
        }
        if (!ReadFile(Path(m_emap), m_cfg.emap))
            return "cannot read e-map file " + m_emap;
        return {};
    }

private:
    // Only adds items and never removes any, so a count and single keys combine: "cameras = 2"
    // with a "camera.5.name" line leaves slots 0, 1 and 5 present, whichever comes first.
    template <typename T>
    static void AddFirst(T (&items)[kMaxItems], int n)
    {
        for (int i = 0; i < n; ++i)
            items[i].present = true;
    }

    // Slots count from 0 but default names from 1, so slot 0 becomes "Camera 1".
    template <typename T>
    static void NameItems(T (&items)[kMaxItems], const char* prefix)
    {
        for (int i = 0; i < kMaxItems; ++i)
            if (items[i].present && items[i].name.empty())
                items[i].name = prefix + std::to_string(i + 1);
    }

    // Relative file names are taken from the configuration file's directory, so the program can be
    // started from anywhere. Without a base directory, as with ParseSimConfig, they are left to
    // the working directory.
    std::string Path(const std::string& p) const
    {
        if (p.empty() || p[0] == '/' || m_baseDir.empty())
            return p;
        return m_baseDir + "/" + p;
    }

    // The returns of the form "condition ? (assignment, "") : error" store the value and yield the
    // empty text that means success. The port stops at 65534 because the control port is the next
    // one up and must still fit in 16 bits.
    std::string Server(const std::string& key, const std::string& v)
    {
        int n;
        std::uint32_t u;
        if (key == "bind")
            m_cfg.bindAddress = v;
        else if (key == "port")
            return ParseInt(v, 0, 65534, n) ? (m_cfg.port = static_cast<std::uint16_t>(n), "") : "bad port";
        else if (key == "version")
            return ParseU32(v, m_cfg.version) ? "" : "bad version";
        else if (key == "server_value")
            return ParseU32(v, m_cfg.serverValue) ? "" : "bad server value";
        else if (key == "text")
            m_cfg.text = v;
        else if (key == "login") {
            if (v == "plain")
                m_cfg.login = LoginMode::Plain;
            else if (v == "challenge")
                m_cfg.login = LoginMode::Challenge;
            else
                return "login must be plain or challenge";
        } else if (key == "challenge_text")
            m_cfg.challengeText = v;
        else if (key == "challenge_value")
            return ParseU32(v, u) ? (m_cfg.challengeValue = u, "") : "bad challenge value";
        else if (key == "time_limit")
            return ParseU32(v, m_cfg.timeLimitSec) ? "" : "bad time limit";
        else if (key == "state_interval_ms")
            return ParseInt(v, 0, 3600000, m_cfg.stateIntervalMs) ? "" : "bad interval";
        else if (key == "audio_packet_ms")
            return ParseInt(v, 0, 1000, m_cfg.audioPacketMs) ? "" : "audio_packet_ms must be 0..1000";
        else if (key == "audio_codec")
            return ParseSoundCodec(v, m_cfg.audioCodec) ? "" : "audio codec must be pcm16, mulaw or alaw";
        else if (key == "user_state") {
            const auto p = Split(v, ',');
            if (p.size() != 2 || !ParseU32(p[0], m_cfg.userStateA) || !ParseU32(p[1], m_cfg.userStateB))
                return "user_state must be A,B";
        } else if (key == "input_toggle_ms")
            return ParseInt(v, 0, 3600000, m_cfg.inputToggleMs) ? "" : "bad interval";
        else if (key == "analytics_ms")
            return ParseInt(v, 0, 3600000, m_cfg.analyticsMs) ? "" : "bad interval";
        else if (key == "emap")
            m_emap = v;
        else if (key == "watermark_id") {
            // Either watermark key may come first. The emplace runs only when there is no
            // watermark yet; doing it each time would wipe the half that the other line has set.
            if (!m_cfg.watermark)
                m_cfg.watermark.emplace();
            return ParseHex(v, m_cfg.watermark->id, 16) ? "" : "watermark_id must be 32 hex digits";
        } else if (key == "watermark_key") {
            if (!m_cfg.watermark)
                m_cfg.watermark.emplace();
            return ParseHex(v, m_cfg.watermark->key, 8) ? "" : "watermark_key must be 16 hex digits";
        }
        else if (key == "cameras")
            return ParseInt(v, 0, kMaxItems, n) ? (AddFirst(m_cfg.cameras, n), "") : "bad camera count";
        else if (key == "inputs")
            return ParseInt(v, 0, kMaxItems, n) ? (AddFirst(m_cfg.inputs, n), "") : "bad input count";
        else if (key == "outputs")
            return ParseInt(v, 0, kMaxItems, n) ? (AddFirst(m_cfg.outputs, n), "") : "bad output count";
        else if (key == "audio")
            return ParseInt(v, 0, kMaxItems, n) ? (AddFirst(m_cfg.audio, n), "") : "bad audio channel count";
        else
            return "unknown key";
        return {};
    }

    std::string EmapImage(const std::string& guid, const std::string& path)
    {
        // GUIDs are stored in lower case because the server lowers the text of a picture request
        // before it looks it up. Just the length of 36 is checked, not the form of the GUID.
        std::string key = guid;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (key.size() != 36)
            return "e-map image key must be a GUID of 36 characters";
        if (!ReadFile(Path(path), m_cfg.emapImages[key]))
            return "cannot read e-map image " + path;
        return {};
    }

    static std::string Camera(CameraConfig& c, const std::string& k, const std::string& v)
    {
        // Naming a camera in any key makes it present, so a section needs no "cameras" count.
        // Input, Output and Audio follow the same rule.
        c.present = true;
        bool b;
        if (k == "name")
            c.name = v;
        else if (k == "size") {
            const auto p = Split(v, 'x');
            if (p.size() != 2 || !ParseInt(p[0], 16, 4080, c.width) || !ParseInt(p[1], 16, 4080, c.height))
                return "size must be WIDTHxHEIGHT, 16..4080";
            // 1920x1080 passes, since 1080 is 135 times 8, while 1920x1084 is refused. The range
            // check above has already stored both numbers, which does no harm because an error
            // discards the configuration.
            if (c.width % 8 || c.height % 8)
                return "width and height must be multiples of 8";
        } else if (k == "fps")
            return ParseInt(v, 1, 60, c.fps) ? "" : "fps must be 1..60";
        else if (k == "codec")
            return ParseVideoCodec(v, c.codec) ? "" : "codec must be jpeg, h264 or an id of 0, 1, 2 or 5";
        else if (k == "quality")
            return ParseInt(v, 1, 100, c.jpegQuality) ? "" : "quality must be 1..100";
        else if (k == "gop")
            return ParseInt(v, 1, 600, c.gop) ? "" : "gop must be 1..600";
        else if (k == "clip_frames")
            return ParseInt(v, 0, 3000, c.clipFrames) ? "" : "clip_frames must be 0..3000";
        else if (k == "max_fps")
            return ParseInt(v, 0, 60, c.maxFps) ? "" : "max_fps must be 0..60";
        else if (k == "flags")
            return ParseU32(v, c.flags) ? "" : "bad flags";
        else if (k == "dome") {
            int d;
            if (!ParseInt(v, 0, 7, d))
                return "dome must be 0..7 (bits: controllable, sequence running, click to position)";
            // Replaces the three dome bits and leaves the other flags alone: flags 0x2F with dome
            // 1 become 0x29. A later "flags" line overwrites the whole word, so the order of the
            // two keys in the file matters.
            c.flags = (c.flags & ~7u) | static_cast<std::uint32_t>(d);
        } else if (k == "fisheye" || k == "inverted" || k == "switch") {
            if (!ParseBool(v, b))
                return "expected 0 or 1";
            const std::uint32_t bit = k == "fisheye" ? 0x20 : k == "inverted" ? 0x40 : 0x08;
            c.flags = b ? (c.flags | bit) : (c.flags & ~bit);
        } else if (k == "values") {
            const auto p = Split(v, ',');
            if (p.size() != 4)
                return "values must be four numbers";
            for (int i = 0; i < 4; ++i)
                if (!ParseU32(p[static_cast<std::size_t>(i)], c.values[i]))
                    return "bad value";
        } else if (k == "dome_ack")
            return ParseBool(v, c.domeAckCommands) ? "" : "expected 0 or 1";
        else if (k == "dome_unsupported") {
            // Codes are switched off one by one and several lines add up; no key switches a code
            // on again.
            for (const auto& code : Split(v, ',')) {
                int n;
                if (!ParseInt(code, 0, kDomeCommands - 1, n))
                    return "dome command codes are 0..141";
                c.domeSupported[static_cast<std::size_t>(n)] = false;
            }
        } else if (k.rfind("dome_command.", 0) == 0) {
            int code;
            const auto p = Split(v, ',');
            // 13 is the length of "dome_command.", so substr leaves the code. A comma is required,
            // though the name after it may be empty.
            if (!ParseInt(k.substr(13), 0, kDomeCommands - 1, code) || p.size() < 2)
                return "dome_command.CODE = KIND,NAME";
            DomeNamedCommand cmd;
            cmd.code = static_cast<std::uint32_t>(code);
            if (!ParseU32(p[0], cmd.kind))
                return "bad dome command kind";
            // The name is cut from the raw value after its first comma, not taken from p[1], so a
            // name may hold commas itself: "1,Home, left" gives "Home, left".
            cmd.name = Trim(v.substr(v.find(',') + 1));
            c.domeNamed.push_back(cmd);
        } else if (k == "signal" || k == "motion" || k == "indicator") {
            if (!ParseBool(v, b))
                return "expected 0 or 1";
            (k == "signal" ? c.signal : k == "motion" ? c.motion : c.indicator) = b;
        } else if (k == "metadata") {
            int n;
            if (!ParseInt(v, 0, 65536, n))
                return "metadata must be 0..65536 bytes";
            c.metadataBytes = static_cast<std::size_t>(n);
        } else
            return "unknown camera key";
        return {};
    }

    static std::string Input(InputConfig& in, const std::string& k, const std::string& v)
    {
        in.present = true;
        if (k == "name")
            in.name = v;
        else if (k == "alarm")
            return ParseBool(v, in.alarm) ? "" : "expected 0 or 1";
        else
            return "unknown input key";
        return {};
    }

    static std::string Output(OutputConfig& out, const std::string& k, const std::string& v)
    {
        out.present = true;
        if (k == "name")
            out.name = v;
        else if (k == "state")
            return ParseBool(v, out.state) ? "" : "expected 0 or 1";
        else
            return "unknown output key";
        return {};
    }

    static std::string Audio(AudioConfig& a, const std::string& k, const std::string& v)
    {
        a.present = true;
        if (k == "name")
            a.name = v;
        else if (k == "rate")
            return ParseInt(v, 4000, 48000, a.sampleRate) ? "" : "rate must be 4000..48000";
        else if (k == "tone")
            return ParseInt(v, 0, 20000, a.toneHz) ? "" : "tone must be 0..20000 Hz";
        else
            return "unknown audio key";
        return {};
    }

    ServerConfig& m_cfg;
    std::string m_baseDir;
    // The e-map file or "builtin" named in the section, kept until Finish because the file is
    // loaded or the plan built there.
    std::string m_emap;
};

std::optional<SimConfig> Parse(const std::string& text, const std::string& baseDir, std::string* error)
{
    SimConfig cfg;
    std::optional<ServerKeys> keys;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being read at the moment of the
    // failure.
    auto fail = [&](const std::string& what) -> std::optional<SimConfig> {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    auto finishServer = [&]() -> std::string { return keys ? keys->Finish() : std::string(); };

    while (std::getline(in, line)) {
        ++lineNo;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        if (t.front() == '[') {
            if (t.back() != ']')
                return fail("unterminated section");
            const auto words = Split(t.substr(1, t.size() - 2), ' ');
            if (words.empty() || words[0] != "server")
                return fail("only [server NAME] sections are known");
            // The section before is closed while its reference is still good; the emplace_back
            // below may move the servers to new memory. An e-map file that cannot be read is thus
            // reported at the next section header or at the end of the text.
            if (auto e = finishServer(); !e.empty())
                return fail(e);
            if (cfg.servers.size() >= 64)
                return fail("at most 64 servers");
            cfg.servers.emplace_back();
            // The new server is already counted, so the first unnamed one is "server1". Just the
            // first word after "server" is used as the name.
            cfg.servers.back().name = words.size() > 1 ? words[1] : "server" + std::to_string(cfg.servers.size());
            keys.emplace(cfg.servers.back(), baseDir);
            continue;
        }
        // The first equals sign divides the line, so a value such as a password may contain more
        // of them.
        const auto eq = t.find('=');
        if (eq == std::string::npos)
            return fail("expected KEY = VALUE");
        if (!keys)
            return fail("key outside a [server NAME] section");
        const std::string key = Trim(std::string_view(t).substr(0, eq));
        const std::string value = Trim(std::string_view(t).substr(eq + 1));
        if (auto e = keys->Apply(key, value); !e.empty())
            return fail(key + ": " + e);
    }
    // The last section has no header after it to close it, so it is finished here.
    if (auto e = finishServer(); !e.empty())
        return fail(e);
    if (cfg.servers.empty())
        return fail("no [server NAME] section");
    return cfg;
}

} // namespace

std::uint32_t ServerConfig::CameraMask() const { return MaskOf(cameras); }
std::uint32_t ServerConfig::InputMask() const { return MaskOf(inputs); }
std::uint32_t ServerConfig::OutputMask() const { return MaskOf(outputs); }
std::uint32_t ServerConfig::AudioMask() const { return MaskOf(audio); }

// An explicit 0 counts as set, because the optional tells "not given" from zero. Otherwise the
// value follows the e-map: 8 when there is one, 0 when there is none.
std::uint32_t ServerConfig::EffectiveChallengeValue() const
{
    if (challengeValue)
        return *challengeValue;
    return emap.empty() ? 0u : 8u;
}

// Takes the masks and text as they are at this moment, so items must be set up first; a camera
// added later is not on the plan. An e-map set before is replaced, while pictures under other
// GUIDs stay.
void ServerConfig::OfferDefaultEmap()
{
    emap = BuildDefaultEmap(Utf8ToWide(text), CameraMask(), InputMask(), OutputMask(), AudioMask());
    emapImages[kDefaultPlanGuid] = BuildPlanPicture();
}

// Sets the exact number, unlike the "cameras" key: slots from n up are switched off, though they
// keep their settings and names in case they come back. Values above 32 mean all slots and
// negative ones mean none.
void ServerConfig::SetCameraCount(int n)
{
    for (int i = 0; i < kMaxItems; ++i) {
        cameras[i].present = i < n;
        if (cameras[i].present && cameras[i].name.empty())
            cameras[i].name = "Camera " + std::to_string(i + 1);
    }
}

void ServerConfig::SetInputCount(int n)
{
    for (int i = 0; i < kMaxItems; ++i) {
        inputs[i].present = i < n;
        if (inputs[i].present && inputs[i].name.empty())
            inputs[i].name = "Input " + std::to_string(i + 1);
    }
}

void ServerConfig::SetOutputCount(int n)
{
    for (int i = 0; i < kMaxItems; ++i) {
        outputs[i].present = i < n;
        if (outputs[i].present && outputs[i].name.empty())
            outputs[i].name = "Output " + std::to_string(i + 1);
    }
}

void ServerConfig::SetAudioCount(int n)
{
    for (int i = 0; i < kMaxItems; ++i) {
        audio[i].present = i < n;
        if (audio[i].present && audio[i].name.empty())
            audio[i].name = "Audio " + std::to_string(i + 1);
    }
}

std::optional<SimConfig> ParseSimConfig(const std::string& text, std::string* error)
{
    return Parse(text, std::string(), error);
}

// "conf/sim.ini" makes "conf" the base for files named in the configuration; a bare file name uses
// the working directory.
std::optional<SimConfig> LoadSimConfig(const std::string& path, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    return Parse(std::string(bytes.begin(), bytes.end()), dir, error);
}

} // namespace zem::sim
