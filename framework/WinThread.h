#pragma once
// A thread object in the manner of the class library's CWinThread: the
// thread runs InitInstance, then (when it returned TRUE) Run, whose default
// is a message loop that ends with WM_QUIT; the thread's exit code is what
// Run (or, after a refused InitInstance, ExitInstance) returns.
//
// The object never deletes itself: its owner starts it with CreateThread and
// later stops it (see CBaseThread1 / CBaseThread2) and deletes it. The thread
// handle stays open until the object is destroyed, so waiting on it is safe.
//
// Threads: CreateThread, the handle and the id belong to the owner's thread;
// InitInstance, Run, ExitInstance and OnThreadMessage run on the new thread.
// The thread's message queue exists from the moment CreateThread returns, so
// a thread message posted right after the start is never lost.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

#include <mutex>

class CWinThread {
public:
    CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    virtual ~CWinThread();

    // Starts the thread at once. Priority and stack size are the platform's
    // defaults. FALSE when no thread could be started (or it already was).
    BOOL CreateThread();

    virtual BOOL InitInstance() { return FALSE; }
    // The message loop: thread messages go to OnThreadMessage, window
    // messages to their windows; WM_QUIT ends it with ExitInstance's result.
    virtual int Run();
    // The exit code of the WM_QUIT that ended the loop (0 before one).
    virtual int ExitInstance() { return m_nQuitCode; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

protected:
    // A message posted to the thread itself (no window). TRUE when handled.
    virtual BOOL OnThreadMessage(const MSG& /*msg*/) { return FALSE; }

private:
    DWORD ThreadMain();

    int m_nQuitCode = 0;   // the thread's own
    std::mutex m_startLock; // held by CreateThread until handle and id are stored
};
