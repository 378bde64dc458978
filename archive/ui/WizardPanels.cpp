/*
 * Builds the pages of the archive wizards and joins them into flows. The pages never call each
 * other: OnNext writes an answer into the shared workspace, and a later page's OnActivate reads it
 * to fill its controls or to skip itself, so the order of the pages in a flow matters. The run
 * page works differently: showing it arms a timer, the timer message starts the run, and progress
 * comes back through its callback and report into its labels and bar. Once a wizard has closed,
 * FinishArchiveWizard hands the resulting folder to the tool.
 */
#include "archive/ui/WizardPanels.h"

#include "archive/core/ArchiveOperations.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/core/PathSelection.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/CustomProgress.h"
#include "controls/BaseDialog.h"
#include "controls/Theme.h"
#include "platform/msg/Message.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>

namespace {
// Controls derive their widths from this to keep the margins even: a label at x 8 is 476 - 16 =
// 460 wide and ends 8 before the edge, and a button at x 24 is 476 - 40 = 436 wide and ends 16
// before it.
constexpr int kPageWidth = 476;
} // namespace

// --- common ---

CArchiveWizardPanel::CArchiveWizardPanel(UINT templateId, UINT descriptionId, CArchiveWorkspace& workspace,
                                         IArchiveTool& tool)
    : m_pageTemplate(templateId), m_descriptionId(descriptionId), m_workspace(workspace), m_tool(tool)
{
}

// The caption is the same for all pages derived from this class; only the description varies, by
// the id given to the constructor.
std::string CArchiveWizardPanel::GetCaption()
{
    return LoadResourceText(archive_text::kWizardCaption);
}

std::string CArchiveWizardPanel::GetDescription()
{
    return LoadResourceText(m_descriptionId);
}

QLabel* CArchiveWizardPanel::MainText(UINT textId, int height)
{
    QLabel* label = MakeArchiveLabel(this, wizard_id::kMainText, QRect(8, 8, kPageWidth - 16, height),
                                     LoadResourceQText(textId));
    label->setFont(m_boldFont);
    return label;
}

// Qt makes radio buttons with the same parent exclusive, so all buttons a page creates here form
// one group without a QButtonGroup. A second, independent choice on the same page would need its
// own parent or group.
QRadioButton* CArchiveWizardPanel::Radio(UINT id, UINT textId, int y)
{
    auto* radio = new QRadioButton(LoadResourceQText(textId), this);
    SetDlgCtrlID(radio, id);
    radio->setGeometry(24, y, kPageWidth - 40, 22);
    return radio;
}

QCheckBox* CArchiveWizardPanel::Check(UINT id, UINT textId, int y)
{
    auto* box = new QCheckBox(LoadResourceQText(textId), this);
    SetDlgCtrlID(box, id);
    box->setGeometry(24, y, kPageWidth - 40, 22);
    return box;
}

// --- 147 ---

CWizardPanel0::CWizardPanel0(CArchiveWorkspace& workspace, IArchiveTool& tool)
    : CArchiveWizardPanel(147, archive_text::kChooseOperation, workspace, tool)
{
}

void CWizardPanel0::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    MainText(archive_text::kWizardWhere);
    m_automatic = Radio(wizard_id::kAutomatic, archive_text::kWizardAutomatic, 60);
    // The pointer is not kept: one button of the group is always checked, so OnNext takes "not
    // automatic" to mean this one.
    Radio(wizard_id::kOwnPaths, archive_text::kWizardOwnPaths, 88);
    m_automatic->setChecked(true);
}

bool CWizardPanel0::OnNext()
{
    CArchiveSettings& settings = m_workspace.Settings();
    settings.pathMode = m_automatic->isChecked() ? kPathModeAutomatic : kPathModeOwn;
    // Set in both modes, so the current index folder is the starting path whichever button was
    // chosen.
    settings.chosenPath = m_workspace.Config().GetIndexFolder();
    return true;
}

// --- 144 ---

CWizardPanel1::CWizardPanel1(CArchiveWorkspace& workspace, IArchiveTool& tool)
    : CArchiveWizardPanel(144, archive_text::kChooseOperation, workspace, tool)
{
}

