#pragma once
// The client's start-up options and the usage text of the option help.
//
// The options come from the framework's option map: every key of the
// section "ZEMC" of zure.ini beside the program, then every "-name value"
// pair of the command line (the command line wins). A key of that section
// acts exactly like the option of the same name. This file reads the map
// the way the start-up does; integer options follow the map's integer
// getter (text without digits gives 0; an absent option its default), and
// an option given without a value still counts as present.

#include "framework/AppCmdLineInfo.h"
#include "framework/IniFile.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kClientIniFile = "zure.ini";
inline constexpr const char* kClientIniSection = "ZEMC";
inline constexpr const char* kClientSettingsKeyBase = "Software\\KESTRO\\Zemora-C\\";

// What the start-up and the display node read of the options.
struct ClientOptions {
    bool help = false;                       // -help: show the usage text and end
    std::optional<std::string> language;     // -lang: a language code
    std::optional<int> dateFormat;           // -date: 0, 1 or 2 (passed on as given)
    std::optional<int> timeFormat;           // -time: 0 or 1
    std::optional<std::string> displayFormat;  // -display_format
    bool wizard = false;                     // -wizard: the regional settings wizard
    std::optional<std::string> settingsKey;  // -reg_key: "Software\KESTRO\Zemora-C\" + value
    bool noSplash = false;                   // -address: its value is not read
    int displayMode = -1;                    // -display: renderer mode; -1 when absent
};

ClientOptions ReadClientOptions(const CIniSection& options);

// The usage text: the language codes of indexes 0..20 and the display mode
// names of modes 0..6, in that order.
std::string BuildUsageText(const std::vector<std::string>& languageCodes,
                           const std::vector<std::string>& displayModeNames);

// The command-line holder of ZEM-C: the framework's option collector bound
// to the section "ZEMC" of zure.ini. The application object owns the one
// instance and hands it to the object tree (as IAppCmdLine) so that nodes
// and modules can read options too.
class CAppCmdLine : public CAppCmdLineInfo {
public:
    CAppCmdLine() : CAppCmdLineInfo(kClientIniFile, kClientIniSection) {}

    ClientOptions GetClientOptions() const { return ReadClientOptions(GetOptions()); }
    // The usage text of -help, built anew on each call from the language
    // codes (indexes 0..20) and the renderer factory's mode names (0..6).
    void GetUsageText(std::string& out, const std::vector<std::string>& languageCodes,
                      const std::vector<std::string>& displayModeNames) const
    {
        out = BuildUsageText(languageCodes, displayModeNames);
    }
};

// The command line split between Qt and the program. Every option belongs
// to the program: Qt would take some of them as its own ("-display" names
// an X display there, "-style" a widget style) and abort or drop them, so
// Qt is handed the program's name only and the desktop reaches Qt through
// the environment (DISPLAY, QT_QPA_PLATFORM). argv must outlive this.
class CQtCommandLine {
public:
    CQtCommandLine(int argc, char** argv);
    // What QApplication is constructed from; both live as long as this.
    int& QtArgc() { return m_qtArgc; }
    char** QtArgv() { return m_qtArgv.data(); }
    // The options after the program's name, untouched.
    const std::vector<std::string>& ProgramArgs() const { return m_args; }

private:
    int m_qtArgc;
    std::vector<char*> m_qtArgv;
    std::vector<std::string> m_args;
};
