#pragma once
// The archive browser (the display program ZEM-A, or ZEM-A-QNT for a
// server whose name ends in "QNT") and the archive tool ZEMX_ARCHIVE,
// started from the main window. Only one display program runs at a time:
// every start first closes both. Closing asks the program's window to close
// and watches it from a timer for up to 7 s, so the window and its timers
// keep running meanwhile; a program that stays is ended only when the
// operator says so (text 5206), else nothing new is started.
//
// Passwords reach the children through an inherited pipe, never their
// command lines. GUI thread only.

#include "platform/base/Types.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>

class CAppc;
class CIpcProcessZema;

class CArchivePrograms {
public:
    static constexpr int kCloseWaitMs = 7000;
    static constexpr int kClosePollMs = 50;

    // What the programs need of the main window; each has a default that
    // shows the program's own dialogs and message boxes.
    struct Services {
        // Message box by text id (MB_ type) -> ID answer.
        std::function<int(UINT textId, UINT type)> ask;
        // A start failed: the system's text of the error number.
        std::function<void(DWORD error)> showError;
        // The archive source dialog: false when cancelled.
        std::function<bool(int& source, int& server)> chooseSource;
        // The folder dialog: false when cancelled.
        std::function<bool(const std::string& start, std::string& folder)> choosePath;
        // The settings guard and the program's Exit.
        std::function<bool()> checkSettingsAccess;
        std::function<void()> exit;
    };

    CArchivePrograms(CAppc* app, CIpcProcessZema& plain, CIpcProcessZema& plateRecognition, Services services);
    ~CArchivePrograms();
    CArchivePrograms(const CArchivePrograms&) = delete;
    CArchivePrograms& operator=(const CArchivePrograms&) = delete;

    void OpenArchiveSource();
    void StartLocalArchive();
    void StartPathArchive();
    // A connection that is missing or not connected does nothing.
    void StartRemoteArchive(int connection, int camera, INT64 position);
    void StartArchiveTool();

    // Closes both display programs; done(true) once none runs any more,
    // done(false) when the operator let one keep running. A second call
    // while one is under way is refused (done is not called).
    bool CloseDisplayPrograms(std::function<void(bool closed)> done);
    bool IsClosing() const { return m_closing; }

private:
    void CloseNext(int index);
    void Finish(bool closed);
    void SetCommonOptions(CIpcProcessZema& program);
    void Report(DWORD error);

    CAppc* m_pApp;
    CIpcProcessZema* m_programs[2];
    Services m_services;
    QTimer m_poll;
    QElapsedTimer m_elapsed;
    bool m_closing = false;
    int m_closeIndex = 0;
    std::function<void(bool)> m_done;
};
