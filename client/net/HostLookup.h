#pragma once
// CHostLookup: resolves a host name to a dotted IPv4 address without making
// the caller wait, as the asynchronous host lookup of Windows Sockets did.
// The lookup runs on a short-lived worker thread; its outcome is posted to a
// window: wParam = the lookup's handle, lParam = error << 16 (0 when the
// name was resolved). A window that is gone by then drops the post, so the
// object that asked may be destroyed while its lookup is still running.
//
// Start and GetAddress belong to the thread that owns the window; the worker
// writes only into state shared with it.

#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <string>

class CHostLookup {
public:
    // The resolver the workers call: a dotted IPv4 address, or an empty text
    // with the Windows Sockets error. Tests replace it to hold a lookup open.
    using Resolver = std::function<std::string(const std::string& host, int& error)>;

    CHostLookup();
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // Starts resolving host and returns the lookup's handle (never 0). A
    // lookup still running from an earlier Start is forgotten.
    UINT_PTR Start(HWND window, UINT message, const std::string& host);
    // The address of the last lookup, once its message has arrived.
    std::string GetAddress() const;

    static void SetResolverForTesting(Resolver resolver);

private:
    struct CShared;
    std::shared_ptr<CShared> m_pShared;
};

inline constexpr WORD WSAGETASYNCERROR(LPARAM l) { return static_cast<WORD>((l >> 16) & 0xFFFF); }
