/*
 * Turns the page's ticks and date pickers into a RepairChoices and passes it to RunRepair,
 * together with the page's own repair object and the page itself as host. The controls are made in
 * Create, not in the constructor, so Create must come before any method that reads or changes
 * them. Results come back through the host methods at the end: progress goes to the progress
 * window, errors and messages to the tool, and the state and path texts to the two labels.
 */
#include "archive/ui/ArchPanel2.h"

#include "archive/core/ArchiveTexts.h"
#include "archive/core/ArchiveWorkspace.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/ProgressDlg.h"
#include "framework/DateTimeText.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>


namespace {

// The picker's wall-clock date and time as a local FILETIME count (100 ns
// since 1601, as GetLocalFileTime counts), the form the recordings' times
// take; 0 without a valid value.
LONGLONG PickerFileTime(const QDateTimeEdit* picker)
{
    const QDateTime value = picker->dateTime();
    if (!value.isValid())
        return 0;
    // The picker's date and time are relabelled as UTC without being converted. Counting
    // milliseconds from the local value itself would subtract the zone offset and shift the result
    // away from the recordings' local times.
    const QDateTime wallClock(value.date(), value.time(), Qt::UTC);
    constexpr LONGLONG kUnixEpochAsFileTime = 116444736000000000LL;
    // One millisecond is 10,000 units of 100 ns. A picker at 1970-01-01 00:00:01 gives 1000 ms, so
    // 10,000,000 is added to the epoch and the result is 116444736010000000.
    return kUnixEpochAsFileTime + wallClock.toMSecsSinceEpoch() * 10'000;
}

} // namespace

CArchPanel2::CArchPanel2(IArchiveTool& tool, CProgressDlg* progress, QWidget* owner)
    : m_tool(tool), m_progress(progress),
      m_repair(CreateArchiveObject<IArchiveRepair>(tool.GetArchiveFactory(), tool.GetFrameAllocator(),
                                                   kArchiveKindRepair, IID_IArchiveRepair))
{
    setParent(owner);
}

CArchPanel2::~CArchPanel2() = default;

QString CArchPanel2::PickerFormat(int dateCode)
{
    // The dots are quoted so that Qt takes them as literal text. Code 1 shows the last day of 2020
    // as 31.12.2020.
    switch (dateCode) {
    case 0: return "MM'.'dd'.'yyyy";
    case 1: return "dd'.'MM'.'yyyy";
    case 2: return "yyyy'.'MM'.'dd";
    default: return {};
    }
}

void CArchPanel2::Create(const QRect& area)
{
    setGeometry(area);
    const int w = area.width();
    m_path = MakeArchiveLabel(this, panel2_id::kPath, QRect(12, 12, w - 24, 20));
    m_status = MakeArchiveLabel(this, panel2_id::kStatus, QRect(12, 36, w - 24, 20));
    auto check = [this](UINT id, UINT text, const QRect& where) {
        auto* box = new QCheckBox(LoadResourceQText(text), this);
        SetDlgCtrlID(box, id);
        box->setGeometry(where);
        return box;
    };
    m_index = check(panel2_id::kRepairIndex, archive_text::kRepairIndex, QRect(12, 68, 300, 22));
    m_map = check(panel2_id::kRepairMap, archive_text::kRepairMap, QRect(12, 96, 300, 22));
    m_index->setFont(ArchiveBoldFont());
    m_map->setFont(ArchiveBoldFont());
    // Set in under the map box because it narrows the map repair and is shown only while that box
    // is ticked.
    m_range = check(panel2_id::kOnlyRange, archive_text::kRepairRange, QRect(36, 122, 300, 22));
    m_fromLabel = MakeArchiveLabel(this, panel2_id::kFromLabel, QRect(56, 152, 50, 20), LoadResourceQText(archive_text::kFrom));
    m_toLabel = MakeArchiveLabel(this, panel2_id::kToLabel, QRect(56, 180, 50, 20), LoadResourceQText(archive_text::kTo));
    auto picker = [this](UINT id, int y) {
        auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), this);
        SetDlgCtrlID(edit, id);
        edit->setCalendarPopup(true);
        edit->setGeometry(110, y, 160, 22);
        const QString format = PickerFormat(GetDateFormatCode());
        // A date code without a format of its own leaves the picker with Qt's default display.
        if (!format.isEmpty())
            edit->setDisplayFormat(format);
        return edit;
    };
    m_from = picker(panel2_id::kFrom, 150);
    m_to = picker(panel2_id::kTo, 178);
    m_subfolders = check(panel2_id::kMoveToSubfolders, archive_text::kMoveToSubfolders, QRect(12, 212, 300, 22));
    m_mainFolder = check(panel2_id::kMoveToMainFolder, archive_text::kMoveToMainFolder, QRect(12, 238, 300, 22));
    auto* repair = MakeArchiveButton(this, panel2_id::kRepair, QRect(w - 110, area.height() - 36, 100, 26),
                                     LoadResourceQText(archive_text::kRepairButton));
    // An auto-default button with the focus is pressed by Enter; without the flag, Enter falls
    // through to keyPressEvent, which drops it.
    repair->setAutoDefault(false);
    connect(repair, &QAbstractButton::clicked, this, &CArchPanel2::OnRepair);
    connect(m_map, &QCheckBox::clicked, this, &CArchPanel2::UpdateRangeControls);
    connect(m_range, &QCheckBox::clicked, this, &CArchPanel2::UpdateRangeControls);
    // The two move options exclude each other, yet both may be off, which is why they are check
    // boxes with handlers and not radio buttons. Ticking either also ticks the index repair;
    // unticking one changes nothing else. The handlers use clicked, which setChecked does not
    // emit, so they cannot set each other off.
    connect(m_subfolders, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            return;
        m_mainFolder->setChecked(false);
        m_index->setChecked(true);
    });
    connect(m_mainFolder, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            return;
        m_subfolders->setChecked(false);
        m_index->setChecked(true);
    });
    // Both boxes start unticked, so this first call hides the range box, the pickers and their
    // labels.
    UpdateRangeControls();
}