void CWizardPanel1::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    MainText(archive_text::kWizardWhat);
    m_create = Radio(wizard_id::kCreate, archive_text::kWizardCreate, 60);
    m_existing = Radio(wizard_id::kExisting, archive_text::kWizardExisting, 88);
    // Kept only in a local, as OnNext reaches this choice when neither of the other two is
    // checked. Outside wizard mode it is the preselected one, so pressing Next at once leaves the
    // mode at kPathModeKeep.
    QRadioButton* exit = Radio(wizard_id::kExit, archive_text::kWizardExit, 116);
    (m_tool.GetWizardMode() ? m_create : exit)->setChecked(true);
}

// Turns the choice into pathMode and chosenPath, on which the later pages and FinishArchiveWizard
// depend. For an existing archive the settings change only after the folder has opened; a
// cancelled picker or a failed open leaves them as they were and stays on the page.
bool CWizardPanel1::OnNext()
{
    CArchiveSettings& settings = m_workspace.Settings();
    if (m_create->isChecked()) {
        settings.pathMode = kPathModeAutomatic;
        settings.chosenPath.clear();
        return true;
    }
    if (m_existing->isChecked()) {
        const std::string folder = BrowseForFolder();
        // A cancelled picker keeps the wizard here without a word.
        if (folder.empty())
            return false;
        // A workspace without an info object is treated like a folder without an archive. The
        // object opened here belongs to the workspace, and page 151 passes the same one to
        // ChooseArchivePaths.
        IArchiveInfo* info = m_workspace.GetInfo();
        if (!info || info->Open(folder.c_str()) == 0) {
            m_tool.Message(LoadResourceText(archive_text::kNoArchiveFound), this);
            return false;
        }
        settings.pathMode = kPathModeExisting;
        settings.chosenPath = folder;
        return true;
    }
    // Neither creating nor opening: page 146 skips itself in this mode, page 142 hides its check
    // line, and FinishArchiveWizard asks to close the main window if the tool is in wizard mode.
    settings.pathMode = kPathModeKeep;
    settings.chosenPath.clear();
    return true;
}

// --- 146 ---

CWizardPanel3::CWizardPanel3(CArchiveWorkspace& workspace, IArchiveTool& tool)
    : CArchiveWizardPanel(146, archive_text::kChooseType, workspace, tool)
{
}

void CWizardPanel3::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    MainText(archive_text::kChooseType);
    m_preallocate = Check(wizard_id::kPreallocate, archive_text::kWizardPreallocate, 60);
}

// Preallocation is a question for a new archive only, so the page steps aside when none is chosen
// or an existing one is used. The box starts from the configuration; OnNext puts the answer into
// the settings.
bool CWizardPanel3::OnActivate()
{
    const int mode = m_workspace.Settings().pathMode;
    if (mode == kPathModeKeep || mode == kPathModeExisting)
        return false;
    m_preallocate->setChecked(m_workspace.Config().GetPreallocate() != 0);
    return true;
}

bool CWizardPanel3::OnNext()
{
    m_workspace.Settings().preallocate = m_preallocate->isChecked() ? 1 : 0;
    return true;
}

// --- 151 ---

CWizardPanel9::CWizardPanel9(CArchiveWorkspace& workspace, IArchiveTool& tool)
    : CArchiveWizardPanel(151, archive_text::kCheckingFreeSpace, workspace, tool)
{
}

void CWizardPanel9::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    // The height of 22 replaces the default 40 to make room for the next rows: this text ends at
    // 30, the free-space line runs from 34 to 56 and the list starts at 60. The id set afterwards
    // replaces the kMainText given by MainText.
    QLabel* noPlace = MainText(archive_text::kWizardNoPlace, 22);
    SetDlgCtrlID(noPlace, wizard_id::kNoPlaceText);
    MakeArchiveLabel(this, wizard_id::kFreeSpaceText, QRect(8, 34, kPageWidth - 16, 22),
                     AnsiToQString(ReplacePlaceholder(LoadResourceText(archive_text::kWizardFreeSpaceNeeded), "20")));
    m_drives = new QTreeWidget(this);
    SetDlgCtrlID(m_drives, wizard_id::kDriveList);
    m_drives->setGeometry(8, 60, 300, 160);
    m_drives->setColumnCount(2);
    m_drives->setRootIsDecorated(false);
    m_drives->setHeaderHidden(true);
    m_drives->setColumnWidth(0, 180);
    m_drives->setColumnWidth(1, 100);
    ApplyListCtrlTheme(m_drives, FALSE);
    // Copied after ApplyListCtrlTheme, so that only the text colour changes and the rest of the
    // themed palette stays.
    QPalette palette = m_drives->palette();
    palette.setColor(QPalette::Text, QColor(GetRValue(ThemeColor(0)), GetGValue(ThemeColor(0)), GetBValue(ThemeColor(0))));
    m_drives->setPalette(palette);
}

