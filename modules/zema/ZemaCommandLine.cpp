/*
 * Turns an argument list into the fields of one start, or into an error text with the fields back
 * at their defaults. Parse walks the arguments once and fills the fields as it goes; rules that
 * span several options wait until the loop has ended, so options may come in any order. A refusal
 * leaves through Fail, which is why callers must look at the result of Parse before they read the
 * fields. DescribeSource only reads what Parse stored.
 */
#include "modules/zema/ZemaCommandLine.h"

#include <charconv>
#include <limits>
#include <set>

namespace {

// The whole text must be the number: std::from_chars takes no leading blank or '+', reports
// overflow through ec and stops at the first foreign character, so "1x" leaves ptr short of end
// and fails. out is written only on success.
template <typename T>
bool ParseNumber(const std::string& text, T low, T high, T& out)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return false;
    out = value;
    return true;
}

// The options that take a value; the three modes' flags are handled apart.
const std::set<std::string> kValueOptions = {"-path",    "-address", "-port",       "-login",      "-fast",
                                             "-s",       "-c",       "-monitor",    "-display",    "-lang",
                                             "-date",    "-time",    "-camera",     "-position",   "-qnt_folder",
                                             "-qnt_database"};
const std::set<std::string> kRemoteOptions = {"-address", "-port", "-login", "-fast", "-s", "-c"};

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

} // namespace

// The error is taken by value and stored after the reset, which empties m_error as well. The
// result is false so that Parse can return it directly.
bool CZemaCommandLine::Fail(std::string error)
{
    *this = CZemaCommandLine();
    m_error = std::move(error);
    return false;
}

bool CZemaCommandLine::Parse(const std::vector<std::string>& args)
{
    *this = CZemaCommandLine();
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Tested before the next argument is looked at, so the message cannot repeat the password.
        if (name == "-passw")
            return Fail("-passw is not accepted: the password is handed over by the client, never on the command line");
        if (!seen.insert(name).second)
            return Fail(name + " is given twice");
        if (name == "-client" || name == "-remote") {
            if (m_mode != Mode::None)
                return Fail("only one of -client, -path and -remote may be given");
            m_mode = name == "-client" ? Mode::Client : Mode::Remote;
            continue;
        }
        if (!kValueOptions.count(name))
            return Fail("unknown option \"" + name + "\"");
        if (i + 1 >= args.size())
            return Fail(name + " needs a value");
        // Stepping i past the value keeps it from being looked up as an option: "-path -client"
        // means Path mode with the folder "-client".
        const std::string& value = args[++i];
        // A branch may store its value before ok is tested, since a false ok ends in Fail, which
        // clears the fields.
        bool ok = true;
        if (name == "-path") {
            if (m_mode != Mode::None)
                return Fail("only one of -client, -path and -remote may be given");
            if (value.empty())
                return Fail("-path needs a folder");
            m_mode = Mode::Path;
            m_folder = value;
        } else if (name == "-address") {
            ok = !value.empty();
            m_address = value;
        } else if (name == "-port") {
            ok = ParseNumber(value, 1, 65535, m_port);
        } else if (name == "-login") {
            m_login = value;
        } else if (name == "-fast") {
            ok = value == "yes" || value == "no";
            m_fast = value == "yes";
        } else if (name == "-s") {
            ok = ParseNumber(value, kIntMin, kIntMax, m_group);
        } else if (name == "-c") {
            ok = ParseNumber(value, 0, 63, m_connection);
        } else if (name == "-lang") {
            ok = !value.empty() && value.size() <= 63;
            m_language = value;
        } else if (name == "-qnt_folder") {
            m_plateFolder = value;
        } else if (name == "-qnt_database") {
            m_plateDatabase = value;
        } else if (name == "-position") {
            std::int64_t position = 0;
            ok = ParseNumber(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                             position);
            m_position = position;
        } else {
            // Five options share this branch, and the last else takes whatever is left as -camera.
            // A name added to kValueOptions without a branch of its own would therefore overwrite
            // the camera.
            int number = 0;
            ok = ParseNumber(value, 0, kIntMax, number);
            if (name == "-monitor")
                m_monitor = number;
            else if (name == "-display")
                m_display = number;
            else if (name == "-date")
                m_date = number;
            else if (name == "-time")
                m_time = number;
            else
                m_camera = number;
        }
        if (!ok)
            return Fail("bad value \"" + value + "\" for " + name);
    }
    if (m_mode == Mode::None)
        return Fail("one of -client, -path and -remote must be given");
    // Presence is asked of seen, not of the fields, whose defaults cannot tell whether an option
    // was given.
    if (m_mode == Mode::Remote) {
        if (!seen.count("-address") || !seen.count("-port"))
            return Fail("-remote needs -address and -port");
    } else {
        // The set is sorted, so with several misplaced options the first by name is reported:
        // "-client -port 1 -address h" complains about -address.
        for (const std::string& name : kRemoteOptions)
            if (seen.count(name))
                return Fail(name + " belongs to a -remote start");
    }
    return true;
}

std::string CZemaCommandLine::DescribeSource() const
{
    switch (m_mode) {
    case Mode::Client:
        return "Client archive";
    case Mode::Path:
        return "Archive folder: " + m_folder;
    case Mode::Remote:
        return "Server archive: " + m_address + ":" + std::to_string(m_port) + " as \"" + m_login + "\"" +
               (m_fast ? ", fast link" : "") + ", connection " + std::to_string(m_connection) + " of group " +
               std::to_string(m_group);
    case Mode::None:
        break;
    }
    return {};
}
