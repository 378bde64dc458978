#include "client/net/ExtChannel.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
ExtChannelFactory g_factory; // guarded by g_factoryLock

} // namespace

void SetExtChannelFactory(ExtChannelFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<CExtIfSocket2> CreateExtChannel(int connection, CSocketControl* owner)
{
    if (connection < 0)
        return nullptr;
    // Held across the call: the factory's owner may not go while it runs.
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return g_factory ? g_factory(connection, owner) : nullptr;
}