// The paths are chosen here on every try, even when the page then skips itself, so a flow without
// this page would never choose them. It shows itself only if the mode is automatic and the
// configuration still has no location.
bool CWizardPanel9::OnActivate()
{
    ChooseArchivePaths(m_workspace.Settings(), m_workspace.GetInfo(), m_workspace.Config(), m_tool.GetDrives(),
                       m_tool.GetServerInstance());
    if (m_workspace.Settings().pathMode != kPathModeAutomatic || m_workspace.Config().GetLocationCount() > 0)
        return false;
    // The page can be tried several times as the user goes back and forth; without this the drives
    // would be listed again below the old rows.
    m_drives->clear();
    IDriveList& drives = m_tool.GetDrives();
    for (const ArchiveDrive& drive : drives.GetDrives()) {
        // Giving the tree as parent appends the row and makes the tree its owner, so clear()
        // deletes it.
        auto* row = new QTreeWidgetItem(m_drives);
        row->setText(0, AnsiToQString(drive.root));
        if (drive.fixed) {
            ULONGLONG bytes = 0;
            // Whole gigabytes, rounded down: 1610612736 bytes shift to 1536 MB, and 1536 / 1024
            // gives 1. A drive whose free space can't be read shows 0.
            const ULONGLONG gb = drives.GetFreeBytes(drive.root, &bytes) ? (bytes >> 20) / 1024 : 0;
            row->setText(1, AnsiToQString(ReplacePlaceholder(LoadResourceText(archive_text::kGbFree), std::to_string(gb))));
        } else {
            // Drives that are not fixed are not asked for their free space.
            row->setText(1, LoadResourceQText(archive_text::kRemovable));
        }
    }
    return true;
}

// --- 142 ---

CWizardPanel4::CWizardPanel4(CArchiveWorkspace& workspace, IArchiveTool& tool)
    : CArchiveWizardPanel(142, archive_text::kClickOkToClose, workspace, tool)
{
}

void CWizardPanel4::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    MainText(archive_text::kWizardFinished);
    m_checkLine = MakeArchiveLabel(this, wizard_id::kCheckConfiguration, QRect(24, 60, kPageWidth - 40, 44),
                                   LoadResourceQText(archive_text::kWizardCheckConfiguration));
}

bool CWizardPanel4::OnActivate()
{
    // Set on every visit, because the user may go back, pick another operation and return with a
    // different pathMode.
    m_checkLine->setVisible(m_workspace.Settings().pathMode != kPathModeKeep);
    return true;
}

// --- 150 ---

CWizardPanel8::CWizardPanel8(CArchiveWorkspace& workspace, IArchiveTool& tool)
    : CArchiveWizardPanel(150, archive_text::kBuildingArchive, workspace, tool)
{
}

void CWizardPanel8::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    m_fast = Check(wizard_id::kFastAllocation, archive_text::kWizardFastAllocation, 20);
    m_fast->setFont(m_boldFont);
}

// Skips under the same three conditions as the preallocation run that follows it in the build
// flow, so the two appear or stay away together. A condition added to one belongs in the other as
// well.
bool CWizardPanel8::OnActivate()
{
    m_fast->setChecked(m_workspace.GetFastAllocation() != 0);
    if (m_workspace.GetFailed() || m_workspace.Config().GetPreallocate() == 0)
        return false;
    return m_workspace.GetProceed() != 0;
}

bool CWizardPanel8::OnNext()
{
    m_workspace.SetFastAllocation(m_fast->isChecked() ? 1 : 0);
    return true;
}

// --- 148 ---

