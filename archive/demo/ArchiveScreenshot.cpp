// Shows the archive tool's settings window and its wizard on a real display,
// over a throw-away archive made with the archive engine, and saves a
// screenshot of each: a look at them for a reader of docs/. Run it under
// Xvfb (scripts/screenshot-archive.sh).
//
//   zem_archive_screenshot OUTPUT_DIR

#include "archive/core/ArchiveOperations.h"
#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchPanel1.h"
#include "archive/ui/ArchPanel2.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/WizardPanels.h"
#include "archive/ui/ZEMX_ARCHIVEDlg.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/SettingsRoot.h"
#include "modules/arch/ArchiveObjects.h"
#include "platform/base/CodePage.h"
#include "platform/msg/Message.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/reg/Registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The demo's drives: one data disk with room for an archive.
class DemoDrives final : public IDriveList {
public:
    DemoDrives(std::string root, bool roomy) : m_root(std::move(root)), m_roomy(roomy) {}
    std::vector<ArchiveDrive> GetDrives() override { return {{"/", true}, {m_root, true}, {"/media/usb/", false}}; }
    // The shift by 30 turns GiB into bytes. The data root reports 412 GiB when roomy; every other
    // root, and the data root when not roomy, reports 12 GiB. The root must match exactly, with
    // its trailing slash.
    bool GetFreeBytes(const std::string& root, ULONGLONG* bytes) override
    {
        *bytes = root == m_root && m_roomy ? 412ull << 30 : 12ull << 30;
        return true;
    }
    std::string GetSystemDriveRoot() override { return "/"; }

private:
    std::string m_root;
    bool m_roomy;
};

// Plays the program around the windows: it answers every question with yes, drops messages, and
// owns the drives, log and archive path they share. References to these members are handed out, so
// the tool has to outlive the windows built on it.
class DemoTool final : public IArchiveTool {
public:
    DemoTool(const std::string& root, bool roomy) : m_drives(root, roomy) {}
    IArchiveFactory* GetArchiveFactory() override { return &zarch::GetArchiveFactory(); }
    IUnknown* GetFrameAllocator() override { return nullptr; }
    int GetArchiveType() override { return 2; }
    int GetWizardMode() override { return 0; }
    CAppLog& GetLog() override { return m_log; }
    const std::string& GetArchivePath() override { return m_path; }
    void SetArchivePath(const std::string& path) override { m_path = path; }
    IDriveList& GetDrives() override { return m_drives; }
    int GetServerInstance() override { return 0; }
    std::string GetModuleErrorText(LONG code) override
    {
        return WideToAnsi(zarch::GetErrorTexts().GetText(0, code));
    }
    void ShowReportMessage(const std::string&) override {}
    void ShowModuleError(LONG) override {}
    int Ask(const std::string&, QWidget*) override { return kArchiveAnswerYes; }
    void Message(const std::string&, QWidget*) override {}

private:
    DemoDrives m_drives;
    CAppLog m_log;
    std::string m_path;
};

// Keeps handling events while it waits, where a plain sleep would leave paints and timers undone.
// The last pass may overrun the requested time a little.
void Settle(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits first so that a move, show or page change just requested has time to reach the screen.
// Returns false when the picture could not be written.
bool Save(QWidget& w, const QString& path)
{
    Settle(300);
    const QRect frame = w.frameGeometry();
    // Window 0 means the screen itself, so the window's frame is in the picture, and so is
    // anything lying on top of it.
    QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // When the screen gives no picture, the widget draws itself instead, without the system's
    // frame.
    if (shot.isNull())
        shot = w.grab();
    return shot.save(path);
}

} // namespace

