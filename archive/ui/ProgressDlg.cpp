/*
 * Shows the progress of a run and collects a wish to cancel it. The run calls the callback, which
 * passes each report to m_report; that in turn writes texts and bar through the view methods at
 * the end. Begin and End bracket a run and must be paired, since the owner stays disabled in
 * between.
 */
#include "archive/ui/ProgressDlg.h"

#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/CustomProgress.h"
#include "platform/ui/QtText.h"

namespace {
constexpr int kWidth = 420, kHeight = 210;
} // namespace

DWORD& CProgressDlg::KindTick()
{
    // One tick shared by all windows of this class, handed to each report by reference.
    static DWORD tick = 0;
    return tick;
}

CProgressDlg::CProgressDlg(IArchiveTool& tool, QWidget* owner)
    : CBaseDialog(kTemplateId, owner), m_tool(tool), m_owner(owner),
      m_report(*this, KindTick(), DefaultProgressClock()),
      m_callback([this](LONG code, LONG position, LONG start, LONG end) {
          return m_report.Report(code, position, start, end);
      })
{
    setWindowModality(Qt::NonModal);
    resize(kWidth, kHeight);
    SetTitle(std::string(), 0);
    m_title = MakeArchiveLabel(this, kTitleLine, QRect(14, 36, kWidth - 28, 22));
    m_title->setFont(ArchiveBoldFont());
    m_step = MakeArchiveLabel(this, kStepLine, QRect(14, 62, kWidth - 28, 56));
    m_estimate = MakeArchiveLabel(this, kEstimateLine, QRect(14, 120, kWidth - 28, 20));
    // This hidden widget carries the area's id and lends the bar its rectangle.
    auto* area = new QWidget(this);
    SetDlgCtrlID(area, kBarArea);
    area->setGeometry(14, 144, kWidth - 28, 18);
    area->hide();
    m_bar = new CCustomProgress(this);
    m_bar->Create(this, area->geometry());
    auto* cancel = MakeArchiveButton(this, 2, QRect(kWidth - 104, kHeight - 38, 90, 26),
                                     LoadResourceQText(archive_text::kCancel));
    connect(cancel, &QAbstractButton::clicked, this, &CProgressDlg::OnCancel);
}

void CProgressDlg::SetClock(ProgressClock clock)
{
    m_report.SetClock(std::move(clock));
}

void CProgressDlg::Begin(const std::string& title)
{
    show();
    m_title->setText(AnsiToQString(title));
    m_step->clear();
    m_estimate->clear();
    if (m_owner)
        m_owner->setEnabled(false);
    // Disabling the owner also disables its child windows, this one included. It must therefore be
    // enabled again afterwards, or Cancel could not be clicked.
    setEnabled(true);
    m_report.Begin();
    m_bar->SetPos(0);
    // SetPos returns early when the position is already 0, but SetBar may have left the bar
    // visible at 0 %, so it is hidden here explicitly.
    m_bar->hide();
}

void CProgressDlg::End()
{
    hide();
    m_title->clear();
    m_step->clear();
    m_estimate->clear();
    if (m_owner)
        m_owner->setEnabled(true);
}

void CProgressDlg::OnCancel()
{
    // A yes just records the request; the window stays open until the run calls End. Closing
    // through reject takes this same path.
    if (m_tool.Ask(LoadResourceText(archive_text::kAskCancel), this) == kArchiveAnswerYes)
        m_report.RequestCancel();
}

void CProgressDlg::SetStepText(const std::string& text)
{
    m_step->setText(AnsiToQString(text));
}

void CProgressDlg::SetEstimateText(const std::string& text)
{
    m_estimate->setText(AnsiToQString(text));
}

void CProgressDlg::SetBar(int percent, bool visible)
{
    // A percentage shows the bar, also at 0 %; an open count hides it.
    m_bar->SetPos(percent);
    // Must follow SetPos, which sets the visibility by its own rule: a change to 0 hides the bar,
    // and this shows it again when 0 % is meant.
    m_bar->setVisible(visible);
}
