#pragma once
// The bases of the program's long-lived worker threads: a uniform start
// (CWinThread::CreateThread) and a uniform, waited-for stop.
//
//   CBaseThread1: the subclass's own loop, told to stop by an event.
//   CBaseThread2: the message loop, told to stop by WM_QUIT.
//
// The owner creates the object with new, starts it, and later calls Stop or
// StopAndDelete exactly once from another thread. That call waits without a
// time limit for the thread to end and then deletes the object: a loop that
// ignores its stop signal blocks the owner for ever, and a worker must never
// stop itself or wait for the thread that stops it.

#include "framework/WinThread.h"

class CBaseThread1 : public CWinThread {
public:
    CBaseThread1();
    ~CBaseThread1() override;

    BOOL InitInstance() override { return TRUE; }
    // Waits for the stop event. Subclasses replace it with their loop, which
    // must end once the stop event is signalled.
    int Run() override;
    int ExitInstance() override { return 0; }

    // Signals the stop event, waits for the thread, deletes the object.
    // Returns the thread's exit code.
    virtual DWORD Stop();

protected:
    HANDLE m_hStopEvent; // manual-reset, unnamed
};

class CBaseThread2 : public CWinThread {
public:
    BOOL InitInstance() override { return TRUE; }

    // Posts WM_QUIT to the thread, waits for it, deletes the object. Returns
    // the thread's exit code (ExitInstance's result). The thread's queue
    // exists from its start, so a stop right after the start cannot be lost.
    DWORD StopAndDelete();
};
