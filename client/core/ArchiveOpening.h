#pragma once
// CArchiveOpening: opens the client's media archive on a worker thread for a
// window of the GUI thread. Opening checks the whole index and may take
// minutes, so the window must stay alive meanwhile; the worker tells it of
// progress and of the end by posting one message to it.
//
// Threads: the worker runs IClientArchive::Open, which calls the progress
// callback (GetProgress) on the worker; the callback keeps the newest count
// under a lock and posts the message. Everything else belongs to the thread
// of the window: SetWindow (before Start), Start, IsStarted, IsOpening,
// TakeProgress, TakeResult, Join, GetResult.
//
// The message carries nothing: on it the window takes the newest count
// (TakeProgress) and, once Open has returned, the result (TakeResult). A
// message may come after its count or result was taken; then both answer
// false.
//
// Life: the destructor joins a worker still running, so the archive given to
// Start must outlive the object (or its Join).

#include "framework/interfaces/ArchiveModule.h"
#include "platform/base/Types.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CArchiveOpening {
public:
    // Reports closer than this to the last one shown change nothing: a scan
    // reports every file, the window needs a few texts a second.
    static constexpr DWORD kProgressIntervalMs = 300;

    // message: what the worker posts to the window. outer: the object whose
    // identity and count the progress callback shares (its owner, as a COM
    // part), or null for a callback of its own.
    explicit CArchiveOpening(UINT message, IUnknown* outer = nullptr,
                             DWORD progressIntervalMs = kProgressIntervalMs);
    ~CArchiveOpening();
    CArchiveOpening(const CArchiveOpening&) = delete;
    CArchiveOpening& operator=(const CArchiveOpening&) = delete;

    // Where the posts go; before Start.
    void SetWindow(HWND window);
    // What the archive reports to; any thread.
    IProgressCallback* GetProgress();

    // Starts archive->Open(path, 0, 1, 0, progress, 0, 0) on a worker. False,
    // and nothing done, while an earlier worker was not joined (by
    // TakeResult or Join).
    bool Start(IClientArchive* archive, const std::string& path);
    // A worker was started and not joined yet.
    bool IsStarted() const { return m_worker.joinable(); }
    // A worker was started and Open has not returned yet.
    bool IsOpening() const { return m_worker.joinable() && !m_done.load(); }
    // The newest count reported and not taken yet.
    bool TakeProgress(LONG& items);
    // Once Open has returned: joins the worker and gives what Open answered,
    // once.
    bool TakeResult(LONG& result);
    // Waits for a running Open to return; its result is then not handed over
    // by TakeResult (GetResult still has it).
    void Join();
    // What the last Open answered; 1 before any.
    LONG GetResult() const { return m_result.load(); }

private:
    class CProgress;

    UINT m_message;
    std::unique_ptr<CProgress> m_pProgress;
    std::atomic<HWND> m_window{nullptr};
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    std::atomic<LONG> m_result{1};
};