DWORD& CWizardPanel6::KindTick()
{
    // One value shared by the run pages of all wizards: each page passes this same variable to its
    // report. Being static it outlives the pages and keeps its value from one wizard to the next.
    static DWORD tick = 0;
    return tick;
}

// The report writes to this page through IProgressView, and the callback captures the page itself.
// The labels and the bar are null until Create, so no report may arrive before that, and no run
// may use the callback after the page is gone.
CWizardPanel6::CWizardPanel6(CArchiveWorkspace& workspace, IArchiveTool& tool, int mode)
    : CArchiveWizardPanel(148, archive_text::kBuildingArchive, workspace, tool), m_mode(mode),
      m_report(*this, KindTick(), DefaultProgressClock()),
      m_callback([this](LONG code, LONG position, LONG start, LONG end) {
          return m_report.Report(code, position, start, end);
      })
{
}

CWizardPanel6::~CWizardPanel6()
{
    // Done before the base classes take the window down, so a page destroyed within the delay
    // leaves no timer behind.
    KillTimer(GetSafeHwnd(), kRunTimer);
}

void CWizardPanel6::Create(CWizardDlg* wizard, const QRect& area)
{
    Place(wizard, area);
    m_title = MakeArchiveLabel(this, wizard_id::kRunTitle, QRect(8, 8, kPageWidth - 16, 40),
                               LoadResourceQText(archive_text::kBuilding));
    m_title->setFont(m_boldFont);
    m_step = MakeArchiveLabel(this, wizard_id::kRunStep, QRect(8, 52, kPageWidth - 16, 72));
    m_estimate = MakeArchiveLabel(this, wizard_id::kRunEstimate, QRect(8, 128, kPageWidth - 16, 22));
    // The hidden widget carries the control id and the rectangle; the bar that is actually drawn
    // is the CCustomProgress placed on the same geometry.
    auto* area1013 = new QWidget(this);
    SetDlgCtrlID(area1013, wizard_id::kRunBar);
    area1013->setGeometry(8, 156, kPageWidth - 16, 18);
    area1013->hide();
    m_bar = new CCustomProgress(this);
    m_bar->Create(this, area1013->geometry());
}

// After a failure no further run page is shown. The build run does not look at the preallocation
// setting, the check needs it, and the preallocation run also needs the proceed flag. Each time
// the page is shown it arms a new run, so coming back to it runs again.
bool CWizardPanel6::OnActivate()
{
    if (m_workspace.GetFailed())
        return false;
    if (m_mode != kBuild && m_workspace.Config().GetPreallocate() == 0)
        return false;
    if (m_mode == kPreallocation && m_workspace.GetProceed() == 0)
        return false;
    SetTimer(GetSafeHwnd(), kRunTimer, kRunDelayMs, nullptr);
    m_armed = true;
    return true;
}

LRESULT CWizardPanel6::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kRunTimer) {
        // The timer would repeat, so it is stopped before the run; otherwise a tick handled during
        // the run could come back here. m_armed catches a tick that was already waiting when
        // CanLeave disarmed the page.
        KillTimer(GetSafeHwnd(), kRunTimer);
        if (m_armed)
            StartRun();
        return 1;
    }
    return CArchiveWizardPanel::OnMessage(message, wParam, lParam);
}

void CWizardPanel6::StartRun()
{
    m_armed = false;
    // Tested again because the flag may have changed since OnActivate. Returning here does not
    // count as a run.
    if (m_mode == kPreallocation && m_workspace.GetProceed() == 0)
        return;
    m_running = true;
    ++m_runs;
    m_report.Begin();
    m_step->clear();
    m_estimate->clear();
    m_bar->SetPos(0);
    // Lives on the stack for this one call, so a run must be finished with it when it returns. The
    // callback is a member of the page.
    ArchiveRunServices services;
    services.log = &m_tool.GetLog();
    services.callback = &m_callback;
    services.ask = [this](const std::string& text) { return m_tool.Ask(text, this); };
    services.errorText = [this](LONG code) { return m_tool.GetModuleErrorText(code); };
    services.setTitle = [this](const std::string& text) { m_title->setText(AnsiToQString(text)); };
    services.setHint = [this](const std::string& text) { m_step->setText(AnsiToQString(text)); };
    services.setItemSource = [this](const std::string* item) { m_report.SetItemSource(item); };
    switch (m_mode) {
    case kBuild: RunBuild(m_workspace, services); break;
    case kCheck: RunCheck(m_workspace, services); break;
    default: RunPreallocation(m_workspace, services); break;
    }
    // Control is back only when the run has ended, finished or cancelled. Clearing m_running lets
    // Next and CanLeave through again; the page does not move on by itself.
    m_bar->SetPos(0);
    m_running = false;
}

