/*
 * Builds the page that edits an archive's index folder, locations and retention days, and starts
 * the wizards that act on them. Path and size edits go into the workspace's configuration, from
 * which the list is rebuilt, so a row number is also a location index. The retention days stay in
 * their spin box until Apply() takes them and starts the build wizard. The two in-place editors
 * share m_editRow and m_closingEditor and are closed by Enter or by losing focus. Create() must
 * run before any method that touches the widgets.
 */
#include "archive/ui/ArchPanel1.h"

#include "archive/core/ArchiveOperations.h"
#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/WizardPanels.h"
#include "platform/base/Time.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include <filesystem>
#include <sys/statvfs.h>

namespace {

constexpr int kIconColumn = 0, kPathColumn = 1, kSizeColumn = 2;

// The drive a path lies on: the longest drive root before it, else the
// nearest folder of it that exists.
std::string DriveOf(IDriveList& drives, const std::string& path)
{
    // The longest match wins: with the roots "/" and "/data/", the path "/data/a" gives "/data/".
    std::string best;
    for (const ArchiveDrive& d : drives.GetDrives())
        if (path.rfind(d.root, 0) == 0 && d.root.size() > best.size())
            best = d.root;
    if (!best.empty())
        return best;
    // With an error code, is_directory() reports an unreadable folder as false instead of
    // throwing.
    std::error_code ec;
    for (std::filesystem::path p(path); !p.empty(); p = p.parent_path()) {
        if (std::filesystem::is_directory(p, ec))
            return p.string();
        // The parent of "/" is "/" itself, so without this test the loop would not end. A relative
        // path ends by becoming empty.
        if (p == p.parent_path())
            break;
    }
    return {};
}

} // namespace

// One tick for the whole process, returned by reference so that the examine callback can both read
// and set it.
DWORD& CArchPanel1::ExamineTick()
{
    static DWORD tick = 0;
    return tick;
}

// Makes the workspace and the callback only; the widgets do not exist until Create(). The callback
// captures this page and writes to m_info, so it must not be called before then.
CArchPanel1::CArchPanel1(IArchiveTool& tool, QWidget* owner)
    : m_tool(tool),
      m_workspace(std::make_unique<CArchiveWorkspace>(tool.GetArchiveFactory(), tool.GetFrameAllocator(),
                                                      tool.GetArchiveType())),
      m_examineCallback([this](LONG, LONG position, LONG, LONG) {
          const DWORD now = GetTickCount();
          // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
          // 0x10 it gives 32.
          if (now - ExamineTick() >= CProgressReport::kThrottleMs) {
              ExamineTick() = now;
              m_info->setText(QString::number(position));
              // setText() only schedules a paint, which would wait for the event loop; repaint()
              // shows the number while the examination is still running.
              m_info->repaint();
          }
          return LONG{1};
      })
{
    // Giving a widget a parent this way clears its window flags, so the dialog becomes a child
    // inside its owner and not a window of its own.
    setParent(owner);
}

CArchPanel1::~CArchPanel1() = default;

