/*
 * Collects the report in one string: CAppLog::Log is where text gets appended, while LogEvent and
 * the loader sink only shape their input and pass it on to Log.
 */
#include "archive/core/AppLog.h"

#include "framework/InterfaceIds.h"
#include "platform/base/CodePage.h"

#include <cstdio>
#include <mutex>

BOOL CAppLog::Log(LONG, const char* text, const char*, const char*)
{
    std::lock_guard lock(m_lock);
    m_text += text ? text : "";
    m_text += "\r\n";
    return 1;
}

BOOL CAppLog::LogEvent(LONG code, const WCHAR* text, LONG value, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                       DWORD)
{
    // An event of code 5, text "x" and value 7 becomes " EVENT 7 : 5 : x ". The lock is not held
    // here; Log takes it.
    const std::string ansi = text ? WideToAnsi(std::u16string_view(text)) : std::string();
    std::string line = " EVENT " + std::to_string(value) + " : " + std::to_string(code) + " : " + ansi + " \r\n";
    return Log(kEventLevel, line.c_str(), nullptr, nullptr);
}

HRESULT CAppLog::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IAppLog, static_cast<IAppLog*>(this)}});
}

void CAppLog::Clear()
{
    std::lock_guard lock(m_lock);
    m_text.clear();
}

std::string CAppLog::GetText() const
{
    std::lock_guard lock(m_lock);
    // The copy is made under the lock, so later lines do not change what the caller holds.
    return m_text;
}

LONG CAppLogLoadSink::OnProgress(LONG, const char* text, const char*, LONG)
{
    return m_log.Log(0, text, nullptr, nullptr);
}

HRESULT CAppLogLoadSink::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IDllLoadSink, static_cast<IDllLoadSink*>(this)}});
}
