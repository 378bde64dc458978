#pragma once
// A log sink for the display tests: keeps every line, to look for the
// factory's fallback notices.

#include "framework/LogWrapper.h"

#include <string>

// Keeps the log lines for inspection.
class CKeepLog final : public TComImpl<IAppLog> {
public:
    BOOL Log(LONG, const char* text, const char*, const char*) override
    {
        lines += text ? text : "";
        return TRUE;
    }
    BOOL LogEvent(LONG, const WCHAR*, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return TRUE; }
    HRESULT NonDelegatingQueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::string lines;
};