void CArchPanel2::UpdateRangeControls()
{
    const bool map = m_map->isChecked();
    // The pickers need both ticks. Unticking the map box hides the range box but keeps its tick,
    // so the range comes back as it was when the map box is ticked again.
    const bool range = map && m_range->isChecked();
    m_range->setVisible(map);
    for (QWidget* w : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_fromLabel),
                       static_cast<QWidget*>(m_toLabel)})
        w->setVisible(range);
}

RepairChoices CArchPanel2::GetChoices() const
{
    RepairChoices c;
    c.repairIndex = m_index->isChecked();
    c.repairMap = m_map->isChecked();
    // This is the bare tick: it can be true while repairMap is false and the box is hidden. The
    // two times are filled in whether or not a range is wanted.
    c.onlyRange = m_range->isChecked();
    c.moveToSubfolders = m_subfolders->isChecked();
    c.moveToMainFolder = m_mainFolder->isChecked();
    c.from = PickerFileTime(m_from);
    c.to = PickerFileTime(m_to);
    return c;
}

void CArchPanel2::OnRepair()
{
    // The report holds the item source as a pointer to a string, so one left from another use is
    // dropped before this run starts.
    if (m_progress)
        m_progress->SetItemSource(nullptr);
    RunRepair(m_repair.Get(), m_tool.GetArchivePath(), m_tool.GetLog(), GetChoices(), *this);
}

void CArchPanel2::QueryState()
{
    QueryArchiveState(m_repair.Get(), m_tool.GetArchivePath(), &m_tool.GetLog(), *this);
}

LRESULT CArchPanel2::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The parameters are not looked at, so the state is queried again whatever they say.
    if (message == kPageMessage) {
        QueryState();
        return 0;
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CArchPanel2::keyPressEvent(QKeyEvent* event)
{
    // Returning without ignoring the event leaves it accepted, so neither the base dialog nor the
    // window around the page acts on the key.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBaseDialog::keyPressEvent(event);
}

void CArchPanel2::BeginProgress(const std::string& title)
{
    if (m_progress)
        m_progress->Begin(title);
}

void CArchPanel2::EndProgress()
{
    if (m_progress)
        m_progress->End();
}

IProgressCallback* CArchPanel2::GetProgressCallback()
{
    // Without a progress window the run is given a null callback, and the Begin and End calls
    // above do nothing.
    return m_progress ? m_progress->GetCallback() : nullptr;
}

void CArchPanel2::ShowModuleError(LONG code)
{
    m_tool.ShowModuleError(code);
}

void CArchPanel2::ShowReportMessage(const std::string& text)
{
    m_tool.ShowReportMessage(text);
}

std::string CArchPanel2::GetModuleErrorText(LONG code)
{
    return m_tool.GetModuleErrorText(code);
}

void CArchPanel2::SetStatusText(const std::string& text)
{
    m_status->setText(AnsiToQString(text));
}

void CArchPanel2::SetPathText(const std::string& text)
{
    m_path->setText(AnsiToQString(text));
}

void CArchPanel2::TickRepairIndex()
{
    // A tick set from code emits no clicked signal, and the range controls do not depend on this
    // box, so nothing needs updating.
    m_index->setChecked(true);
}
