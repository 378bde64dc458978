// The display programs and the archive tool started for real from the
// program folder: ZEM-A or ZEM-A-QNT by the server's name, a start that
// first closes the running one, a program that will not close (the operator
// decides, the window's timers keep running meanwhile), a missing program
// file, and passwords that travel through the pipe and never show in a
// child's command line or environment.

#include "client/ui/app/ArchivePrograms.h"
#include "client/ui/app/MainDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/SystemSettings.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/ui/common/SettingsPassword.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "framework/IpcProcess.h"
#include "framework/ModuleManager.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowBus.h"
#include "platform/ui/FakeUiServices.h"
#include "tools/simulator/SimServer.h"
#include "BuildPaths.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 60000;

std::string ReadProcFile(DWORD pid, const char* name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ExeName(DWORD pid)
{
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string();
}

// The arguments of a child, as the kernel shows them to every local user.
std::vector<std::string> Arguments(DWORD pid)
{
    std::vector<std::string> args;
    std::string text = ReadProcFile(pid, "cmdline");
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\0') {
            args.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return args;
}

// The children of this process running that program file.
std::vector<DWORD> ChildrenRunning(const std::string& exe)
{
    std::vector<DWORD> out;
    for (const ProcessEntry& entry : EnumerateProcesses()) {
        if (entry.exeFile != exe)
            continue;
        const std::string stat = ReadProcFile(entry.processId, "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // ") S <ppid> ..."
        if (std::stoul(stat.substr(close + 4)) == GetCurrentProcessId())
            out.push_back(entry.processId);
    }
    return out;
}

class ArchiveProgramsChildTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A runtime folder of the test's own: the windows it finds and
        // closes are its children's, not those of tests running beside it.
        m_runtime = m_registry.Path() + "/runtime";
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = old != nullptr;
        m_oldRuntime = old ? old : "";
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        SetProgramFolderOverride(kBinFolder);
        m_guard = m_fakes.Install();
        m_environment.pModuleManager = &m_modules;
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        m_holder->Init();
        m_services.ask = [this](UINT id, UINT) {
            m_asked.push_back(id);
            return m_answer;
        };
        m_services.showError = [this](DWORD error) { m_errors.push_back(error); };
        m_services.choosePath = [this](const std::string&, std::string& folder) {
            ++m_pathAsked;
            folder = "/srv/archive";
            return m_pathOk;
        };
        m_services.checkSettingsAccess = [] { return true; };
    }
    void TearDown() override
    {
        m_programs.reset();
        for (CIpcProcessZema* p : {&m_plain, &m_plates})
            if (!p->Close(kWaitMs))
                p->Kill();
        // An archive tool a failed test left behind would hold the test's
        // output open.
        for (DWORD pid : ChildrenRunning("ZEMX_ARCHIVE"))
            kill(static_cast<pid_t>(pid), SIGKILL);
        if (m_holder && m_holder->GetAppc()->IsInitialized())
            m_holder->Uninit();
        m_holder.reset();
        m_guard.reset();
        if (m_hadRuntime)
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        SettingsTest::TearDown();
    }
    CArchivePrograms& Programs()
    {
        if (!m_programs)
            m_programs = std::make_unique<CArchivePrograms>(m_holder->GetAppc(), m_plain, m_plates, m_services);
        return *m_programs;
    }
    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
    static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }
    // Running with its window published under the title.
    static bool Ready(const CIpcProcessZema& program)
    {
        return program.IsRunning() && program.FindMainWindow();
    }

    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_guard;
    CQtMessagePump m_pump;
    CModuleManager m_modules;
    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    CIpcProcessZema m_plain{false};
    CIpcProcessZema m_plates{true};
    CArchivePrograms::Services m_services;
    std::unique_ptr<CArchivePrograms> m_programs;
    std::vector<UINT> m_asked;
    std::vector<DWORD> m_errors;
    int m_answer = IDNO;
    int m_pathAsked = 0;
    bool m_pathOk = true;
    std::string m_runtime;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
};

} // namespace

// The local archive starts ZEM-A in client mode; the next start asks it to
// close, waits for it to go and starts a new one, without a question.
TEST_F(ArchiveProgramsChildTest, ANewStartClosesTheRunningProgramFirst)
{
    Programs().StartLocalArchive();
    ASSERT_TRUE(WaitFor([&] { return Ready(m_plain); }));
    const DWORD first = m_plain.GetProcessId();
    EXPECT_EQ(ExeName(first), "ZEM-A");
    const std::vector<std::string> args = Arguments(first);
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[1], "-client");

    Programs().StartPathArchive();
    ASSERT_TRUE(WaitFor([&] { return !Programs().IsClosing() && Ready(m_plain) && m_plain.GetProcessId() != first; }));
    EXPECT_EQ(kill(static_cast<pid_t>(first), 0), -1) << "the first program has ended";
    const std::vector<std::string> second = Arguments(m_plain.GetProcessId());
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[1], "-path");
    EXPECT_EQ(second[2], "/srv/archive");
    EXPECT_EQ(m_pathAsked, 1);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(m_errors.empty());
    EXPECT_FALSE(m_plates.IsRunning());
}

