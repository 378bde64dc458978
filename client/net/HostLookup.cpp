/*
 * Each lookup gets its own result block, held jointly by the CHostLookup and a detached worker.
 * The worker resolves the name, stores the address in the block under its lock and only then posts
 * the message, so a window that calls GetAddress on that message finds the result in place. The
 * resolver and the handle counter are shared by the whole process.
 */
#include "client/net/HostLookup.h"

#include "platform/msg/MessageQueue.h"
#include "platform/net/SocketError.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <thread>

struct CHostLookup::CShared {
    mutable std::mutex lock;
    std::string address; // guarded by lock
};

namespace {

std::string ResolveWithSystem(const std::string& host, int& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = static_cast<int>(WSAHOST_NOT_FOUND);
        return std::string();
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* a = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
    freeaddrinfo(found);
    error = 0;
    return text;
}

std::mutex g_resolverLock;
CHostLookup::Resolver g_resolver; // guarded by g_resolverLock; empty: the system's
std::atomic<UINT_PTR> g_nextHandle{1};

CHostLookup::Resolver CurrentResolver()
{
    std::lock_guard<std::mutex> hold(g_resolverLock);
    if (g_resolver)
        return g_resolver;
    return ResolveWithSystem;
}

} // namespace

CHostLookup::CHostLookup() = default;
CHostLookup::~CHostLookup() = default;

void CHostLookup::SetResolverForTesting(Resolver resolver)
{
    std::lock_guard<std::mutex> hold(g_resolverLock);
    g_resolver = std::move(resolver);
}

UINT_PTR CHostLookup::Start(HWND window, UINT message, const std::string& host)
{
    UINT_PTR handle = g_nextHandle.fetch_add(1);
    // The counter can wrap to 0, which Start must not return, so that value is skipped.
    if (handle == 0)
        handle = g_nextHandle.fetch_add(1);
    // A fresh block for each lookup: a worker left over from an earlier Start still writes to its
    // old block and cannot overwrite this result.
    m_pShared = std::make_shared<CShared>();
    // The resolver is copied here, on the calling thread, so replacing it later does not affect a
    // lookup already started.
    std::thread([shared = m_pShared, resolver = CurrentResolver(), window, message, handle, host] {
        int error = 0;
        std::string address = resolver(host, error);
        if (error == 0 && address.empty())
            error = static_cast<int>(WSAHOST_NOT_FOUND);
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            shared->address = std::move(address);
        }
        // Error 11001 (0x2AF9) travels as 0x2AF90000, and WSAGETASYNCERROR shifts it back down.
        PostMessageA(window, message, handle, static_cast<LPARAM>(static_cast<DWORD>(error & 0xFFFF) << 16));
    }).detach();
    return handle;
}

std::string CHostLookup::GetAddress() const
{
    if (!m_pShared)
        return std::string();
    std::lock_guard<std::mutex> hold(m_pShared->lock);
    return m_pShared->address;
}
