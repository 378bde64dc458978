/*
 * Turns the option map into a ClientOptions value, builds the usage text and splits argv between
 * Qt and the program. Optional fields keep an absent option apart from one given as empty or 0.
 * The usage text and the split do not touch the map.
 */
#include "client/ui/app/AppCmdLine.h"

namespace {

std::optional<std::string> Text(const CIniSection& options, const char* name)
{
    std::string value;
    if (!options.Lookup(name, value))
        return std::nullopt;
    return value;
}

std::optional<int> Int(const CIniSection& options, const char* name)
{
    // GetInt alone would give 0 both for an absent option and for a given 0, so presence is tested
    // first.
    if (!options.Has(name))
        return std::nullopt;
    return options.GetInt(name, 0);
}

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes between parts only: "a" and "b" joined with "|" give "a|b".
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

ClientOptions ReadClientOptions(const CIniSection& options)
{
    ClientOptions o;
    o.help = options.Has("help");
    o.language = Text(options, "lang");
    o.dateFormat = Int(options, "date");
    o.timeFormat = Int(options, "time");
    o.displayFormat = Text(options, "display_format");
    o.wizard = options.Has("wizard");
    if (auto key = Text(options, "reg_key"))
        o.settingsKey = std::string(kClientSettingsKeyBase) + *key;
    o.noSplash = options.Has("address");
    o.displayMode = options.GetInt("display", -1);
    return o;
}

std::string BuildUsageText(const std::vector<std::string>& languageCodes,
                           const std::vector<std::string>& displayModeNames)
{
    std::string text = "Available command-line options : \r\n\r\n-lang (";
    text += Join(languageCodes, "|");
    text += ") \t: change language, \r\n"
            "-date (0|1|2)\t: date format - MM.DD.YYYY, DD_MM_YYYY, YYYY_MM_DD \r\n"
            "-time (0|1)  \t: time format - AM/PM, 24HOUR \r\n";
    text += "-display (0|1|2|3|4|5|6) \t: display type(";
    text += Join(displayModeNames, ",");
    text += "), \r\n";
    text += "-address \"addressbook entry name\"\t: connect to server \r\n"
            "-help        \t: this message. \r\n";
    return text;
}

// With argc 3, Qt gets a count of 1 and m_args the last two strings; with argc 1 or 0 both ends of
// the range are argv, so m_args is empty.
CQtCommandLine::CQtCommandLine(int argc, char** argv)
    : m_qtArgc(argc > 0 ? 1 : 0), m_args(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv)
{
    if (argc > 0)
        m_qtArgv.push_back(argv[0]);
    // By convention argv ends in a null pointer that argc does not count.
    m_qtArgv.push_back(nullptr);
}