// A server whose name ends in "QNT" gets ZEM-A-QNT, another one ZEM-A; the
// address's password reaches each through the pipe and shows neither in
// its command line nor in its environment.
TEST_F(ArchiveProgramsChildTest, TheServersNameChoosesTheProgramAndThePasswordStaysOffTheCommandLine)
{
    const std::string password = "Pipe-Only-7731";
    zem::sim::ServerConfig cfg;
    cfg.users[kSimOperator] = password;
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    const struct {
        int slot;
        const char* name;
    } servers[] = {{0, "GateQNT"}, {1, "Gate"}};
    for (const auto& s : servers) {
        CAddress1 record = SimServerRecord(server, s.name);
        record.m_password = password;
        Network()->GetConnection(s.slot)->ConnectTo(record);
    }
    ASSERT_TRUE(WaitFor([&] {
        return Network()->GetConnection(0)->GetStatus()->IsConnected() &&
               Network()->GetConnection(1)->GetStatus()->IsConnected();
    }));

    Programs().StartRemoteArchive(0, 3, 12345);
    ASSERT_TRUE(WaitFor([&] { return Ready(m_plates); }));
    EXPECT_FALSE(m_plain.IsRunning());
    const DWORD qnt = m_plates.GetProcessId();
    EXPECT_EQ(ExeName(qnt), "ZEM-A-QNT");
    const std::vector<std::string> args = Arguments(qnt);
    for (const char* expected : {"-remote", "-login", kSimOperator, "-camera", "3", "-position", "12345"})
        EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end()) << expected;
    const std::vector<std::string> connection = {"-c", "0"};
    EXPECT_NE(std::search(args.begin(), args.end(), connection.begin(), connection.end()), args.end());

    Programs().StartRemoteArchive(1, -1, -1);
    ASSERT_TRUE(WaitFor([&] { return !Programs().IsClosing() && Ready(m_plain); }));
    EXPECT_FALSE(m_plates.IsRunning()) << "every start first closes both programs";
    EXPECT_EQ(ExeName(m_plain.GetProcessId()), "ZEM-A");
    const std::vector<std::string> plainArgs = Arguments(m_plain.GetProcessId());
    const std::vector<std::string> second = {"-c", "1"};
    EXPECT_NE(std::search(plainArgs.begin(), plainArgs.end(), second.begin(), second.end()), plainArgs.end());

    for (DWORD pid : {qnt, m_plain.GetProcessId()}) {
        // The first one has ended; what it showed was checked above.
        const std::string cmdline = ReadProcFile(pid, "cmdline");
        const std::string environ = ReadProcFile(pid, "environ");
        EXPECT_EQ(cmdline.find(password), std::string::npos);
        EXPECT_EQ(environ.find(password), std::string::npos);
    }
    EXPECT_EQ(Arguments(qnt).size(), 0u) << "ZEM-A-QNT has ended";
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(m_errors.empty());
    for (const auto& s : servers)
        Network()->GetConnection(s.slot)->Disconnect();
    server.Stop();
}

