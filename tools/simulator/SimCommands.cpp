/*
 * Runs one text command against the simulator and returns the answer as text. RunCommand reads the
 * command word, answers help and list at once, then looks up the named server and reads the
 * remaining words as the command needs them. Words that do not parse give back a usage or error
 * text before any call on the server is made. A branch that completes ends in "ok", which says
 * that the call was made, not what a client did with the result. Nothing is kept here between
 * calls; lasting effects live in the Simulator and its servers.
 */
#include "tools/simulator/SimCommands.h"

#include "platform/base/CodePage.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace zem::sim {

// This text is maintained by hand: a new command needs a line here, a branch in RunCommand and
// usually a usage string of its own there.
const char* const kCommandHelp =
    "commands (SERVER is a server name; TARGET is control, video or all):\n"
    "  list\n"
    "  event SERVER EVENT INDEX          control message 10\n"
    "  input SERVER N on|off             input alarm (events 22/23)\n"
    "  contact SERVER N on|off           input contact (events 12/13)\n"
    "  output SERVER N on|off            output state (events 10/11)\n"
    "  history SERVER N                  input N's last ten alarm times (control message 33)\n"
    "  state SERVER CAMERA SIGNAL MOTION INDICATOR   (0 or 1 each)\n"
    "  analytics SERVER CAMERA [TEXT]\n"
    "  text SERVER INDEX TEXT            control message 81\n"
    "  timelimit SERVER SECONDS          video message 33\n"
    "  userstate SERVER A [B]            video message 50: the user state (A 1 asks, 2 asks for a value, 0 closes)\n"
    "  dome SERVER CAMERA BITS           dome status bits 0..2, described again (video message 6)\n"
    "  close SERVER TARGET [reset]\n"
    "  stall SERVER TARGET on|off\n"
    "  hanglogin SERVER TARGET on|off    logins get no answer (keep-alives do)\n"
    "  malformed SERVER TARGET type|negative|oversized|maxlength|wronglength|unknownitem|truncated\n"
    "  badframe SERVER CAMERA length|trailer|nopicture|camera|short\n"
    "  burst SERVER CAMERA COUNT\n"
    "  format SERVER CAMERA WxH jpeg|h264  change size and codec mid-stream\n"
    "  refuse SERVER TARGET STATUS|off [hello]\n"
    "  chunk SERVER BYTES                split writes (0: whole)\n"
    "  restart SERVER MILLISECONDS\n"
    "  badaudio SERVER short|count|stamp|overlong|channel|rate   one malformed audio packet\n"
    "  audio SERVER CHANNEL on|off RATE  an audio channel comes, goes or changes rate\n"
    "  mic SERVER FILE                   save the microphone received so far as WAV\n"
    "  quit\n";

namespace {

// On an unknown word t is left unassigned, so the caller must not read it after a false result.
bool ParseTarget(const std::string& s, Target& t)
{
    if (s == "control")
        t = Target::Control;
    else if (s == "video")
        t = Target::Video;
    else if (s == "all")
        t = Target::All;
    else
        return false;
    return true;
}

// Every word other than "on" and "1" counts as off, including a missing word, "ON" or a
// misspelling. Commands that use it do not report such words.
bool OnOff(const std::string& s) { return s == "on" || s == "1"; }

} // namespace

