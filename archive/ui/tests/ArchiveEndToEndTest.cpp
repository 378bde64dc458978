// The tool as an operator uses it, offscreen: the real module set (the
// archive engine and the GUI module, scripted), the real windows driven by
// their control ids. An index folder and a location in a temporary folder,
// "Build ...", fast allocation: a real archive on disk, its path registered,
// the module's lines in the report; then the repair page.

#include "../../core/tests/TestEnv.h"
#include "archive/ui/ArchPanel1.h"
#include "archive/ui/ArchPanel2.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/WizardPanels.h"
#include "archive/ui/ZEMX_ARCHIVEApp.h"
#include "archive/ui/ZEMX_ARCHIVEDlg.h"
#include "framework/ZureIni.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace archtest;

namespace {

bool WaitUntil(const std::function<bool()>& done, int milliseconds = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs action on the next wizard that opens modally.
void WhenWizardOpens(std::function<void(CWizardDlg&)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* wizard = qobject_cast<CWizardDlg*>(QApplication::activeModalWidget());
        if (!wizard || !wizard->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(*wizard);
    });
    timer->start();
}

void Click(QWidget* window, UINT id)
{
    auto* button = ArchiveControl<QAbstractButton>(window, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Next on the wizard once the current page's run, if any, has ended.
void NextAfterRun(CWizardDlg& wizard)
{
    auto* run = dynamic_cast<CWizardPanel6*>(wizard.GetPage(wizard.GetCurrentPage()));
    if (run) {
        EXPECT_TRUE(WaitUntil([run] { return !run->IsArmed() && !run->IsRunning(); }));
    }
    Click(&wizard, CWizardDlg::kNextId);
}

class EndToEndApp final : public CZEMX_ARCHIVEApp {
public:
    std::function<void(CZEMX_ARCHIVEApp&)> session;
    IGuiModuleScript* Script() { return static_cast<IGuiModuleScript*>(FindModuleInterface(IID_IGuiModuleScript)); }

protected:
    void RunMainWindow() override { session(*this); }
};

std::string CallLog(IGuiModuleScript* script)
{
    std::string text(static_cast<size_t>(script->GetCallLog(nullptr, 0)), '\0');
    script->GetCallLog(text.data(), static_cast<LONG>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

} // namespace

TEST(ArchiveEndToEnd, PathAddedBuildWithFastAllocationMakesARegisteredArchive)
{
    CQtMessagePump pump;
    ScopedRegistry registry;
    TempFolder folder;
    SetProgramFolderOverride(folder.Path());
    CFakeUiServices fakes;
    auto ui = fakes.Install();
    const std::string index = folder.Path("media/index");
    const std::string location = folder.Path("media/store one");

    EndToEndApp app;
    app.SetModuleFolder(kModulesDir);
    app.SetMutexName("zem-archive-e2e-" + std::to_string(::getpid()));
    app.SetMainWindowTitle("ARCHIVE ZM-S e2e " + std::to_string(::getpid()));
    bool sessionRan = false;
    app.session = [&](CZEMX_ARCHIVEApp& tool) {
        sessionRan = true;
        IGuiModuleScript* script = static_cast<EndToEndApp&>(tool).Script();
        ASSERT_NE(script, nullptr);
        // No archive is registered: the start-up wizard opens; "exit" is
        // chosen outside wizard mode.
        WhenWizardOpens([](CWizardDlg& wizard) {
            EXPECT_TRUE(ArchiveControl<QRadioButton>(wizard.GetPage(0), wizard_id::kExit)->isChecked());
            Click(&wizard, CWizardDlg::kNextId);
            Click(&wizard, CWizardDlg::kNextId);
        });
        CZEMX_ARCHIVEDlg window(tool, app.GetMainWindowTitle());
        window.OnInitDialog();
        window.show();
        EXPECT_EQ(window.windowTitle(), QString::fromStdString(app.GetMainWindowTitle()));
        CArchPanel1* build = window.GetBuildPage();

        // The index folder: no archive there, so the new-path wizard; the
        // operator picks the paths himself.
        fakes.dialogs.folder = index;
        WhenWizardOpens([](CWizardDlg& wizard) {
            ArchiveControl<QRadioButton>(wizard.GetPage(0), wizard_id::kOwnPaths)->setChecked(true);
            Click(&wizard, CWizardDlg::kNextId); // to the archive type
            EXPECT_TRUE(ArchiveControl<QCheckBox>(wizard.GetPage(1), wizard_id::kPreallocate)->isChecked());
            Click(&wizard, CWizardDlg::kNextId); // the path page is skipped
            EXPECT_EQ(wizard.GetCurrentPage(), 3);
            Click(&wizard, CWizardDlg::kNextId);
        });
        Click(build, panel1_id::kIndexBrowse);
        EXPECT_EQ(ArchiveControl<QLineEdit>(build, panel1_id::kIndexField)->text().toStdString(), index);
        EXPECT_EQ(tool.GetArchivePath(), index);

        // A location: "Add a new path", typed into the editor, Enter.
        std::filesystem::create_directories(location);
        Click(build, panel1_id::kAdd);
        auto* pathField = ArchiveControl<QLineEdit>(build, panel1_id::kPathField);
        ASSERT_TRUE(pathField->isVisible());
        pathField->setText(QString::fromStdString(location));
        QTest::keyClick(pathField, Qt::Key_Return);
        EXPECT_FALSE(pathField->isVisible());
        auto* list = ArchiveControl<QTreeWidget>(build, panel1_id::kList);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), location);
        EXPECT_EQ(list->topLevelItem(0)->text(2), "0 MB"); // an empty folder examined

        // Its size: a click in the size column, 32, Enter.
        const QRect line = list->visualItemRect(list->topLevelItem(0));
        const QPoint sizeCell(list->header()->sectionViewportPosition(2) + 20, line.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, sizeCell);
        auto* size = ArchiveControl<QSpinBox>(build, panel1_id::kSize);
        ASSERT_TRUE(size->isVisible());
        size->setValue(32);
        QTest::keyClick(size, Qt::Key_Return);
        EXPECT_EQ(list->topLevelItem(0)->text(2), "32 MB");

        // "Build ...": build, check, fast allocation, preallocation.
        WhenWizardOpens([](CWizardDlg& wizard) {
            NextAfterRun(wizard);                                    // build
            NextAfterRun(wizard);                                    // check
            ASSERT_EQ(wizard.GetCurrentPage(), 2);
            ArchiveControl<QCheckBox>(wizard.GetPage(2), wizard_id::kFastAllocation)->setChecked(true);
            Click(&wizard, CWizardDlg::kNextId);
            NextAfterRun(wizard);                                    // preallocation
            EXPECT_EQ(ArchiveControl<QLabel>(wizard.GetPage(3), wizard_id::kRunTitle)->text(),
                      "Preallocating finished.");
            ASSERT_EQ(wizard.GetCurrentPage(), 4);
            Click(&wizard, CWizardDlg::kNextId);                      // OK
        });
        Click(build, panel1_id::kBuild);
        EXPECT_EQ(build->GetWorkspace().GetFailed(), 0);

        EXPECT_TRUE(std::filesystem::exists(index + "/archive.idx"));
        EXPECT_EQ(build->GetWorkspace().GetArchivesPath(), index);
        size_t chunks = 0;
        for (const auto& entry : std::filesystem::directory_iterator(location))
            chunks += entry.path().filename().string().rfind("chunk_", 0) == 0 ? 1 : 0;
        EXPECT_EQ(chunks, 2u); // 32 MB in 16 MB chunks
        EXPECT_NE(tool.GetLog().GetText().find(" EVENT "), std::string::npos) << tool.GetLog().GetText();

        // The repair page reads the state when shown; a repair with no box
        // ticked opens, closes and reports.
        window.SelectPage(1);
        CArchPanel2* repair = window.GetRepairPage();
        EXPECT_EQ(ArchiveControl<QLabel>(repair, panel2_id::kStatus)->text(), "Archive database ok.");
        EXPECT_EQ(ArchiveControl<QLabel>(repair, panel2_id::kPath)->text().toStdString(), index);
        script->QueueAnswer("report", "0");
        Click(repair, panel2_id::kRepair);
        EXPECT_NE(CallLog(script).find("report Database repairing finished."), std::string::npos) << CallLog(script);

        // OK with nothing changed closes at once.
        window.SelectPage(0);
        Click(&window, 1);
        EXPECT_EQ(window.result(), QDialog::Accepted);
    };
    EXPECT_EQ(app.Run({"-client", "-lang", "en"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_TRUE(sessionRan);
    SetProgramFolderOverride("");
}