// Makes the widgets first and then opens the archive. It can run the start-up wizard modally, so
// it may not return until the user has finished with that.
void CArchPanel1::Create(const QRect& area)
{
    setGeometry(area);
    const int w = area.width();
    MakeArchiveLabel(this, 0, QRect(8, 11, 90, 20), LoadResourceQText(archive_text::kIndexFolder));
    m_indexField = new QLineEdit(this);
    SetDlgCtrlID(m_indexField, panel1_id::kIndexField);
    m_indexField->setReadOnly(true);
    m_indexField->setGeometry(100, 8, w - 144, 22);
    auto* indexBrowse = MakeArchiveButton(this, panel1_id::kIndexBrowse, QRect(w - 40, 8, 30, 22), "...");
    connect(indexBrowse, &QAbstractButton::clicked, this, &CArchPanel1::OnIndexBrowse);

    m_list = new QTreeWidget(this);
    SetDlgCtrlID(m_list, panel1_id::kList);
    m_list->setGeometry(8, 38, w - 18, 170);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QString(), LoadResourceQText(archive_text::kColumnPath),
                             LoadResourceQText(archive_text::kColumnSize)});
    m_list->setIconSize(QSize(20, 20));
    ApplyListCtrlTheme(m_list, TRUE);
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(kIconColumn, 35);
    m_list->setColumnWidth(kPathColumn, 270);
    m_list->setColumnWidth(kSizeColumn, 90);
    m_list->headerItem()->setTextAlignment(kSizeColumn, Qt::AlignCenter);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        OnListClicked(m_list->indexOfTopLevelItem(item), column);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CArchPanel1::OnSelectionChanged);

    auto* add = MakeArchiveButton(this, panel1_id::kAdd, QRect(8, 214, 140, 26), LoadResourceQText(archive_text::kAddPath));
    m_delete = MakeArchiveButton(this, panel1_id::kDelete, QRect(154, 214, 150, 26),
                                 LoadResourceQText(archive_text::kDeletePath));
    auto* build = MakeArchiveButton(this, panel1_id::kBuild, QRect(w - 110, 214, 100, 26),
                                    LoadResourceQText(archive_text::kBuildButton));
    connect(add, &QAbstractButton::clicked, this, &CArchPanel1::OnAddPath);
    connect(m_delete, &QAbstractButton::clicked, this, &CArchPanel1::OnDeletePath);
    connect(build, &QAbstractButton::clicked, this, [this] { Apply(true); });
    m_info = MakeArchiveLabel(this, panel1_id::kInfo, QRect(8, 246, w - 18, 20));

    m_daysBox = new QCheckBox(LoadResourceQText(archive_text::kDeleteAfterDays), this);
    SetDlgCtrlID(m_daysBox, panel1_id::kDaysBox);
    m_daysBox->setGeometry(8, 272, 290, 22);
    m_days = new QSpinBox(this);
    SetDlgCtrlID(m_days, panel1_id::kDays);
    m_days->setRange(0, 99999);
    m_days->setGeometry(300, 272, 90, 22);
    // Connected to clicked, not toggled, so that setChecked() in UpdateDaysControls() does not
    // come through here. Switching off sets 0, the value that stands for no deletion by age.
    connect(m_daysBox, &QCheckBox::clicked, this, [this](bool on) {
        m_days->setEnabled(on);
        if (!on)
            m_days->setValue(0);
    });

    // The in-place editors, above the list.
    m_pathField = new QLineEdit(this);
    SetDlgCtrlID(m_pathField, panel1_id::kPathField);
    m_pathBrowse = MakeArchiveButton(this, panel1_id::kPathBrowse, QRect(), "...");
    m_size = new QSpinBox(this);
    SetDlgCtrlID(m_size, panel1_id::kSize);
    m_size->setRange(0, 2'000'000'000);
    // The editors are children of the page, not of the list, and wait hidden until a cell is
    // opened. The event filter is what tells the page that one of them lost focus.
    for (QWidget* editor : {static_cast<QWidget*>(m_pathField), static_cast<QWidget*>(m_pathBrowse),
                            static_cast<QWidget*>(m_size)}) {
        editor->hide();
        editor->raise();
        editor->installEventFilter(this);
    }
    connect(m_pathField, &QLineEdit::returnPressed, this, &CArchPanel1::ClosePathEditor);
    connect(m_size, &QSpinBox::editingFinished, this, &CArchPanel1::CloseSizeEditor);
    // Push buttons in a dialog are auto-default, so Enter in an editor could press one of them.
    // This has to follow the creation of the last button.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    // The archive at the registered path, or the start-up wizard.
    const std::string path = m_workspace->GetArchivesPath();
    m_tool.SetArchivePath(path);
    m_workspace->Config().SetIndexFolder(path);
    // OpenAt() is tried for every archive type, but with kArchiveTypeNone a failure leaves the
    // page as it is, without a wizard.
    if (!m_workspace->OpenAt(path) && m_tool.GetArchiveType() != kArchiveTypeNone)
        RunWizard(static_cast<int>(ArchiveWizardFlow::Startup));
    // Read back from the configuration and not from path, because the wizard works on the same
    // workspace and can change the folder.
    m_indexField->setText(AnsiToQString(m_workspace->Config().GetIndexFolder()));
    RefreshList();
    UpdateDaysControls();
}

