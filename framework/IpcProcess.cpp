#include "framework/IpcProcess.h"

#include "framework/ZureIni.h"
#include "platform/base/Errors.h"
#include "platform/msg/Message.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/WindowBus.h"

#include <utility>

namespace {

constexpr DWORD kIdleWaitBeforeCloseMs = 5000;

} // namespace

CIpcProcess::CIpcProcess(std::string programFile, std::string mainWindowTitle, const char* mutexName)
    : m_programFile(std::move(programFile)), m_mainWindowTitle(std::move(mainWindowTitle))
{
    // Created without owning it: the archive tool takes it to tell that a
    // client started it, and a second tool sees it exists.
    if (mutexName)
        m_hMutex = CreateMutexA(nullptr, FALSE, mutexName);
}

CIpcProcess::~CIpcProcess()
{
    // The child keeps running; only our handles go.
    CloseHandles();
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

std::string CIpcProcess::GetProgramPath() const
{
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/" + m_programFile;
}

size_t CIpcProcess::CommandLineLength(const std::vector<std::string>& options)
{
    size_t length = 0;
    for (const std::string& option : options)
        length += 1 + option.size();
    return length;
}

void CIpcProcess::CloseHandles()
{
    if (m_info.hProcess != INVALID_HANDLE_VALUE && m_info.hProcess)
        CloseHandle(m_info.hProcess);
    if (m_info.hThread != INVALID_HANDLE_VALUE && m_info.hThread)
        CloseHandle(m_info.hThread);
    m_info = PROCESS_INFORMATION{INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, 0, 0};
}

DWORD CIpcProcess::Start(const std::vector<std::string>& options, DWORD idleWaitMs, const std::string& secret)
{
    if (IsRunning())
        return 0;
    CloseHandles();
    const std::string program = GetProgramPath();
    // The program path in quotes and the options made one command line of
    // at most 4096 bytes; a longer one is refused rather than cut, since a
    // cut option would mean something else to the child.
    if (program.size() + 2 + CommandLineLength(options) >= kMaxCommandLine)
        return ERROR_INVALID_PARAMETER;
    ProcessStartInfo info;
    info.program = program;
    info.arguments = options;
    info.secret = secret;
    PROCESS_INFORMATION started{};
    const DWORD error = StartProcess(info, &started);
    if (error != 0)
        return error;
    m_info = started;
    if (idleWaitMs != 0)
        WaitForInputIdle(m_info.hProcess, idleWaitMs);
    return 0;
}

bool CIpcProcess::IsRunning() const
{
    if (m_info.hProcess == INVALID_HANDLE_VALUE || !m_info.hProcess)
        return false;
    DWORD code = 0;
    return GetExitCodeProcess(m_info.hProcess, &code) && code == STILL_ACTIVE;
}

bool CIpcProcess::FindMainWindow() const
{
    if (!IsRunning())
        return false;
    DWORD owner = 0;
    return FindWindowByTitle(m_mainWindowTitle, &owner) && owner == m_info.dwProcessId;
}

void CIpcProcess::CloseDialogs()
{
    // The child's dialog boxes are its own business here: it closes them
    // itself when its main window is asked to close. Only the input-idle
    // wait of the close sequence remains.
    if (IsRunning())
        WaitForInputIdle(m_info.hProcess, kIdleWaitBeforeCloseMs);
}

bool CIpcProcess::Close(DWORD timeoutMs)
{
    if (!IsRunning())
        return true;
    CloseDialogs();
    if (FindMainWindow()) {
        WaitForInputIdle(m_info.hProcess, kIdleWaitBeforeCloseMs);
        CloseWindowByTitle(m_mainWindowTitle);
    }
    return WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_TIMEOUT;
}

void CIpcProcess::RequestClose()
{
    if (IsRunning() && FindMainWindow())
        CloseWindowByTitle(m_mainWindowTitle);
}

int CIpcProcess::Kill()
{
    if (IsRunning())
        TerminateProcess(m_info.hProcess, 1);
    CloseHandles();
    return 0;
}

// --- ZEMX_ARCHIVE ---

CIpcProcessArchive::CIpcProcessArchive() : CIpcProcessArchive(kMutexName, kMainWindowTitle) {}

CIpcProcessArchive::CIpcProcessArchive(const std::string& mutexName, const std::string& mainWindowTitle)
    : CIpcProcess("zemx_archive", mainWindowTitle, mutexName.c_str())
{
}

bool CIpcProcessArchive::IsOnlyInstance()
{
    HANDLE mutex = GetMutexHandle();
    if (!mutex)
        return true;
    const DWORD wait = WaitForSingleObject(mutex, 0);
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

bool CIpcProcessArchive::BringRunningCopyToFront()
{
    return BringWindowToFront(GetMainWindowTitle());
}

std::vector<std::string> CIpcProcessArchive::BuildOptions(const std::string& languageCode, bool mutex, bool wizard)
{
    std::vector<std::string> options{"-client", "-lang", languageCode};
    if (wizard)
        options.emplace_back("-wizardmode");
    if (mutex)
        options.emplace_back("-mutex");
    return options;
}

DWORD CIpcProcessArchive::Start(const std::string& password, const std::string& languageCode, bool mutex,
                                bool wizard)
{
    const std::vector<std::string> options = BuildOptions(languageCode, mutex, wizard);
    // The tool's options text had room for 310 bytes with the password in
    // it; the same bound holds with the password moved to the pipe.
    if (CommandLineLength(options) + password.size() + 8 > kMaxOptions)
        return ERROR_INVALID_PARAMETER;
    return CIpcProcess::Start(options, mutex ? 10000 : 0, password);
}

// --- ZEM-A ---

CIpcProcessZema::CIpcProcessZema(bool plateRecognition)
    : CIpcProcess(plateRecognition ? "ZEM-A-QNT" : "ZEM-A", "VIDEO-SERVER-A", nullptr)
{
}

bool CIpcProcessZema::SetLanguage(const std::string& code)
{
    if (code.size() > 63)
        return false;
    m_language = code;
    return true;
}

void CIpcProcessZema::SetPhotoFolder(const std::string& folder)
{
    m_photoFolder = folder;
    if (!m_photoFolder.empty() && (m_photoFolder.back() == '/' || m_photoFolder.back() == '\\'))
        m_photoFolder.pop_back();
}

void CIpcProcessZema::AppendCommon(std::vector<std::string>& options) const
{
    auto add = [&options](const char* name, std::string value) {
        options.emplace_back(name);
        options.push_back(std::move(value));
    };
    if (m_monitor != -1)
        add("-monitor", std::to_string(m_monitor));
    if (m_displayMode != -1)
        add("-display", std::to_string(m_displayMode));
    if (!m_language.empty())
        add("-lang", m_language);
    if (m_dateFormat != -1)
        add("-date", std::to_string(m_dateFormat));
    if (m_timeFormat != -1)
        add("-time", std::to_string(m_timeFormat));
    if (m_camera != -1)
        add("-camera", std::to_string(m_camera));
    // Unset is -1 in both 32-bit halves, which is -1 as a whole.
    if (m_position != -1)
        add("-position", std::to_string(m_position));
    if (!m_plateFolder.empty())
        add("-qnt_folder", m_plateFolder);
    if (!m_plateDatabase.empty())
        add("-qnt_database", m_plateDatabase);
}

std::vector<std::string> CIpcProcessZema::ClientOptions() const
{
    std::vector<std::string> options{"-client"};
    AppendCommon(options);
    return options;
}

std::vector<std::string> CIpcProcessZema::PathOptions(const std::string& folder) const
{
    // An argument of its own: a folder ending in a backslash or holding
    // blanks reaches the program unchanged.
    std::vector<std::string> options{"-path", folder};
    AppendCommon(options);
    return options;
}

std::vector<std::string> CIpcProcessZema::RemoteOptions(const std::string& login, const std::string& password,
                                                        const std::string& address, int port, bool fast, int s,
                                                        int c) const
{
    // The password is not among them: it goes through the inherited pipe.
    (void)password;
    std::vector<std::string> options{"-remote", "-address", address, "-port", std::to_string(port),
                                     "-login",  login,      "-fast",  fast ? "yes" : "no",
                                     "-s",      std::to_string(s), "-c", std::to_string(c)};
    AppendCommon(options);
    return options;
}

DWORD CIpcProcessZema::StartOptions(std::vector<std::string> options, const std::string& secret)
{
    if (CommandLineLength(options) > kMaxOptions)
        return ERROR_INVALID_PARAMETER;
    return CIpcProcess::Start(options, 0, secret);
}

DWORD CIpcProcessZema::StartClient()
{
    return StartOptions(ClientOptions());
}

DWORD CIpcProcessZema::StartPath(const std::string& folder)
{
    return StartOptions(PathOptions(folder));
}

DWORD CIpcProcessZema::StartRemote(const std::string& login, const std::string& password, const std::string& address,
                                   int port, bool fast, int s, int c)
{
    return StartOptions(RemoteOptions(login, password, address, port, fast, s, c), password);
}

UINT RegisterDisplayProgramMessage()
{
    return RegisterWindowMessageA(kDisplayProgramMessageName);
}
