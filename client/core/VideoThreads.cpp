/*
 * Keeps one process-wide factory behind a mutex; each creation uses the factory installed at that
 * moment.
 */
#include "client/core/VideoThreads.h"

#include <mutex>

namespace {
std::mutex g_lock;
VideoThreadFactory g_factory; // guarded by g_lock
} // namespace

void SetVideoThreadFactory(VideoThreadFactory factory)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_factory = std::move(factory);
}

std::unique_ptr<IVideoThread> CreateVideoThread()
{
    // The copy is called after the lock is released, so a factory that itself calls
    // SetVideoThreadFactory does not deadlock on the non-recursive mutex.
    VideoThreadFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        factory = g_factory;
    }
    return factory ? factory() : nullptr;
}