// Runs one wizard modally on this page's workspace. The wizard is destroyed before
// FinishArchiveWizard() handles the outcome, and a request to close is only recorded, since this
// can run inside Create() before the list is filled.
void CArchPanel1::RunWizard(int flow)
{
    const auto which = static_cast<ArchiveWizardFlow>(flow);
    auto wizard = MakeArchiveWizard(which, *m_workspace, m_tool, this);
    const bool accepted = wizard->RunModal() == QDialog::Accepted;
    wizard.reset();
    if (FinishArchiveWizard(which, accepted, *m_workspace, m_tool))
        m_closeRequested = true;
}

// Without force, the wizard runs only if the configuration differs from what the archive holds.
// The Build button passes true and so runs it in any case.
void CArchPanel1::Apply(bool force)
{
    CArchiveConfig& config = m_workspace->Config();
    // This is where the spin box's value enters the configuration, so it has to precede the
    // comparison below.
    config.SetRetentionDays(m_days->value());
    // Stays a default configuration when the workspace has no archive info, and the edits are then
    // compared with that.
    CArchiveConfig current;
    if (IArchiveInfo* info = m_workspace->GetInfo()) {
        info->Open(m_workspace->GetArchivesPath().c_str());
        current.LoadFrom(info);
    }
    if (!force && config.Equals(current))
        return;
    m_workspace->ResetRunFlags();
    m_workspace->Settings().pathMode = kPathModeKeep;
    m_workspace->SetProceed(1);
    RunWizard(static_cast<int>(ArchiveWizardFlow::Build));
    RefreshList();
    UpdateDaysControls();
}

void CArchPanel1::RefreshList()
{
    // Taken before clear(), which drops the selection, and put back by row number once the rows
    // are rebuilt.
    const int selected = GetSelectedListItem(m_list);
    const CArchiveConfig& config = m_workspace->Config();
    const QIcon icon(QPixmap::fromImage(LoadResourceIcon(kArchiveIconLocation)));
    m_list->clear();
    for (const ArchiveLocation& location : config.Locations()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setIcon(kIconColumn, icon);
        row->setText(kPathColumn, AnsiToQString(location.path));
        // Sizes show only while preallocation is on, the same condition under which
        // OnListClicked() opens the size editor.
        if (config.GetPreallocate())
            row->setText(kSizeColumn, QString::number(location.sizeMb) + " MB");
        row->setTextAlignment(kSizeColumn, Qt::AlignCenter);
    }
    SelectListItem(m_list, selected);
    // Called directly so that the button and info line follow the new configuration even if
    // restoring the selection sends no signal.
    OnSelectionChanged();
}

void CArchPanel1::UpdateDaysControls()
{
    const int days = m_workspace->Config().GetRetentionDays();
    m_daysBox->setChecked(days > 0);
    m_days->setEnabled(days > 0);
    m_days->setValue(days > 0 ? days : 0);
}

void CArchPanel1::OnSelectionChanged()
{
    const int row = GetSelectedListItem(m_list);
    m_delete->setEnabled(row >= 0);
    const CArchiveConfig& config = m_workspace->Config();
    // A row just added by OnAddPath() has an empty path and therefore no drive to measure.
    if (row < 0 || row >= config.GetLocationCount() || TrimPath(config.GetLocationPath(row)).empty()) {
        m_info->clear();
        return;
    }
    IDriveList& drives = m_tool.GetDrives();
    const std::string drive = DriveOf(drives, TrimPath(config.GetLocationPath(row)));
    ULONGLONG bytes = 0;
    bool readable = drives.GetFreeBytes(drive, &bytes);
    // DriveOf() may have returned a plain folder that the drive list cannot answer for, so the
    // file system is asked instead.
    if (!readable && !drive.empty()) {
        struct statvfs st{};
        readable = ::statvfs(drive.c_str(), &st) == 0;
        // f_bavail counts blocks of f_frsize bytes; the cast makes the product 64 bits wide.
        bytes = readable ? static_cast<ULONGLONG>(st.f_bavail) * st.f_frsize : 0;
    }
    // Shifting by 20 gives whole megabytes, rounded down: 12 GiB becomes 12288 MB.
    const std::string free = readable ? std::to_string(bytes >> 20) + " MB" : std::string();
    m_info->setText(AnsiToQString(drive + "  (" + free + ")"));
}

