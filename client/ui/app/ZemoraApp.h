#pragma once
// CZemora_CApp: the application object of ZEM-C. Run does the whole life of
// the program on the GUI thread: it prepares the process, loads the codec
// and module libraries, settles the regional settings and the language,
// builds and initialises the object tree, shows the splash, runs the main
// dialog as the main loop, and tears everything down in reverse order. With
// the splash the tree is built while the splash shows (its 3 s are otherwise
// idle); with -address, which has no splash, before the main dialog.
//
// A start that fails (no codec library, a module interface missing) shows
// why in the plain message box, unloads what was loaded and ends with exit
// status 1; -help shows the usage text and ends with 0 before anything is
// loaded.
//
// The QApplication and the GUI thread's message pump must exist before Run.

#include "client/core/AppObject.h"
#include "client/media/CodecLibraries.h"
#include "client/media/FrameAllocator.h"
#include "client/ui/app/AppCmdLine.h"
#include "framework/LogWrapper.h"
#include "framework/ModuleManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAppcHolder;
class CZemora_CDlg;
class QEventLoop;
class QTimer;

// The texts of a failed start, as they stand.
inline constexpr const char* kModulesMissingText =
    "Can't find one or more dlls: zemx_module_arch.dll,zemx_module_gui.dll,zemx_system.dll. \r\n"
    "Please reinstall the application.";
inline constexpr const char* kProductTag = "zemc";

// The values the program reads once as it starts, before the application
// object runs (the dome input and the display program's message use them).
struct ProgramGlobals {
    int joystickResolution = 10; // "joystick_resolution" of [ZURE]; below 1 counts as 1
    int autoCameraFix = 1;       // "auto_camera_fix" of [ZURE]
    UINT displayProgramMessage = 0; // "KESTRO ZEM-A DISPLAY"
};
// Reads them (again); the application object's construction does it.
const ProgramGlobals& InitProgramGlobals();
const ProgramGlobals& GetProgramGlobals();

class CZemora_CApp {
public:
    static constexpr int kSplashMs = 3000;
    static constexpr int kExitFailedStart = 1;

    CZemora_CApp();
    ~CZemora_CApp();
    CZemora_CApp(const CZemora_CApp&) = delete;
    CZemora_CApp& operator=(const CZemora_CApp&) = delete;

    // The program's life; the exit status of the process.
    int Run(const std::vector<std::string>& args);

    // The steps, for Run and the tests.
    BOOL ProcessCommandLine(const std::vector<std::string>& args);
    BOOL InitSystem();
    BOOL CheckModules();
    // The regional settings, then the tree (unless Run leaves the tree to
    // the splash).
    BOOL InitCore();
    void InitRegionalSettings();
    void RunMainDialog();
    void Shutdown();

    // Seams: the folder of the codec and module libraries (default: the
    // program's libs folder); the splash time; a function that runs with
    // the main dialog once it is up (tests end it from there).
    void SetLibraryFolder(const std::string& folder) { m_libraryFolder = folder; }
    void SetSplashDuration(int milliseconds) { m_splashMs = milliseconds; }
    void SetMainDialogHook(std::function<void(CZemora_CDlg&)> hook) { m_dialogHook = std::move(hook); }

    // A request to end from outside (SIGTERM): the main dialog ends as on a
    // window-manager close, saving without a question. During the start
    // (the settings wizard, the splash, the connect dialog of the main
    // dialog's initialisation) the start ends where it stands: open modal
    // windows are ended, nothing further is built or shown, and what was
    // built is torn down as after a normal run.
    void RequestClose();
    static constexpr int kCloseRetryMs = 100;
    static constexpr int kMaxModalWindows = 16;

    CAppcHolder* GetHolder() { return m_pHolder.get(); }
    CModuleManager& GetModuleManager() { return m_modules; }
    CCodecLibraries& GetCodecs() { return m_codecs; }
    CAppCmdLine& GetCommandLine() { return m_cmdLine; }
    bool WasSplashShown() const { return m_splashShown; }
    // Whether the 3 ms timer resolution is raised (between steps 14 and the
    // shutdown).
    static bool IsTimerResolutionRaised();

private:
    // Shows the splash for the splash time; the tree is built while it
    // shows when the start asked for that.
    void ShowSplash();
    // What InitCore does after the regional settings: the tree and the
    // program's hooks into it.
    void BuildTree();
    static constexpr int kSplashPollMs = 5;
    static constexpr int kSplashExposeWaitMs = 1000;
    // Ends the open modal windows other than the main dialog.
    void CloseModalWindows();

    std::unique_ptr<CAppcHolder> m_pHolder;
    CAppEnvironment m_context;
    CLogTest m_log;
    CAppCmdLine m_cmdLine;
    CCodecLibraries m_codecs;
    CModuleManager m_modules;
    CFrameAllocator m_allocator;

    std::string m_libraryFolder;
    int m_splashMs = kSplashMs;
    bool m_splashShown = false;
    // Run with the splash: InitCore leaves the tree to the splash's wait.
    bool m_treeDuringSplash = false;
    bool m_systemUp = false;
    bool m_closeRequested = false;
    CZemora_CDlg* m_pDialog = nullptr;
    QEventLoop* m_pSplashWait = nullptr;
    // Ends modal windows that open after the request (GUI thread).
    std::unique_ptr<QTimer> m_pCloser;
    std::function<void(CZemora_CDlg&)> m_dialogHook;
};
