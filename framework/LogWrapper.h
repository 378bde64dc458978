#pragma once
// The program's log front end. Every line of the framework and the programs
// goes through the one CLogWrapper of the process (GetAppLog()), which
// formats it and hands it to the sink the program installs. Lines logged
// before a sink exists are held and handed over, in order, when it arrives.
//
// Any thread may log. Each operation holds the wrapper's lock for the whole
// call, the call into the sink included, so lines reach the sink one at a
// time in the order their callers took the lock. The lock is recursive: a
// sink may log again on the same thread, never from another thread while it
// waits inside Log.

#include "framework/ComBase.h"
#include "platform/sync/CriticalSection.h"

#include <cstdarg>
#include <string>

// A log sink. Log returns 1; LogEvent's eight trailing words belong to the sink.
struct IAppLog : IUnknown {
    virtual BOOL Log(LONG level, const char* text, const char* name1, const char* name2) = 0;
    // An event of a module: its code, a text and a value, with eight words
    // of its own that a sink may ignore.
    virtual BOOL LogEvent(LONG code, const WCHAR* text, LONG value, DWORD w0, DWORD w1, DWORD w2, DWORD w3, DWORD w4,
                          DWORD w5, DWORD w6, DWORD w7) = 0;
};

// The sink the client installs: takes every line and keeps nothing.
class CLogTest : public TComImpl<IAppLog> {
public:
    BOOL Log(LONG level, const char* text, const char* name1, const char* name2) override;
    BOOL LogEvent(LONG, const WCHAR*, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override;
    ~CLogTest() override = default;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
};

class CLogWrapper : public TComImpl<IAppLog> {
public:
    // A formatted line longer than this many characters is dropped whole.
    static constexpr int kMaxLineChars = 1023;
    // LogText stops holding lines once the pre-sink buffer is this long.
    static constexpr size_t kMaxHeldTextChars = 65535;

    explicit CLogWrapper(IAppLog* sink = nullptr, const char* name1 = nullptr, const char* name2 = nullptr);
    ~CLogWrapper() override;

    // Replaces the sink; a new sink first receives every held line as one Log
    // call, so nothing logged later overtakes them.
    void SetSink(IAppLog* sink);

    BOOL Log(LONG level, const char* text, const char* name1, const char* name2) override;
    BOOL LogEvent(LONG code, const WCHAR* text, LONG value, DWORD w0, DWORD w1, DWORD w2, DWORD w3, DWORD w4,
                  DWORD w5, DWORD w6, DWORD w7) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    BOOL LogText(const char* text);
    BOOL LogVerbose(const char* text);
    BOOL LogVerboseF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    BOOL LogAlwaysF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs "Function call failed !", the expression and the location when
    // result is 0; returns 0 then, else 1.
    BOOL VerifyCall(BOOL result, const char* expression, const char* location);

    void SetVerbose(BOOL on);

private:
    BOOL LogFormatted(const char* format, va_list args);
    // Lock held.
    void Emit(const char* text);
    const char* Name1() const { return m_name1.empty() ? nullptr : m_name1.c_str(); }
    const char* Name2() const { return m_name2.empty() ? nullptr : m_name2.c_str(); }

    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bVerbose = FALSE;
    LONG m_defaultLevel = 0;
    std::string m_name1;
    std::string m_name2;
    std::string m_held;
    IAppLog* m_pSink = nullptr;
};

// The process's log object, built with no sink and no names on first use.
CLogWrapper& GetAppLog();

// The location text of a check: "file: AppImpl, func: CAppImpl::Init, line:48",
// from the source path, the compiler's full function signature and the line.
std::string CheckLocationText(const char* file, const char* function, int line);

// Evaluates a framework call that reports success as non-zero and logs the
// failed expression with its location; yields the call's BOOL outcome.
#define ZEM_VERIFY_CALL(expr)                                                                                    \
    GetAppLog().VerifyCall((expr) ? TRUE : FALSE, #expr,                                                        \
                           CheckLocationText(__FILE__, __PRETTY_FUNCTION__, __LINE__).c_str())