// A display program that does not close: for 7 s the window's timers keep
// running; No to 5206 leaves it running and starts nothing; Yes ends it,
// and a path dialog cancelled then leaves no display program running.
TEST_F(ArchiveProgramsChildTest, AProgramThatStaysIsEndedOnlyWhenTheOperatorSaysSo)
{
    // A program that neither publishes a window nor ends by itself.
    CTempFolder folder;
    const std::string script = folder.Write("ZEM-A", "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(script, fs::perms::owner_all);
    SetProgramFolderOverride(folder.Path());
    Programs().StartLocalArchive();
    ASSERT_TRUE(m_plain.IsRunning());
    const DWORD stubborn = m_plain.GetProcessId();

    int ticks = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    m_answer = IDNO;
    Programs().StartPathArchive();
    EXPECT_TRUE(Programs().IsClosing()) << "the close goes on while the caller's loop runs";
    ASSERT_TRUE(WaitFor([&] { return !Programs().IsClosing(); }));
    EXPECT_EQ(m_asked, std::vector<UINT>{5206});
    EXPECT_GE(ticks, 20) << "the GUI thread was blocked during the close";
    EXPECT_EQ(m_pathAsked, 0);
    EXPECT_TRUE(m_plain.IsRunning());
    EXPECT_EQ(m_plain.GetProcessId(), stubborn);

    m_asked.clear();
    m_answer = IDYES;
    m_pathOk = false;
    Programs().StartPathArchive();
    ASSERT_TRUE(WaitFor([&] { return !Programs().IsClosing(); }));
    EXPECT_EQ(m_asked, std::vector<UINT>{5206});
    EXPECT_EQ(m_pathAsked, 1);
    EXPECT_FALSE(m_plain.IsRunning());
    EXPECT_FALSE(m_plates.IsRunning());
    EXPECT_TRUE(WaitFor([&] { return kill(static_cast<pid_t>(stubborn), 0) == -1; }));
    EXPECT_TRUE(m_errors.empty());
}

// A program file that is missing: the system's text of the error in the
// program's message box, for the display program and the archive tool.
TEST_F(ArchiveProgramsChildTest, AMissingProgramFileShowsTheSystemsText)
{
    CTempFolder empty;
    SetProgramFolderOverride(empty.Path());
    m_services.showError = nullptr; // the program's own message box
    std::string expected;
    FormatErrorText(expected, ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(expected.empty());

    RegisterClientResources();
    ModalScript boxes;
    boxes.Then(AcceptBox()).Then(AcceptBox());
    Programs().StartLocalArchive();
    Programs().StartArchiveTool();
    EXPECT_TRUE(boxes.Done());
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{"box:" + expected, "box:" + expected}));
    EXPECT_FALSE(m_plain.IsRunning());
    EXPECT_EQ(m_asked, std::vector<UINT>{160});
}

// The archive tool gets the settings password as it is stored (the salted
// record) through the pipe, logs in with it and reaches its window; the
// record never shows in its command line.
TEST_F(ArchiveProgramsChildTest, TheArchiveToolLogsInWithTheStoredRecord)
{
    CSystemSettings& settings = m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings();
    const std::string record = MakeSettingsPasswordRecord("Archive pw 9");
    ASSERT_EQ(record.size(), kSettingsPasswordRecordChars);
    settings.SetArchFiles(record);

    Programs().StartArchiveTool();
    EXPECT_EQ(m_asked, std::vector<UINT>{160});
    EXPECT_TRUE(m_errors.empty());
    std::vector<DWORD> tools;
    ASSERT_TRUE(WaitFor([&] { return !(tools = ChildrenRunning("ZEMX_ARCHIVE")).empty(); }));
    ASSERT_EQ(tools.size(), 1u);
    const DWORD tool = tools[0];
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, tool);
    ASSERT_NE(process, nullptr);
    // The tool is not tracked by the client: ended here whatever the test
    // finds (it asks before it closes its window).
    struct EndTool {
        HANDLE process;
        ~EndTool()
        {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, kWaitMs);
            CloseHandle(process);
        }
    } end{process};
    // The program file is switched a moment before its arguments are in place.
    std::vector<std::string> args;
    ASSERT_TRUE(WaitFor([&] { return !(args = Arguments(tool)).empty(); }));
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[1], "-client");
    EXPECT_EQ(ReadProcFile(tool, "cmdline").find(record), std::string::npos);
    EXPECT_EQ(ReadProcFile(tool, "environ").find(record), std::string::npos);

    // Its window appears only after a granted login.
    DWORD owner = 0;
    EXPECT_TRUE(WaitFor([&] { return FindWindowByTitle("ARCHIVE ZM-S", &owner) && owner == tool; }));
}

// When the main window goes, its display program is asked to close and has
// ended by the time the window is gone.
TEST_F(ArchiveProgramsChildTest, TheMainWindowClosesItsDisplayProgramWhenItGoes)
{
    SetThemeColorTable(kProgramTheme);
    RegisterClientResources();
    auto dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
    dialog->OnInitDialog();
    CIpcProcessZema& program = dialog->GetDisplayProgram();
    ASSERT_EQ(program.StartClient(), 0u);
    ASSERT_TRUE(WaitFor([&] { return Ready(program); }));
    const DWORD pid = program.GetProcessId();
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    ASSERT_NE(process, nullptr);
    dialog->OnDestroy();
    EXPECT_FALSE(program.IsRunning());
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    CloseHandle(process);
    dialog.reset();
    SetProgramResources(nullptr);
    SetThemeColorTable(ThemeColorTable{});
}
