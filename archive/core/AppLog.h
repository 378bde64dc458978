#pragma once
// CAppLog: the archive tool's report. Everything the archive module writes
// through IAppLog (lines and events), the framework's log lines (it is the
// sink of the process's CLogWrapper) and the module loader's reports (through
// CAppLogLoadSink) are kept in memory, in order, until Clear; the report
// window shows them.
//
// One object lives inside the application; Release never deletes it.
// GUI thread (the tool has no other), though the text is locked so that a
// line logged from elsewhere is not lost.

#include "framework/DllManager.h"
#include "framework/LogWrapper.h"
#include "platform/sync/CriticalSection.h"

#include <string>

class CAppLog : public TComImpl<IAppLog> {
public:
    static constexpr LONG kEventLevel = 22;

    // Appends the text and a line break; the level is ignored. Returns 1.
    BOOL Log(LONG level, const char* text, const char* name1, const char* name2) override;
    // " EVENT <value> : <code> : <text> " and a line break, logged as a line
    // (so an empty line follows). Returns 1.
    BOOL LogEvent(LONG code, const WCHAR* text, LONG value, DWORD w0, DWORD w1, DWORD w2, DWORD w3, DWORD w4,
                  DWORD w5, DWORD w6, DWORD w7) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    void Clear();
    std::string GetText() const;

private:
    mutable CCriticalSection m_lock;
    std::string m_text; // guarded by m_lock
};

// The module loader's reports (a module that failed to load, and why) as
// lines of the report.
class CAppLogLoadSink : public TComImpl<IDllLoadSink> {
public:
    explicit CAppLogLoadSink(CAppLog& log) : m_log(log) {}
    LONG OnProgress(LONG code, const char* text, const char* name, LONG value) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    CAppLog& m_log;
};
