/*
 * Forwards log lines to a sink, or collects them in one text buffer until SetSink supplies a sink
 * and flushes it. Formatted lines pass through LogFormatted and Emit, while Log and LogText choose
 * between sink and buffer themselves. Several methods call one another with the lock already held,
 * so they depend on its being recursive. CheckLocationText builds the location text that
 * VerifyCall logs after a failed call.
 */
#include "framework/LogWrapper.h"

#include "framework/InterfaceIds.h"

#include <cstdio>
#include <string_view>

BOOL CLogTest::Log(LONG, const char*, const char*, const char*)
{
    return TRUE;
}

BOOL CLogTest::LogEvent(LONG, const WCHAR*, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)
{
    return TRUE;
}

HRESULT CLogTest::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IAppLog, static_cast<IAppLog*>(this)}});
}

CLogWrapper::CLogWrapper(IAppLog* sink, const char* name1, const char* name2)
    : m_name1(name1 ? name1 : ""), m_name2(name2 ? name2 : ""), m_pSink(sink)
{
    if (m_pSink)
        m_pSink->AddRef();
}

CLogWrapper::~CLogWrapper()
{
    if (m_pSink)
        m_pSink->Release();
}

HRESULT CLogWrapper::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IAppLog, static_cast<IAppLog*>(this)}});
}

void CLogWrapper::SetSink(IAppLog* sink)
{
    CAutoLock lock(m_lock);
    // AddRef comes before Release so that installing the current sink again cannot drop its last
    // reference.
    if (sink)
        sink->AddRef();
    if (m_pSink)
        m_pSink->Release();
    m_pSink = sink;
    if (m_pSink && !m_held.empty()) {
        // Handed over as one line so that a sink sees the start-up lines in
        // one piece; emptied only after the sink has them.
        const std::string held = std::move(m_held);
        // A moved-from string has unspecified contents, so clear() is what makes the buffer
        // reliably empty.
        m_held.clear();
        // The buffer keeps text only: a level or names passed to Log before this point are lost,
        // and the whole block goes out with the defaults.
        m_pSink->Log(m_defaultLevel, held.c_str(), Name1(), Name2());
    }
}

BOOL CLogWrapper::Log(LONG level, const char* text, const char* name1, const char* name2)
{
    CAutoLock lock(m_lock);
    if (m_pSink) {
        // Level 0 and null names stand for the wrapper's own values; a name may still reach the
        // sink as null when the wrapper has none.
        m_pSink->Log(level == 0 ? m_defaultLevel : level, text, name1 ? name1 : Name1(), name2 ? name2 : Name2());
        return TRUE;
    }
    if (text) {
        m_held += text;
        m_held += "\r\n";
    }
    return TRUE;
}

BOOL CLogWrapper::LogEvent(LONG code, const WCHAR* text, LONG value, DWORD w0, DWORD w1, DWORD w2, DWORD w3,
                           DWORD w4, DWORD w5, DWORD w6, DWORD w7)
{
    CAutoLock lock(m_lock);
    // Events are not held as lines are: without a sink the event is dropped and the caller gets
    // FALSE.
    if (!m_pSink)
        return FALSE;
    m_pSink->LogEvent(code, text, value, w0, w1, w2, w3, w4, w5, w6, w7);
    return TRUE;
}

BOOL CLogWrapper::LogText(const char* text)
{
    if (!text)
        return TRUE;
    CAutoLock lock(m_lock);
    if (m_pSink) {
        // The size is tested before appending, so the last accepted line may carry the buffer past
        // the limit: at 65534 held characters a line of 100 is still added whole.
        m_pSink->Log(m_defaultLevel, text, Name1(), Name2());
    } else if (m_held.size() < kMaxHeldTextChars) {
        m_held += text;
        m_held += "\r\n";
    }
    return TRUE;
}

BOOL CLogWrapper::LogVerbose(const char* text)
{
    // The flag is read under the lock, which LogText then takes again on the same thread.
    CAutoLock lock(m_lock);
    if (m_bVerbose)
        LogText(text);
    return TRUE;
}

BOOL CLogWrapper::LogVerboseF(const char* format, ...)
{
    CAutoLock lock(m_lock);
    if (!m_bVerbose)
        return TRUE;
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
    return TRUE;
}

BOOL CLogWrapper::LogAlwaysF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
    return TRUE;
}

BOOL CLogWrapper::LogFormatted(const char* format, va_list args)
{
    if (!format)
        return TRUE;
    char line[kMaxLineChars + 1];
    // vsnprintf returns the length the complete text needs, not what it wrote, so a result above
    // 1023 reveals truncation; exactly 1023 characters plus the terminator still fit.
    const int n = std::vsnprintf(line, sizeof line, format, args);
    // A line that does not fit is dropped whole rather than cut: a cut line
    // would pass for a complete one.
    if (n < 0 || n > kMaxLineChars)
        return TRUE;
    CAutoLock lock(m_lock);
    Emit(line);
    return TRUE;
}

void CLogWrapper::Emit(const char* text)
{
    if (m_pSink) {
        m_pSink->Log(m_defaultLevel, text, Name1(), Name2());
        return;
    }
    m_held += text;
    m_held += "\r\n";
}

BOOL CLogWrapper::VerifyCall(BOOL result, const char* expression, const char* location)
{
    if (result)
        return TRUE;
    // Holding the lock across the three calls keeps their lines together when other threads log
    // too.
    CAutoLock lock(m_lock);
    LogAlwaysF("Function call failed !");
    LogAlwaysF("%s", expression ? expression : "");
    LogAlwaysF("%s", location ? location : "");
    return FALSE;
}

void CLogWrapper::SetVerbose(BOOL on)
{
    CAutoLock lock(m_lock);
    m_bVerbose = on;
}

CLogWrapper& GetAppLog()
{
    // Built on first use, so lines logged by other static initialisers are
    // held like any other; never destroyed, so late lines during exit are safe.
    static CLogWrapper* log = new CLogWrapper();
    return *log;
}

std::string CheckLocationText(const char* fileName, const char* function, int line)
{
    std::string_view file = fileName ? fileName : "";
    if (const size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    // The folder is already gone here, so a dot in a folder name cannot cut the text:
    // "/a.b/AppImpl.cpp" becomes "AppImpl.cpp", then "AppImpl".
    if (const size_t dot = file.rfind('.'); dot != std::string_view::npos)
        file = file.substr(0, dot);
    // The compiler gives the whole signature; the check names only the
    // qualified function ("CAppImpl::Init").
    std::string_view func = function ? function : "";
    // The parameter list goes first because it may contain spaces; the last remaining space then
    // ends the return type. "bool CAppImpl::Init(int a)" becomes "bool CAppImpl::Init", then
    // "CAppImpl::Init".
    if (const size_t paren = func.find('('); paren != std::string_view::npos)
        func = func.substr(0, paren);
    if (const size_t space = func.rfind(' '); space != std::string_view::npos)
        func.remove_prefix(space + 1);
    std::string text = "file: ";
    text.append(file);
    text += ", func: ";
    text.append(func);
    text += ", line:";
    text += std::to_string(line);
    return text;
}
