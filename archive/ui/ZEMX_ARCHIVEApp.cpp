/*
 * Takes the archive tool from start to end. InitInstance prepares the process, binds six module
 * interfaces, settles the regional settings, logs in and then stays in the main window until it
 * closes; each step relies on the earlier ones, and a failed one ends the start. ExitInstance
 * follows in every case and drops the interfaces before their modules are unloaded. The remaining
 * methods serve the dialogs with messages, questions, error texts and drives, mostly through the
 * bound interfaces.
 */
#include "archive/ui/ZEMX_ARCHIVEApp.h"

#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchLogDlg.h"
#include "archive/ui/ArchTypeDlg.h"
#include "archive/ui/ZEMX_ARCHIVEDlg.h"
#include "controls/Branding.h"
#include "controls/Theme.h"
#include "framework/CrashReport.h"
#include "framework/DateTimeText.h"
#include "framework/InterfaceIds.h"
#include "framework/Language.h"
#include "framework/LogWrapper.h"
#include "framework/ModuleManager.h"
#include "framework/RegionalSettings.h"
#include "framework/ResourceText.h"
#include "framework/SettingsRoot.h"
#include "framework/ThemeColors.h"
#include "framework/ZureIni.h"
#include "platform/base/CodePage.h"
#include "platform/sys/Process.h"
#include "platform/ui/UiServices.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The six interfaces, in the order they are looked up.
const IID* const kRequiredInterfaces[] = {&IID_IArchiveFactory,  &IID_IErrorTextProvider, &IID_IRegionalModule,
                                          &IID_IMessageBoxModule, &IID_ILoginModule,       &IID_IModuleInterface8};

} // namespace

// --- application ---

CZEMX_ARCHIVEApp::CZEMX_ARCHIVEApp() : m_dlls(std::make_unique<CDllManager>()) {}

CZEMX_ARCHIVEApp::~CZEMX_ARCHIVEApp() = default;

std::string CZEMX_ARCHIVEApp::LoadText(UINT id)
{
    return LoadResourceText(id);
}

// ExitInstance also runs after a failed or refused start, so it must cope with interfaces that
// were never bound.
int CZEMX_ARCHIVEApp::Run(const std::vector<std::string>& args)
{
    const int status = InitInstance(args);
    ExitInstance();
    return status;
}

int CZEMX_ARCHIVEApp::InitInstance(const std::vector<std::string>& args)
{
    m_args = args;
    // The framework's lines go into the report too.
    GetAppLog().SetSink(&m_log);
    // 1.-4. The process, the colours, the branding and the common settings root.
    RegisterArchiveResources();
    InitProcessEnvironment();
    InitThemeColors();
    LoadBrandingModule();
    // std::copy does not check the size of its target: the table must have at least as many
    // entries as the theme has colours.
    ThemeColorTable table{};
    const ThemeColors& colors = GetThemeColors();
    std::copy(colors.begin(), colors.end(), table.begin());
    SetThemeColorTable(table);
    SelectSettingsRoot(2);
    // 5.
    m_cmdLine.ParseCommandLine(args);
    // 6.
    if (!BindModules()) {
        // The message box module is one of those that may be missing, so this goes through the
        // system's own box.
        ShowPlainMessage(kArchiveModulesMissingText);
        return kExitFailedStart;
    }
    // 7.
    m_instance = std::make_unique<CIpcProcessArchive>(m_mutexName, m_mainWindowTitle);
    // Only the option makes a second copy give way; without it several copies can run side by
    // side. Giving way counts as success, not as a failed start.
    if (m_cmdLine.HasOption("mutex") && !m_instance->IsOnlyInstance()) {
        // Whether or not the running copy's window is up yet, this one ends.
        m_instance->BringRunningCopyToFront();
        return kExitOk;
    }
    // 8.-10.
    if (m_cmdLine.HasOption("wizardmode"))
        m_wizardMode = 1;
    InitRegionalSettings();
    if (!LogIn())
        return kExitFailedStart;
    // 11.
    if (m_cmdLine.HasOption("client"))
        m_archiveType = 2;
    else if (m_cmdLine.HasOption("server"))
        m_archiveType = 1;
    else
        m_archiveType = RunTypeChooser();
    // 12.
    RunMainWindow();
    return kExitOk;
}

