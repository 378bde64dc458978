#pragma once
// CZEMX_ARCHIVEApp: the application object of ZEMX_ARCHIVE. Run does the
// whole life of the tool on the GUI thread, in this order: process set-up,
// command line (with the "ZEMX_ARCHIVE" section of zure.ini as defaults),
// binding of the module set libs/zemx_module_*.so and its six interfaces,
// the single-instance check (only with -mutex), the regional settings (the
// module's wizard when no language is known or -wizard asks for it), the
// login through the module, the archive type (-client, -server or the type
// chooser), then the settings window as the main loop, and the unloading
// of the modules.
//
// A start that fails (an interface missing, the login refused) ends with
// exit status 1; a second copy that found the first one ends with 0.
//
// The operator's password comes from the parent through an inherited pipe
// (the client hands it over so); "-passw" still works but is written to the
// report as a warning, since any local user can read a command line, and a
// "passw" line in zure.ini is ignored with a warning. The password goes to
// the login and nowhere else.
//
// The steps that reach outside the process (the module set, the plain
// message box, the windows) are virtual, for tests.
//
// The QApplication and the GUI thread's message pump must exist before Run.

#include "archive/core/AppLog.h"
#include "archive/core/ArchiveTool.h"
#include "client/media/FrameAllocator.h"
#include "framework/AppCmdLineInfo.h"
#include "framework/DllManager.h"
#include "framework/IpcProcess.h"
#include "framework/interfaces/GuiModule.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr const char* kArchiveModulesMissingText =
    "Can't find one or more dlls: zemx_module_arch.dll,zemx_module_gui.dll,zemx_system.dll. \r\n"
    "Please reinstall the application.";
inline constexpr const char* kArchiveMainWindowTitle = CIpcProcessArchive::kMainWindowTitle;
inline constexpr const char* kArchiveMutexName = CIpcProcessArchive::kMutexName;
inline constexpr const char* kArchiveProductTag = "zemx_archive";
// The report's warnings about a password given where others can read it.
inline constexpr const char* kPasswordOnCommandLineWarning =
    "Warning: the password was given with -passw, where other users of this computer can read it.";
inline constexpr const char* kPasswordInIniWarning =
    "Warning: the passw line of zure.ini is ignored; the password is never read from a file.";

class CZEMX_ARCHIVEApp : public IArchiveTool {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailedStart = 1;

    CZEMX_ARCHIVEApp();
    virtual ~CZEMX_ARCHIVEApp();
    CZEMX_ARCHIVEApp(const CZEMX_ARCHIVEApp&) = delete;
    CZEMX_ARCHIVEApp& operator=(const CZEMX_ARCHIVEApp&) = delete;

    // The tool's life; the process's exit status.
    int Run(const std::vector<std::string>& args);
    int InitInstance(const std::vector<std::string>& args);
    void ExitInstance();

    // IArchiveTool.
    IArchiveFactory* GetArchiveFactory() override { return m_factory; }
    IUnknown* GetFrameAllocator() override { return &m_allocator; }
    int GetArchiveType() override { return m_archiveType; }
    int GetWizardMode() override { return m_wizardMode; }
    CAppLog& GetLog() override { return m_log; }
    const std::string& GetArchivePath() override { return m_archivePath; }
    void SetArchivePath(const std::string& path) override { m_archivePath = path; }
    IDriveList& GetDrives() override;
    int GetServerInstance() override;
    std::string GetModuleErrorText(LONG code) override;
    // The same into text.
    void GetModuleErrorText(std::string& text, LONG code) { text = GetModuleErrorText(code); }
    void ShowReportMessage(const std::string& text) override;
    void ShowModuleError(LONG code) override;
    int Ask(const std::string& text, QWidget* owner) override;
    void Message(const std::string& text, QWidget* owner) override;

    // The text of that number in the current language; empty when none.
    static std::string LoadText(UINT id);
    static void LoadText(std::string& text, UINT id) { text = LoadText(id); }

    // The single-instance record once start-up made it; null before.
    CIpcProcessArchive* GetInstanceRecord() const { return m_instance.get(); }

    // For tests and the windows.
    void SetMutexName(const std::string& name) { m_mutexName = name; }
    void SetMainWindowTitle(const std::string& title) { m_mainWindowTitle = title; }
    const std::string& GetMainWindowTitle() const { return m_mainWindowTitle; }
    void SetDrives(std::unique_ptr<IDriveList> drives) { m_drives = std::move(drives); }
    // The folder of the module set (default: the program's libs folder).
    void SetModuleFolder(const std::string& folder) { m_moduleFolder = folder; }
    const CAppCmdLineInfo& GetCommandLine() const { return m_cmdLine; }
    IMessageBoxModule* GetMessageBoxModule() const { return m_messageBox; }

protected:
    // The module set: loaded into the manager, interfaces found across it.
    virtual void LoadModules();
    virtual void* FindModuleInterface(const IID& id);
    // The plain message box (the GUI module may be what is missing).
    virtual void ShowPlainMessage(const std::string& text);
    // The password the parent handed over; false when none.
    virtual bool ReadPasswordFromParent(std::string* password);
    // The type chooser's answer (0, 1 or 2).
    virtual int RunTypeChooser();
    // The settings window as the main loop.
    virtual void RunMainWindow();
    // The report window.
    virtual void ShowReportWindow();

    CDllManager& GetDllManager() { return *m_dlls; }

private:
    bool BindModules();
    void InitRegionalSettings();
    bool LogIn();

    CAppLog m_log;
    CAppLogLoadSink m_loadSink{m_log};
    CAppCmdLineInfo m_cmdLine{"zure.ini", "ZEMX_ARCHIVE"};
    CFrameAllocator m_allocator;
    std::unique_ptr<CDllManager> m_dlls;
    // The single-instance record: made at start-up step 7, kept (with the
    // mutex it may own) until the process ends.
    std::unique_ptr<CIpcProcessArchive> m_instance;
    std::unique_ptr<IDriveList> m_drives;

    IArchiveFactory* m_factory = nullptr;
    IErrorTextProvider* m_errorTexts = nullptr;
    IRegionalModule* m_regional = nullptr;
    IMessageBoxModule* m_messageBox = nullptr;
    ILoginModule* m_login = nullptr;
    void* m_sixth = nullptr;

    int m_archiveType = 0;
    int m_wizardMode = 0;
    std::string m_archivePath;
    std::string m_moduleFolder;
    std::string m_mutexName = kArchiveMutexName;
    std::string m_mainWindowTitle = kArchiveMainWindowTitle;
    std::vector<std::string> m_args;
};