// Stays on the page even after a yes, because the run is still on the stack and stops only when
// its next report answers 0. The user then presses Next again.
bool CWizardPanel6::OnNext()
{
    if (!m_running)
        return true;
    if (m_tool.Ask(LoadResourceText(archive_text::kAskCancel), this) == kArchiveAnswerYes)
        m_report.RequestCancel();
    return false;
}

// Disarms first, so leaving within the 250 ms skips the run. After that the answer is the same as
// for Next, which during a run means the cancel question and staying here.
bool CWizardPanel6::CanLeave()
{
    m_armed = false;
    KillTimer(GetSafeHwnd(), kRunTimer);
    return OnNext();
}

void CWizardPanel6::SetStepText(const std::string& text)
{
    m_step->setText(AnsiToQString(text));
}

void CWizardPanel6::SetEstimateText(const std::string& text)
{
    m_estimate->setText(AnsiToQString(text));
}

void CWizardPanel6::SetBar(int percent, bool visible)
{
    // A percentage shows the bar, also at 0 %; an open count hides it.
    m_bar->SetPos(percent);
    m_bar->setVisible(visible);
}

// --- flows ---

std::unique_ptr<CWizardDlg> MakeArchiveWizard(ArchiveWizardFlow flow, CArchiveWorkspace& workspace,
                                              IArchiveTool& tool, QWidget* owner)
{
    auto wizard = std::make_unique<CWizardDlg>(owner);
    auto add = [&](auto page) { wizard->AddPage(std::move(page)); };
    switch (flow) {
    // The operation page must come first, since 146 and 151 test the pathMode it sets.
    case ArchiveWizardFlow::Startup:
        add(std::make_unique<CWizardPanel1>(workspace, tool));
        add(std::make_unique<CWizardPanel3>(workspace, tool));
        add(std::make_unique<CWizardPanel9>(workspace, tool));
        add(std::make_unique<CWizardPanel4>(workspace, tool));
        break;
    case ArchiveWizardFlow::NewPath:
        add(std::make_unique<CWizardPanel0>(workspace, tool));
        add(std::make_unique<CWizardPanel3>(workspace, tool));
        add(std::make_unique<CWizardPanel9>(workspace, tool));
        add(std::make_unique<CWizardPanel4>(workspace, tool));
        break;
    // Three separate run pages share one workspace. If the build fails, the check, page 150 and
    // the preallocation all skip themselves and the wizard goes straight to 142, which always
    // agrees to be shown.
    case ArchiveWizardFlow::Build:
        add(std::make_unique<CWizardPanel6>(workspace, tool, CWizardPanel6::kBuild));
        add(std::make_unique<CWizardPanel6>(workspace, tool, CWizardPanel6::kCheck));
        add(std::make_unique<CWizardPanel8>(workspace, tool));
        add(std::make_unique<CWizardPanel6>(workspace, tool, CWizardPanel6::kPreallocation));
        add(std::make_unique<CWizardPanel4>(workspace, tool));
        break;
    }
    return wizard;
}

// The path is handed over even when the wizard was cancelled. In wizard mode, a start-up flow
// accepted with "create" answers false and the main window stays; accepted with the keep mode it
// answers true.
bool FinishArchiveWizard(ArchiveWizardFlow flow, bool accepted, CArchiveWorkspace& workspace, IArchiveTool& tool)
{
    if (flow == ArchiveWizardFlow::Build)
        return false;
    tool.SetArchivePath(workspace.Config().GetIndexFolder());
    return flow == ArchiveWizardFlow::Startup && tool.GetWizardMode() &&
           (!accepted || workspace.Settings().pathMode == kPathModeKeep);
}
