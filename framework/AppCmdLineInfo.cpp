/*
 * Collects options in one map, first from the ini section and then from the arguments, so later
 * entries replace earlier ones. The narrow getters read the map directly; the wide ones convert
 * the name to ANSI first and return the value as a new BSTR.
 */
#include "framework/AppCmdLineInfo.h"

#include "framework/InterfaceIds.h"
#include "framework/ZureIni.h"
#include "platform/base/CodePage.h"
#include "platform/base/WString.h"

CAppCmdLineInfo::CAppCmdLineInfo(const char* iniFileName, const char* sectionName)
{
    if (!iniFileName || !*iniFileName || !sectionName || !*sectionName)
        return;
    CIniFile(GetProgramIniPath(iniFileName)).ReadSection(sectionName, m_options);
}

HRESULT CAppCmdLineInfo::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IAppCmdLine, static_cast<IAppCmdLine*>(this)}});
}

void CAppCmdLineInfo::ParseParam(const char* parameter, bool isFlag, bool /*isLast*/)
{
    const std::string text = parameter ? parameter : "";
    if (isFlag) {
        // Stored at once, so the option exists even if no value follows; this also blanks a value
        // that came from the ini file.
        m_options.SetAt(text, std::string());
        m_awaited = text;
        return;
    }
    // The awaited name is kept after use, so "-a x y" leaves "y" in option "a".
    if (!m_awaited.empty())
        m_options.SetAt(m_awaited, text);
}

void CAppCmdLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        // A value cannot begin with either character: "-a -5" yields two options, "a" and "5".
        const bool isFlag = arg[0] == '-' || arg[0] == '/';
        ParseParam(isFlag ? arg + 1 : arg, isFlag, i == argc - 1);
    }
}

void CAppCmdLineInfo::ParseCommandLine(const std::vector<std::string>& args)
{
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    // Stands in for the program name, which the other overload skips by starting at index 1.
    argv.push_back("");
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

void CAppCmdLineInfo::GetOption(std::string& value, const std::string& name) const
{
    if (!m_options.Lookup(name, value))
        value.clear();
}

bool CAppCmdLineInfo::HasOption(const std::string& name) const
{
    return m_options.Has(name);
}

BOOL CAppCmdLineInfo::HasOption(const WCHAR* name)
{
    if (!name)
        return FALSE;
    return m_options.Has(WideToAnsi(std::u16string_view(name, WStrLen(name)))) ? TRUE : FALSE;
}

BOOL CAppCmdLineInfo::GetOptionValue(const WCHAR* name, BSTR* value)
{
    if (!name || !value)
        return FALSE;
    std::string text;
    if (!m_options.Lookup(WideToAnsi(std::u16string_view(name, WStrLen(name))), text))
        return FALSE;
    const std::u16string wide = AnsiToWide(text);
    BSTR copy = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    // The caller's pointer is written only after the allocation succeeds, so it stays untouched on
    // failure.
    if (!copy)
        return FALSE;
    *value = copy;
    return TRUE;
}
