#pragma once
// The program's named options: each is a dash (or a slash) and a name on the
// command line, optionally followed by a value. The option map is first
// filled from one section of an ini file beside the program, so every option
// can also be set there; the command line wins. Names are compared exactly,
// values are kept as given.
//
// Filled on the GUI thread at start-up, read-only afterwards (modules read it
// through IAppCmdLine from any thread).

#include "framework/ComBase.h"
#include "framework/IniFile.h"
#include "platform/base/Bstr.h"

#include <string>
#include <vector>

struct IAppCmdLine : IUnknown {
    virtual BOOL HasOption(const WCHAR* name) = 0;
    // A new system string with the value (the caller frees it) and TRUE, or
    // FALSE with value untouched when the option is absent.
    virtual BOOL GetOptionValue(const WCHAR* name, BSTR* value) = 0;
};

class CAppCmdLineInfo : public TComImpl<IAppCmdLine> {
public:
    // With both names given, the section of the ini file of that name in the
    // program folder pre-fills the option map.
    CAppCmdLineInfo(const char* iniFileName, const char* sectionName);
    ~CAppCmdLineInfo() override = default;

    // IAppCmdLine.
    BOOL HasOption(const WCHAR* name) override;
    BOOL GetOptionValue(const WCHAR* name, BSTR* value) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // One command-line argument after the program name; isFlag when it began
    // with "-" or "/" (parameter comes without that character). A flag enters
    // the map with an empty value and awaits its value; a plain argument
    // becomes the awaited option's value (the last one wins) and is ignored
    // before the first flag.
    virtual void ParseParam(const char* parameter, bool isFlag, bool isLast);
    // Feeds every argument after argv[0] to ParseParam.
    void ParseCommandLine(int argc, const char* const* argv);
    // The same for the arguments alone (without the program name).
    void ParseCommandLine(const std::vector<std::string>& args);

    // The value, or the empty string when absent.
    void GetOption(std::string& value, const std::string& name) const;
    bool HasOption(const std::string& name) const;
    // The option map with its integer and text getters.
    const CIniSection& GetOptions() const { return m_options; }

private:
    std::string m_awaited;
    CIniSection m_options;
};