// Builds the archive first, then photographs the settings window and the two wizards in turn.
// Returns 2 without an output folder, 1 when a picture could not be saved, else 0.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("zem-archive-shot-" + std::to_string(::getpid()));
    fs::create_directories(root / "registry");
    setenv("ZEM_REGISTRY_DIR", (root / "registry").c_str(), 1);
    // The final 0 keeps a platform already chosen in the environment. QApplication reads the
    // variable in its constructor, so this has to come first.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication application(argc, argv);
    CQtMessagePump pump;
    RegisterArchiveResources();
    SetThemeColorTable(kProgramTheme);
    SelectSettingsRoot(2);
    const QString out = QString::fromLocal8Bit(argv[1]);
    int failures = 0;
    {
        // The trailing slash lets folder names be appended directly and makes this the same text
        // as the drive root in DemoDrives. The enclosing block destroys the windows and workspaces
        // before the registry is closed and the folder deleted.
        const std::string data = (root / "data").string() + "/";
        DemoTool tool(data, true);
        // A small archive: an index and two locations of the data disk.
        {
            // This workspace lives only in the inner block, so it is gone before the settings
            // window makes its own.
            CArchiveWorkspace ws(tool.GetArchiveFactory(), nullptr, 2);
            ws.Config().SetIndexFolder(data + "svrVideoIndex0");
            ws.Config().SetRetentionDays(30);
            ws.Config().AddLocation(data + "svrVideoBase0_0", 32);
            ws.Config().AddLocation(data + "svrVideoBase0_1", 16);
            ArchiveRunServices services;
            services.log = &tool.GetLog();
            services.ask = [](const std::string&) { return kArchiveAnswerYes; };
            ws.SetFastAllocation(1);
            // The runs stop at the first that fails. A failure is printed but does not change the
            // exit code, and the pictures are still taken.
            if (RunBuild(ws, services) != kArchiveOk || RunCheck(ws, services) != kArchiveOk ||
                RunPreallocation(ws, services) != kArchiveOk)
                std::fprintf(stderr, "the demo archive could not be built\n");
        }

        CZEMX_ARCHIVEDlg window(tool);
        // The windows are shown rather than run modally, so OnInitDialog() is called by hand and
        // control comes back here to take the picture.
        window.OnInitDialog();
        window.move(60, 60);
        window.show();
        auto* list = ArchiveControl<QTreeWidget>(window.GetBuildPage(), panel1_id::kList);
        // Selecting a row fills the page's info line with its drive and free space; for a location
        // under the data root, 412 GiB reads as 421888 MB.
        SelectListItem(list, 0);
        failures += !Save(window, out + "/archive-settings.png");

        window.SelectPage(1);
        // click() runs the handlers connected to the buttons' clicked signal, which setChecked()
        // would not.
        for (UINT id : {panel2_id::kRepairMap, panel2_id::kOnlyRange})
            ArchiveControl<QAbstractButton>(window.GetRepairPage(), id)->click();
        failures += !Save(window, out + "/archive-repair.png");
        window.SelectPage(0);

        // The build wizard after its build run.
        CArchiveWorkspace& ws = window.GetBuildPage()->GetWorkspace();
        ws.ResetRunFlags();
        ws.SetProceed(1);
        auto wizard = MakeArchiveWizard(ArchiveWizardFlow::Build, ws, tool, &window);
        wizard->OnInitDialog();
        wizard->move(640, 60);
        wizard->show();
        // The cast is unchecked: it relies on the Build flow having a CWizardPanel6 as page 0.
        auto* run = static_cast<CWizardPanel6*>(wizard->GetPage(0));
        // SendMessage returns only after the page has handled the message, so the picture does not
        // depend on when a real timer fires.
        SendMessage(run->GetSafeHwnd(), WM_TIMER, CWizardPanel6::kRunTimer, 0);
        failures += !Save(*wizard, out + "/archive-wizard-build.png");
        wizard->hide();

        // The start-up wizard on the page that shows the drives.
        CArchiveWorkspace fresh(tool.GetArchiveFactory(), nullptr, 2);
        // The same data root, but with 12 GiB free instead of 412.
        DemoTool noRoom(data, false);
        auto startup = MakeArchiveWizard(ArchiveWizardFlow::Startup, fresh, noRoom, &window);
        startup->OnInitDialog();
        startup->move(640, 460);
        startup->show();
        failures += !Save(*startup, out + "/archive-wizard-start.png");
        ArchiveControl<QRadioButton>(startup->GetPage(0), wizard_id::kCreate)->setChecked(true);
        startup->OnNext();
        startup->OnNext();
        failures += !Save(*startup, out + "/archive-wizard-drives.png");
    }
    // Close the hives before deleting the folder that holds them.
    RegCloseAllHives();
    fs::remove_all(root);
    return failures == 0 ? 0 : 1;
}