// The empty location is a placeholder for the editor. If the text is still blank when the editor
// closes, ClosePathEditor() removes it again.
void CArchPanel1::OnAddPath()
{
    m_workspace->Config().AddLocation("", 0);
    RefreshList();
    OpenPathEditor(m_workspace->Config().GetLocationCount() - 1);
}

void CArchPanel1::OnDeletePath()
{
    const int row = GetSelectedListItem(m_list);
    if (row < 0)
        return;
    if (m_tool.Ask(LoadResourceText(archive_text::kAskRemovePath), this) == kArchiveAnswerYes)
        m_workspace->Config().RemoveLocation(row);
    RefreshList();
}

void CArchPanel1::OnListClicked(int row, int column)
{
    // Clicking a row that did not end up as the selected one opens no editor.
    if (row < 0 || row != GetSelectedListItem(m_list))
        return;
    if (column == kPathColumn)
        OpenPathEditor(row);
    else if (column == kSizeColumn && m_workspace->Config().GetPreallocate())
        OpenSizeEditor(row);
}

// Item and header positions are relative to the list's viewport and follow its scrolling, while
// the editors are placed in page coordinates, hence the mapping. Gives an empty rectangle when the
// row does not exist.
QRect CArchPanel1::CellRect(int row, int column) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return {};
    const QRect line = m_list->visualItemRect(item);
    const int x = m_list->header()->sectionViewportPosition(column);
    const QRect cell(x, line.top(), m_list->header()->sectionSize(column), line.height());
    return QRect(m_list->viewport()->mapTo(this, cell.topLeft()), cell.size());
}

void CArchPanel1::OpenPathEditor(int row)
{
    if (row < 0 || row >= m_workspace->Config().GetLocationCount())
        return;
    // Scroll first, because CellRect() measures where the row is at this moment.
    m_list->scrollToItem(m_list->topLevelItem(row));
    const QRect cell = CellRect(row, kPathColumn);
    // The field leaves the cell's right end to the browse button. For a cell at 100 with width
    // 270, the field is 245 wide, and the button starts at 344 and ends at 369, the cell's last
    // pixel.
    m_pathField->setGeometry(cell.left(), cell.top() + 1, cell.width() - 25, cell.height() - 2);
    m_pathBrowse->setGeometry(cell.right() - 25, cell.top() + 1, 26, cell.height() - 2);
    m_pathField->setText(AnsiToQString(m_workspace->Config().GetLocationPath(row)));
    m_editRow = row;
    m_pathField->show();
    m_pathBrowse->show();
    m_pathField->raise();
    m_pathBrowse->raise();
    m_pathField->setFocus();
}

void CArchPanel1::ClosePathEditor()
{
    // Hiding the field moves the focus, and the event filter would then call this method again in
    // the middle of its work.
    if (m_closingEditor || m_pathField->isHidden())
        return;
    m_closingEditor = true;
    CArchiveConfig& config = m_workspace->Config();
    if (m_editRow >= 0 && m_editRow < config.GetLocationCount()) {
        const std::string text = QStringToAnsi(m_pathField->text());
        const int found = config.FindLocation(text);
        // A blank path, or one that another row already has, removes the edited row. With "/a" and
        // "/b", changing row 1 to "/a" finds row 0 and drops row 1; leaving it "/b" finds row 1
        // itself and keeps it.
        if (!TrimPath(text).empty() && (found < 0 || found == m_editRow))
            SetPathChecked(m_editRow, text);
        else
            config.RemoveLocation(m_editRow);
    }
    m_editRow = -1;
    RefreshList();
    m_pathField->hide();
    m_pathBrowse->hide();
    m_closingEditor = false;
}

// Examines the folder before storing its path, with progress shown in the info line. If the
// examination fails or there is no archive info, the old size stays and the path is stored all the
// same. The caller has checked the row.
void CArchPanel1::SetPathChecked(int row, const std::string& path)
{
    CArchiveConfig& config = m_workspace->Config();
    if (IArchiveInfo* info = m_workspace->GetInfo()) {
        LONG files = 0;
        LONGLONG bytes = 0;
        if (info->Examine(path.c_str(), &files, &bytes, &m_examineCallback) == kArchiveOk)
            config.SetLocationSize(row, BytesToWholeMegabytes(bytes));
    }
    config.SetLocationPath(row, path);
}

