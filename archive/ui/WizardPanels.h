#pragma once
// The pages of the archive wizards and the three flows built from them:
//
// | flow     | pages                                         | afterwards                          |
// | start-up | 144 operation, 146 type, 151 paths, 142 end   | the index folder becomes the path   |
// | new-path | 147 paths choice, 146, 151, 142               | the index folder becomes the path   |
// | build    | 148 build, 148 check, 150 fast, 148 prealloc, | the page keeps the configuration    |
// |          | 142                                           |                                     |
//
// Every page works on the build page's workspace. The run page (148) starts
// its run 250 ms after it is shown (timer 101), so a Next pressed before
// that skips the run; while a run goes on, Next, Prev and Cancel only ask
// "Cancel operation ?" and set the flag the run's next report answers.
//
// GUI thread only.

#include "archive/core/ArchiveTool.h"
#include "archive/core/ArchiveWorkspace.h"
#include "archive/core/ProgressReport.h"
#include "archive/ui/WizardDlg.h"

#include <memory>

class CCustomProgress;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTreeWidget;

// Control ids of the pages.
namespace wizard_id {
inline constexpr UINT kAutomatic = 1060, kOwnPaths = 1061;
inline constexpr UINT kCreate = 1062, kExisting = 1063, kExit = 1064;
inline constexpr UINT kPreallocate = 1065;
inline constexpr UINT kDriveList = 1044, kFreeSpaceText = 1066, kNoPlaceText = 1067;
inline constexpr UINT kCheckConfiguration = 1068, kMainText = 1069;
inline constexpr UINT kFastAllocation = 1071;
inline constexpr UINT kRunTitle = 1016, kRunBar = 1013, kRunStep = 1011, kRunEstimate = 1010;
} // namespace wizard_id

// The pages' common state: the workspace and the tool.
class CArchiveWizardPanel : public CWizardPanel {
    Q_OBJECT
public:
    CArchiveWizardPanel(UINT templateId, UINT descriptionId, CArchiveWorkspace& workspace, IArchiveTool& tool);
    UINT GetPageTemplate() const { return m_pageTemplate; }
    std::string GetCaption() override;
    std::string GetDescription() override;

protected:
    QLabel* MainText(UINT textId, int height = 40);
    QRadioButton* Radio(UINT id, UINT textId, int y);
    QCheckBox* Check(UINT id, UINT textId, int y);

    UINT m_pageTemplate;
    UINT m_descriptionId;
    CArchiveWorkspace& m_workspace;
    IArchiveTool& m_tool;
};

// 147: the wizard selects the paths, or the operator does.
class CWizardPanel0 : public CArchiveWizardPanel {
    Q_OBJECT
public:
    CWizardPanel0(CArchiveWorkspace& workspace, IArchiveTool& tool);
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnNext() override;

private:
    QRadioButton* m_automatic = nullptr;
};

// 144: create an archive, use an existing one, or none now.
class CWizardPanel1 : public CArchiveWizardPanel {
    Q_OBJECT
public:
    CWizardPanel1(CArchiveWorkspace& workspace, IArchiveTool& tool);
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnNext() override;

private:
    QRadioButton* m_create = nullptr;
    QRadioButton* m_existing = nullptr;
};

// 146: whether the archive preallocates its space.
class CWizardPanel3 : public CArchiveWizardPanel {
    Q_OBJECT
public:
    CWizardPanel3(CArchiveWorkspace& workspace, IArchiveTool& tool);
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnActivate() override;
    bool OnNext() override;

private:
    QCheckBox* m_preallocate = nullptr;
};

// 151: chooses the paths; shown only when automatic selection found no
// drive, with the free space of every drive.
class CWizardPanel9 : public CArchiveWizardPanel {
    Q_OBJECT
public:
    CWizardPanel9(CArchiveWorkspace& workspace, IArchiveTool& tool);
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnActivate() override;

private:
    QTreeWidget* m_drives = nullptr;
};

// 142: the end of a wizard.
class CWizardPanel4 : public CArchiveWizardPanel {
    Q_OBJECT
public:
    CWizardPanel4(CArchiveWorkspace& workspace, IArchiveTool& tool);
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnActivate() override;

private:
    QLabel* m_checkLine = nullptr;
};

// 150: fast allocation, before the preallocation run.
class CWizardPanel8 : public CArchiveWizardPanel {
    Q_OBJECT
public:
    CWizardPanel8(CArchiveWorkspace& workspace, IArchiveTool& tool);
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnActivate() override;
    bool OnNext() override;

private:
    QCheckBox* m_fast = nullptr;
};

// 148: a run of the build wizard: 0 build, 2 check, 1 preallocation.
class CWizardPanel6 : public CArchiveWizardPanel, private IProgressView {
    Q_OBJECT
public:
    static constexpr UINT_PTR kRunTimer = 101;
    static constexpr UINT kRunDelayMs = 250;
    enum Mode : int { kBuild = 0, kPreallocation = 1, kCheck = 2 };

    CWizardPanel6(CArchiveWorkspace& workspace, IArchiveTool& tool, int mode);
    ~CWizardPanel6() override;
    void Create(CWizardDlg* wizard, const QRect& area) override;
    bool OnActivate() override;
    bool OnNext() override;
    bool CanLeave() override;

    int GetMode() const { return m_mode; }
    bool IsArmed() const { return m_armed; }
    bool IsRunning() const { return m_running; }
    // How many runs this page started.
    int GetRunCount() const { return m_runs; }
    CProgressReport& GetReport() { return m_report; }
    // The run's progress callback and its report: 1 to go on, 0 once the
    // cancel was confirmed.
    IProgressCallback* GetCallback() { return &m_callback; }
    LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd)
    {
        return m_report.Report(code, position, rangeStart, rangeEnd);
    }
    // The tick of the last handled report of run pages.
    static DWORD& KindTick();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void StartRun();
    void SetStepText(const std::string& text) override;
    void SetEstimateText(const std::string& text) override;
    void SetBar(int percent, bool visible) override;

    int m_mode;
    bool m_armed = false;
    bool m_running = false;
    int m_runs = 0;
    QLabel* m_title = nullptr;
    QLabel* m_step = nullptr;
    QLabel* m_estimate = nullptr;
    CCustomProgress* m_bar = nullptr;
    CProgressReport m_report;
    CProgressCallback m_callback;
};

enum class ArchiveWizardFlow { Startup, NewPath, Build };

// The wizard of a flow, not yet opened.
std::unique_ptr<CWizardDlg> MakeArchiveWizard(ArchiveWizardFlow flow, CArchiveWorkspace& workspace,
                                              IArchiveTool& tool, QWidget* owner);
// What follows a flow's wizard (accepted: it closed with OK). Answers true
// when the tool's main window is to close (wizard mode, start-up flow, the
// wizard cancelled or no archive chosen).
bool FinishArchiveWizard(ArchiveWizardFlow flow, bool accepted, CArchiveWorkspace& workspace, IArchiveTool& tool);
