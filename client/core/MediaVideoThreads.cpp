/*
 * Adapts CVideoThread to the IVideoThread interface and registers a factory that makes such
 * adapters.
 */
#include "client/core/MediaVideoThreads.h"

#include "client/core/VideoThreads.h"
#include "client/media/VideoThread.h"

namespace {

// Owns the thread object until Stop, which ends the thread and deletes it.
class CMediaVideoThread final : public IVideoThread {
public:
    CMediaVideoThread() : m_pThread(new CVideoThread()) {}
    ~CMediaVideoThread() override { Stop(); }

    BOOL Start() override { return m_pThread ? m_pThread->CreateThread() : FALSE; }
    void Stop() override
    {
        if (CVideoThread* thread = m_pThread) {
            // Cleared before the call because the thread object is deleted by its own Stop. A
            // second Stop, such as the destructor's, then does nothing, and Start returns FALSE.
            m_pThread = nullptr;
            thread->Stop();
        }
    }
    IFrameQueueEx* GetQueue() override { return m_pThread ? m_pThread->GetQueue() : nullptr; }

private:
    CVideoThread* m_pThread;
};

} // namespace

void InstallMediaVideoThreads()
{
    SetVideoThreadFactory([] { return std::make_unique<CMediaVideoThread>(); });
}