void CArchPanel1::OpenSizeEditor(int row)
{
    if (row < 0 || row >= m_workspace->Config().GetLocationCount())
        return;
    const QRect cell = CellRect(row, kSizeColumn);
    m_size->setGeometry(cell.left(), cell.top() + 1, cell.width() - 1, cell.height() - 2);
    m_size->setValue(static_cast<int>(m_workspace->Config().GetLocationSize(row)));
    m_editRow = row;
    m_size->show();
    m_size->raise();
    m_size->setFocus();
}

void CArchPanel1::CloseSizeEditor()
{
    // editingFinished comes on Enter and again on loss of focus; the second call finds the spin
    // box hidden or the flag set and does nothing.
    if (m_closingEditor || m_size->isHidden())
        return;
    m_closingEditor = true;
    CArchiveConfig& config = m_workspace->Config();
    if (m_editRow >= 0 && m_editRow < config.GetLocationCount()) {
        const LONGLONG size = static_cast<LONGLONG>(static_cast<int32_t>(m_size->value()));
        // Writes only a real change, so opening and closing the editor leaves the configuration
        // untouched.
        if (size != config.GetLocationSize(m_editRow))
            config.SetLocationSize(m_editRow, size);
    }
    m_editRow = -1;
    RefreshList();
    m_size->hide();
    m_closingEditor = false;
}

void CArchPanel1::OnIndexBrowse()
{
    const std::string folder = BrowseForFolder();
    // An empty result means no folder was chosen, and nothing has been changed yet.
    if (folder.empty())
        return;
    m_indexField->setText(AnsiToQString(folder));
    m_tool.SetArchivePath(folder);
    CArchiveConfig& config = m_workspace->Config();
    // Drops the previous archive's settings before the new folder is opened. config refers to the
    // workspace's own object, so the field below shows what OpenAt() or the wizard left there.
    config.Clear();
    config.SetIndexFolder(folder);
    if (!m_workspace->OpenAt(folder))
        RunWizard(static_cast<int>(ArchiveWizardFlow::NewPath));
    m_indexField->setText(AnsiToQString(config.GetIndexFolder()));
    RefreshList();
    UpdateDaysControls();
}

LRESULT CArchPanel1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPageMessage)
        return 0;
    if (message == kBrowseMessage) {
        const std::string folder = BrowseForFolder();
        if (!folder.empty())
            m_pathField->setText(AnsiToQString(folder));
        // Runs after a cancelled choice too: the editor then closes with the text it already had.
        ClosePathEditor();
        return 1;
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

bool CArchPanel1::eventFilter(QObject* watched, QEvent* event)
{
    // The message is posted, not sent, so the folder dialog opens after this mouse press has been
    // dealt with and not inside the filter.
    if (watched == m_pathBrowse && event->type() == QEvent::MouseButtonPress) {
        PostMessage(GetSafeHwnd(), kBrowseMessage, 0, 0);
    } else if (event->type() == QEvent::FocusOut) {
        // Focus moving to the browse button belongs to the same edit, so the path field stays open
        // for it. Likewise the spin box stays open while one of its own child widgets has the
        // focus.
        if (watched == m_pathField && QApplication::focusWidget() != m_pathBrowse && !m_pathField->isHidden())
            ClosePathEditor();
        else if (watched == m_size && !m_size->isAncestorOf(QApplication::focusWidget()))
            CloseSizeEditor();
    }
    // The filter only watches; the editors still get their events unless the base class holds them
    // back.
    return CBaseDialog::eventFilter(watched, event);
}

void CArchPanel1::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Both can be called without asking which editor is open, since each returns at once when
        // its own is hidden.
        ClosePathEditor();
        CloseSizeEditor();
        return;
    // Swallowed, because a dialog's default answer to Escape is to reject and hide itself, which
    // would make the embedded page vanish.
    case Qt::Key_Escape:
        return;
    default:
        CBaseDialog::keyPressEvent(event);
    }
}