// The interface pointers lead into the loaded modules, so they are cleared before UnloadAll; Ask,
// Message and the error texts then find null instead of unloaded code. The sink goes last, which
// lets lines logged during unloading still reach the report.
void CZEMX_ARCHIVEApp::ExitInstance()
{
    m_factory = nullptr;
    m_errorTexts = nullptr;
    m_regional = nullptr;
    m_messageBox = nullptr;
    m_login = nullptr;
    m_sixth = nullptr;
    m_dlls->UnloadAll();
    FreeBrandingModule();
    GetAppLog().SetSink(nullptr);
}

void CZEMX_ARCHIVEApp::LoadModules()
{
    const std::string folder = m_moduleFolder.empty() ? CDllManager::DefaultModuleFolder() : m_moduleFolder;
    m_dlls->LoadByMask(folder.c_str(), "zemx_module_*.so", 0, 0, &m_loadSink, -1);
}

void* CZEMX_ARCHIVEApp::FindModuleInterface(const IID& id)
{
    return m_dlls->FindInterface(&id);
}

// All or nothing: the members are assigned only once all six interfaces are found, so a failed
// start leaves none of them half bound.
bool CZEMX_ARCHIVEApp::BindModules()
{
    LoadModules();
    void* found[std::size(kRequiredInterfaces)] = {};
    for (size_t i = 0; i < std::size(kRequiredInterfaces); ++i)
        found[i] = FindModuleInterface(*kRequiredInterfaces[i]);
    for (void* itf : found)
        if (!itf)
            return false;
    // The indexes follow the order of kRequiredInterfaces. A cast from void* checks nothing, so
    // reordering that table without these lines would compile and call the wrong interface.
    m_factory = static_cast<IArchiveFactory*>(found[0]);
    m_errorTexts = static_cast<IErrorTextProvider*>(found[1]);
    m_regional = static_cast<IRegionalModule*>(found[2]);
    m_messageBox = static_cast<IMessageBoxModule*>(found[3]);
    m_login = static_cast<ILoginModule*>(found[4]);
    m_sixth = found[5];
    return true;
}

// Later sources win: the stored values, then the command line, then the regional wizard. The
// wizard opens when there is still no language (-1) or when it is asked for, and it starts from
// the values found so far.
void CZEMX_ARCHIVEApp::InitRegionalSettings()
{
    int language = -1, time = 0, date = 0;
    LoadRegionalLanguage(language);
    LoadRegionalTime(time);
    LoadRegionalDate(date);
    std::string value;
    if (m_cmdLine.HasOption("lang")) {
        m_cmdLine.GetOption(value, "lang");
        language = FindLanguageIndex(value);
    }
    if (m_cmdLine.HasOption("date")) {
        m_cmdLine.GetOption(value, "date");
        // atoi gives 0 for text that is not a number, so such an option selects format 0.
        date = std::atoi(value.c_str());
    }
    if (m_cmdLine.HasOption("time")) {
        m_cmdLine.GetOption(value, "time");
        time = std::atoi(value.c_str());
    }
    if (language == -1 || m_cmdLine.HasOption("wizard")) {
        // The module takes LONG pointers while the settings functions use int, hence the copies.
        // Only values that went through the wizard are saved; a language given on the command line
        // holds for this start alone.
        LONG l = language, t = time, d = date;
        m_regional->Wizard(&l, &t, &d, u"zemx_archive", 0);
        language = l;
        time = t;
        date = d;
        SaveRegionalLanguage(language);
        SaveRegionalTime(time);
        SaveRegionalDate(date);
    }
    // The same three values go to the regional module and to the framework's own state, which must
    // agree.
    m_regional->SetLanguage(language);
    m_regional->SetDateFormat(date);
    m_regional->SetTimeFormat(time);
    SetTimeFormatCode(time);
    SetDateFormatCode(date);
    SetLanguageIndex(language);
    LoadLanguage(kArchiveProductTag, false);
}