std::string RunCommand(Simulator& sim, const std::string& line)
{
    std::istringstream in(line);
    std::string cmd, name;
    in >> cmd;
    // Extraction skips white space, so a line of blanks also leaves cmd empty and gets an empty
    // answer instead of an error.
    if (cmd.empty())
        return {};
    if (cmd == "help")
        return kCommandHelp;
    // This has to come before the server lookup, because list takes no server name.
    if (cmd == "list") {
        std::ostringstream out;
        for (std::size_t i = 0; i < sim.Count(); ++i) {
            auto& s = sim.Server(i);
            out << s.Name() << ": video port " << s.VideoPort() << ", control port " << s.ControlPort() << "\n";
            // The stream stays in hexadecimal until told otherwise. Without the std::dec at the
            // end, the next connection's number would be printed in hexadecimal too, so 12 would
            // appear as "#c".
            for (const auto& c : s.Connections())
                out << "  #" << c.id << " " << ToString(c.channel) << (c.loggedIn ? " logged in as \"" + c.user + "\"" : "")
                    << " wanted 0x" << std::hex << c.wantedMask << std::dec << "\n";
        }
        return out.str();
    }
    in >> name;
    // The lookup comes before the command word is checked, so a misspelled command with an unknown
    // server is answered with the missing server. From here on s is not null.
    SimServer* s = sim.Find(name);
    if (!s)
        return "no server \"" + name + "\"";
    // These hold words for whichever branch runs. They start empty, and several branches rely on
    // that to recognise an argument that was not given.
    std::string a, b, c;
    if (cmd == "event") {
        std::uint32_t ev = 0, idx = 0;
        if (!(in >> ev >> idx))
            return "event SERVER EVENT INDEX";
        s->SendEvent(ev, idx);
    } else if (cmd == "input" || cmd == "contact" || cmd == "output") {
        int n = 0;
        // The number only has to parse; its range is not checked in this branch, and it is passed
        // on as typed.
        if (!(in >> n >> a))
            return cmd + " SERVER N on|off";
        if (cmd == "input")
            s->SetInputAlarm(n, OnOff(a));
        else if (cmd == "contact")
            s->SetInputContact(n, OnOff(a));
        else
            s->SetOutput(n, OnOff(a));
    } else if (cmd == "history") {
        int n = 0;
        // The range is tested before the call, so a negative number or one from kMaxItems up gets
        // the usage text and no message is sent.
        if (!(in >> n) || n < 0 || n >= kMaxItems)
            return "history SERVER INPUT(0-31)";
        s->SendInputHistory(n);
    } else if (cmd == "state") {
        int cam = 0, sig = 0, mot = 0, ind = 0;
        // The words come as signal, motion, indicator, whereas msg::StateMasks takes motion before
        // signal. Keep the two orders apart when changing either.
        if (!(in >> cam >> sig >> mot >> ind))
            return "state SERVER CAMERA SIGNAL MOTION INDICATOR";
        s->SetCameraState(cam, sig, mot, ind);
    } else if (cmd == "analytics") {
        // Only the camera and, if given, the text differ from the defaults of AnalyticsEvent. The
        // default int64A of 1 makes the event an active one.
        msg::AnalyticsEvent e;
        if (!(in >> e.camera))
            return "analytics SERVER CAMERA [TEXT]";
        // The text is the rest of the line, inner spaces included: "analytics S 3 Person at door"
        // sends "Person at door". Without a text, a stays empty and the default "Motion" is kept.
        std::getline(in >> std::ws, a);
        if (!a.empty())
            e.text = Utf8ToWide(a);
        s->SendAnalytics(e);
    } else if (cmd == "text") {
        std::uint32_t idx = 0;
        if (!(in >> idx))
            return "text SERVER INDEX TEXT";
        // Unlike analytics, an empty text is passed on as it is. Blanks before the text are
        // dropped, those within or after it are kept.
        std::getline(in >> std::ws, a);
        s->SendText(idx, Utf8ToWide(a));
    } else if (cmd == "dome") {
        int cam = 0;
        std::uint32_t bits = 0;
        // The limit of 7 admits just the three status bits 0 to 2; 5, for example, sets bits 0 and
        // 2.
        if (!(in >> cam >> bits) || cam < 0 || cam >= kMaxItems || bits > 7)
            return "dome SERVER CAMERA(0-31) BITS(0-7)";
        s->SetDomeFlags(cam, bits);
    } else if (cmd == "timelimit") {
        std::uint32_t sec = 0;
        if (!(in >> sec))
            return "timelimit SERVER SECONDS";
        s->SendTimeLimit(sec);
    } else if (cmd == "userstate") {
        std::uint32_t stateA = 0, stateB = 0;
        if (!(in >> stateA))
            return "userstate SERVER A [B]";
        // B is optional, so a failed read is no error here. The reset matters for a number too
        // large for 32 bits, where the failed extraction stores the largest value instead of 0.
        if (!(in >> stateB))
            stateB = 0;
        s->SendUserState(stateA, stateB);
    } else if (cmd == "close" || cmd == "stall" || cmd == "hanglogin" || cmd == "malformed" || cmd == "refuse") {
        // t has no value until ParseTarget succeeds, which is why a bad target returns before any
        // of the calls below. Missing words are not an error at this point: b and c just stay
        // empty, so "close S all" closes without reset and "stall S all" means off.
        Target t;
        in >> a >> b >> c;
        if (!ParseTarget(a, t))
            return cmd + ": TARGET is control, video or all";
        if (cmd == "close")
            s->CloseConnections(t, b == "reset");
        else if (cmd == "stall")
            s->SetStalled(t, OnOff(b));
        else if (cmd == "hanglogin")
            s->SetLoginUnanswered(t, OnOff(b));
        else if (cmd == "refuse") {
            // The word "off" passes an empty optional, which is distinct from a status of 0.
            // Without "hello" as the third word, the refusal applies to the Credentials phase.
            if (b == "off")
                s->SetRefusal(t, std::nullopt);
            else
                s->SetRefusal(t, static_cast<std::uint32_t>(std::strtoul(b.c_str(), nullptr, 10)),
                              c == "hello" ? LoginPhase::Hello : LoginPhase::Credentials);
        } else {
            // The names must match the list in kCommandHelp. A match returns from inside the loop,
            // so reaching the end of the loop means the word is unknown.
            static const std::pair<const char*, Malformed> kinds[] = {
                {"type", Malformed::TypeTooLarge},     {"negative", Malformed::NegativeLength},
                {"oversized", Malformed::Oversized},   {"maxlength", Malformed::MaxLength},
                {"wronglength", Malformed::WrongLength}, {"unknownitem", Malformed::UnknownItem},
                {"truncated", Malformed::Truncated}};
            for (const auto& [k, v] : kinds)
                if (b == k) {
                    s->SendMalformed(t, v);
                    return "ok";
                }
            return "unknown kind " + b;
        }
    } else if (cmd == "badframe") {
        int cam = 0;
        if (!(in >> cam >> a))
            return "badframe SERVER CAMERA KIND";
        // The same lookup pattern as for malformed, with the camera number read first. An unknown
        // kind is reported by name and no frame is sent.
        static const std::pair<const char*, BadFrame> kinds[] = {
            {"length", BadFrame::LengthMismatch}, {"trailer", BadFrame::TrailerTooLong},
            {"nopicture", BadFrame::NoPicture},   {"camera", BadFrame::UnknownCamera},
            {"short", BadFrame::Short}};
        for (const auto& [k, v] : kinds)
            if (a == k) {
                s->SendBadFrame(cam, v);
                return "ok";
            }
        return "unknown kind " + a;
    } else if (cmd == "burst") {
        int cam = 0, count = 0;
        if (!(in >> cam >> count))
            return "burst SERVER CAMERA COUNT";
        s->SendBurst(cam, count);
    } else if (cmd == "format") {
        int cam = 0, w = 0, h = 0;
        char x = 0;
        // The single character between the numbers is read separately: "640x480" gives 640, 'x'
        // and 480. Since extraction skips blanks, "640 x 480" works as well. The codec word must
        // be one of the two names, so the choice below needs no third case.
        if (!(in >> cam >> w >> x >> h >> a) || x != 'x' || (a != "jpeg" && a != "h264"))
            return "format SERVER CAMERA WIDTHxHEIGHT jpeg|h264";
        s->SetCameraFormat(cam, w, h, a == "jpeg" ? kCodecJpeg : kCodecH264);
    } else if (cmd == "chunk") {
        std::size_t bytes = 0;
        if (!(in >> bytes))
            return "chunk SERVER BYTES";
        s->SetWriteChunk(bytes);
    } else if (cmd == "badaudio") {
        static const std::pair<const char*, BadAudio> kinds[] = {
            {"short", BadAudio::Short},          {"count", BadAudio::TooManyEntries},
            {"stamp", BadAudio::ZeroTimeStamp},  {"overlong", BadAudio::OverlongEntry},
            {"channel", BadAudio::BadChannel},   {"rate", BadAudio::ZeroRate}};
        in >> a;
        // The read of the kind is not tested: with no word given, a stays empty, matches no entry
        // and leads to the usage text.
        for (const auto& [k, v] : kinds)
            if (a == k) {
                s->SendBadAudio(v);
                return "ok";
            }
        return "badaudio SERVER short|count|stamp|overlong|channel|rate";
    } else if (cmd == "audio") {
        int channel = 0, rate = 0;
        // The rate is required even with "off", so "audio S 2 off" alone gets the usage text. The
        // upper limit of 65535 keeps the rate within 16 bits.
        if (!(in >> channel >> a >> rate) || channel < 0 || channel >= kMaxItems || rate <= 0 || rate > 65535)
            return "audio SERVER CHANNEL(0-31) on|off RATE(1-65535)";
        s->SetAudioChannel(channel, OnOff(a), rate);
    } else if (cmd == "mic") {
        // The file name runs to the end of the line, so it may contain spaces and needs no quotes;
        // quotes would become part of the name.
        std::getline(in >> std::ws, a);
        if (a.empty())
            return "mic SERVER FILE";
        // The one server call here whose result is looked at: a false result becomes an error text
        // instead of "ok".
        if (!s->SaveMicrophoneWav(a))
            return "cannot write " + a;
    } else if (cmd == "restart") {
        long ms = 0;
        if (!(in >> ms))
            return "restart SERVER MILLISECONDS";
        // The delay is taken in milliseconds, so a value of 1500 asks for one and a half seconds.
        s->Restart(std::chrono::milliseconds(ms));
    } else {
        return "unknown command; type help";
    }
    return "ok";
}

} // namespace zem::sim
