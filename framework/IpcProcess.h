#pragma once
// Child programs of the client: the archive configuration tool ZEMX_ARCHIVE
// and the display program ZEM-A. CIpcProcess holds one child: it starts it
// from the client's folder with an argument vector, tells whether it still
// runs, asks it to close through its main window and ends it by force.
//
// Options travel as separate arguments, never as one command line that the
// child splits again, so a value with blanks or quotes stays one value and
// cannot add options. The options keep the order and the spelling the child
// programs parse ("-client", "-lang pl", ...). A value that would make the
// options longer than the child's limit is refused (ERROR_INVALID_PARAMETER),
// never cut. The archive tool receives the operator's password through an
// inherited pipe (ReadSecretFromParent in the tool), so it never shows in
// the process list; the display program takes its remote password the same
// way.
//
// GUI thread only (the main dialog owns one object of each kind). Nothing
// here blocks longer than the timeouts the caller gives.

#include "platform/base/Types.h"
#include "platform/sys/Process.h"

#include <string>
#include <vector>

class CIpcProcess {
public:
    // programFile: the child's file name in the client's folder;
    // mutexName: a named mutex created (not owned) for the object's life, or null.
    CIpcProcess(std::string programFile, std::string mainWindowTitle, const char* mutexName);
    virtual ~CIpcProcess();
    CIpcProcess(const CIpcProcess&) = delete;
    CIpcProcess& operator=(const CIpcProcess&) = delete;

    // 0 or the system's error number. Nothing is started (and 0 returned)
    // while the child still runs. secret: handed over through a pipe.
    DWORD Start(const std::vector<std::string>& options, DWORD idleWaitMs, const std::string& secret = {});
    bool IsRunning() const;
    // Whether the child's main window is published under the title.
    bool FindMainWindow() const;
    // Asks the child's dialog boxes to close (the child's own windows).
    void CloseDialogs();
    // True at once when nothing runs; else asks the main window to close and
    // waits up to timeoutMs for the child to end; false when it did not.
    bool Close(DWORD timeoutMs);
    // Asks the main window to close and returns at once; the caller watches
    // IsRunning.
    void RequestClose();
    // Ends the child with exit code 1 and forgets it.
    int Kill();

    DWORD GetProcessId() const { return m_info.dwProcessId; }
    const std::string& GetProgramFile() const { return m_programFile; }
    const std::string& GetMainWindowTitle() const { return m_mainWindowTitle; }
    // The full path the child is started from: the client's folder and the file.
    std::string GetProgramPath() const;
    HANDLE GetMutexHandle() const { return m_hMutex; }

    // The longest options text the child programs accept, counted as the
    // command line they parse (each option with its leading blank).
    static constexpr size_t kMaxCommandLine = 4096;

protected:
    // The length of the options as one command line: a blank before each.
    static size_t CommandLineLength(const std::vector<std::string>& options);

private:
    void CloseHandles();

    std::string m_programFile;
    std::string m_mainWindowTitle;
    HANDLE m_hMutex = nullptr;
    PROCESS_INFORMATION m_info{INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, 0, 0};
};

// ZEMX_ARCHIVE, the archive configuration tool. The client holds one to
// start the tool; the tool holds one for its single-instance check (the
// named mutex "KESTRO Zemora-S ARCHIVE ZM-S 1.0" and the main window
// "ARCHIVE ZM-S").
class CIpcProcessArchive : public CIpcProcess {
public:
    static constexpr size_t kMaxOptions = 310;
    static constexpr const char* kMutexName = "KESTRO Zemora-S ARCHIVE ZM-S 1.0";
    static constexpr const char* kMainWindowTitle = "ARCHIVE ZM-S";

    CIpcProcessArchive();
    // Another mutex and window title, for tests that must not meet a real
    // copy of the tool.
    CIpcProcessArchive(const std::string& mutexName, const std::string& mainWindowTitle);

    // Takes the named mutex without waiting. True when this process now owns
    // it (also when a copy that ended without giving it back left it
    // abandoned): this is the only copy, and it keeps the mutex until it
    // ends. True as well when the mutex could not be made at all, so that a
    // broken mutex never keeps the tool from starting.
    bool IsOnlyInstance();
    // Shows the main window of the running copy and switches to it; false
    // when no such window is published (yet).
    bool BringRunningCopyToFront();
    // -client -lang <code> [-wizardmode] [-mutex]; the password goes through
    // the pipe. With the mutex flag the call waits up to 10 s for the tool.
    DWORD Start(const std::string& password, const std::string& languageCode, bool mutex, bool wizard);
    // The options of such a start, without the password.
    static std::vector<std::string> BuildOptions(const std::string& languageCode, bool mutex, bool wizard);
};

// ZEM-A, the display program (ZEM-A-QNT in the plate-recognition variant).
class CIpcProcessZema : public CIpcProcess {
public:
    static constexpr size_t kMaxOptions = 760;
    explicit CIpcProcessZema(bool plateRecognition = false);

    DWORD StartClient();
    DWORD StartPath(const std::string& folder);
    DWORD StartRemote(const std::string& login, const std::string& password, const std::string& address,
                      int port, bool fast, int s, int c);

    // The options of each start, for the caller's log and the tests. The
    // remote password is never among them: StartRemote pipes it.
    std::vector<std::string> ClientOptions() const;
    std::vector<std::string> PathOptions(const std::string& folder) const;
    std::vector<std::string> RemoteOptions(const std::string& login, const std::string& password,
                                           const std::string& address, int port, bool fast, int s, int c) const;

    void SetDateFormat(int v) { m_dateFormat = v; }
    void SetTimeFormat(int v) { m_timeFormat = v; }
    void SetCamera(int v) { m_camera = v; }
    void SetMonitor(int v) { m_monitor = v; }
    void SetDisplayMode(int v) { m_displayMode = v; }
    void SetPosition(INT64 v) { m_position = v; }
    // At most 63 characters; a longer code is refused (false).
    bool SetLanguage(const std::string& code);
    void SetPlateFolder(const std::string& folder) { m_plateFolder = folder; }
    void SetPlateDatabase(const std::string& database) { m_plateDatabase = database; }
    // Stored only: the display program takes these from its own settings.
    void SetPhotoFolder(const std::string& folder);
    void SetPrinter(const std::string& printer) { m_printer = printer; }
    void SetPrintOrientation(int v) { m_printOrientation = v; }
    void SetPrintScale(int v) { m_printScale = v; }
    const std::string& GetPhotoFolder() const { return m_photoFolder; }

private:
    DWORD StartOptions(std::vector<std::string> options, const std::string& secret = {});
    void AppendCommon(std::vector<std::string>& options) const;

    int m_dateFormat = -1;
    int m_timeFormat = -1;
    int m_camera = -1;
    int m_monitor = -1;
    int m_displayMode = -1;
    INT64 m_position = -1;
    std::string m_language;
    std::string m_plateFolder;
    std::string m_plateDatabase;
    int m_printOrientation = -1;
    int m_printScale = 0;
    std::string m_printer;
    std::string m_photoFolder;
};

// The window message the display program and the client share: its name,
// and this process's number for it.
inline constexpr char kDisplayProgramMessageName[] = "KESTRO ZEM-A DISPLAY";
UINT RegisterDisplayProgramMessage();