bool CZEMX_ARCHIVEApp::ReadPasswordFromParent(std::string* password)
{
    // The :: is needed: it names the free function outside the class.
    return ::ReadSecretFromParent(password);
}

bool CZEMX_ARCHIVEApp::LogIn()
{
    std::string user, password;
    m_cmdLine.GetOption(user, "login");
    // Only the command line itself may carry -passw; the ini file's line is
    // not taken.
    CAppCmdLineInfo commandLine(nullptr, nullptr);
    commandLine.ParseCommandLine(m_args);
    // Never given the arguments, so it sees only the ini section. It is used just to warn about a
    // password there; the value is not read.
    CAppCmdLineInfo iniOnly("zure.ini", "ZEMX_ARCHIVE");
    if (iniOnly.HasOption("passw"))
        m_log.Log(0, kPasswordInIniWarning, nullptr, nullptr);
    // The parent process is asked first, and -passw counts only when it supplied nothing. The user
    // name, in contrast, comes from m_cmdLine.
    if (!ReadPasswordFromParent(&password) && commandLine.HasOption("passw")) {
        commandLine.GetOption(password, "passw");
        m_log.Log(0, kPasswordOnCommandLineWarning, nullptr, nullptr);
    }
    const BOOL granted = m_login->Login(user.c_str(), password.c_str(), 1, 0, 0);
    std::fill(password.begin(), password.end(), '\0');
    return granted != FALSE;
}

int CZEMX_ARCHIVEApp::RunTypeChooser()
{
    CArchTypeDlg chooser;
    chooser.DoModal();
    return chooser.GetValue();
}

void CZEMX_ARCHIVEApp::RunMainWindow()
{
    // Published under the title a later copy looks for.
    CZEMX_ARCHIVEDlg dialog(*this, m_mainWindowTitle);
    dialog.DoModal();
}

void CZEMX_ARCHIVEApp::ShowReportWindow()
{
    CArchLogDlg report(m_log);
    report.DoModal();
}

void CZEMX_ARCHIVEApp::ShowPlainMessage(const std::string& text)
{
    SystemMessageBox(nullptr, text, std::string(), 0);
}

IDriveList& CZEMX_ARCHIVEApp::GetDrives()
{
    // Created at the first request and then kept, so the returned reference stays valid as long as
    // the application object.
    if (!m_drives)
        m_drives = CreateMachineDriveList();
    return *m_drives;
}

int CZEMX_ARCHIVEApp::GetServerInstance()
{
    // Without the :: this would call itself without end.
    return ::GetServerInstance();
}

// Gives an empty string when the error text module is not bound or has no text for the code.
std::string CZEMX_ARCHIVEApp::GetModuleErrorText(LONG code)
{
    const WCHAR* text = m_errorTexts ? m_errorTexts->GetText(0, code) : nullptr;
    return text ? WideToAnsi(std::u16string_view(text)) : std::string();
}

void CZEMX_ARCHIVEApp::ShowReportMessage(const std::string& text)
{
    if (!m_messageBox)
        return;
    // Set by the module if the user ticks the box offering the report; the report window opens
    // only after the message has closed.
    BOOL checked = FALSE;
    m_messageBox->ReportMessage(text.c_str(), "", LoadText(archive_text::kShowReport).c_str(), &checked, 0, 0);
    if (checked)
        ShowReportWindow();
}

void CZEMX_ARCHIVEApp::ShowModuleError(LONG code)
{
    // Code 0 means there is no error to show, so callers can pass a result on without testing it.
    if (code == 0)
        return;
    ShowReportMessage(GetModuleErrorText(code));
}

// The parent widget is not used. Without the module nobody can be asked, and the answer is 0.
int CZEMX_ARCHIVEApp::Ask(const std::string& text, QWidget*)
{
    if (!m_messageBox)
        return 0;
    return m_messageBox->ShowMessage(nullptr, text.c_str(), "", kArchiveAskYesNo);
}

void CZEMX_ARCHIVEApp::Message(const std::string& text, QWidget*)
{
    if (m_messageBox)
        m_messageBox->Message(text.c_str(), nullptr);
}
