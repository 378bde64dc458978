/*
 * Runs a sequence of pages inside one dialog with Previous, Next and Cancel. Pages are added
 * first, then created together and opened by OnInitDialog. No index is stored: the current page is
 * the one not hidden, so pages should be switched through ShowPage. OnActivate lets a page decline
 * to be shown, and CanLeave lets it refuse to be left, by Cancel as well.
 */
#include "archive/ui/WizardDlg.h"

#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchiveWidgets.h"
#include "platform/ui/Font.h"
#include "platform/ui/QtText.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int kWidth = 500, kHeight = 380;
constexpr QRect kBand{1, 32, kWidth - 2, 52};
// The pages' rectangle, inside the wizard: it ends at 92 + 236 = 328, above the buttons, which
// start at 380 - 40 = 340.
constexpr QRect kArea{12, 92, kWidth - 24, 236};

} // namespace

CWizardPanel::CWizardPanel() : m_boldFont(ArchiveBoldFont()) {}

void CWizardPanel::Place(CWizardDlg* wizard, const QRect& area)
{
    setParent(wizard);
    setGeometry(area);
    // Stays hidden until ShowPage picks it; a second unhidden page would confuse GetCurrentPage.
    hide();
}

void CWizardPanel::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape belong to the wizard's buttons, never close a page.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Ignoring the event sends it on to the parent wizard, where Enter can reach the default
        // button.
        event->ignore();
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

CWizardDlg::CWizardDlg(QWidget* owner) : CBaseDialog(kTemplateId, owner)
{
    resize(kWidth, kHeight);
    SetTitle(std::string(), 0);
    m_band = kBand;
    auto* band = new QWidget(this);
    SetDlgCtrlID(band, kBandId);
    band->setGeometry(kBand);
    // The band widget only marks the place and carries the id; its colours are painted by
    // DrawFrame, and clicks pass through it.
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption = MakeArchiveLabel(this, kCaptionId, QRect(kBand.left() + 12, kBand.top() + 6, kBand.width() - 24, 20));
    m_caption->setFont(MakeFont(16, FW_BOLD, "Arial"));
    m_description = MakeArchiveLabel(this, kDescriptionId, QRect(kBand.left() + 24, kBand.top() + 28, kBand.width() - 36, 20));
    for (QLabel* label : {m_caption, m_description}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(193, 197, 200));
        label->setPalette(palette);
        label->setAutoFillBackground(false);
    }
    m_area = new QWidget(this);
    SetDlgCtrlID(m_area, kAreaId);
    m_area->setGeometry(kArea);
    m_area->hide();
    const int y = kHeight - 40;
    m_prev = MakeArchiveButton(this, kPrevId, QRect(kWidth - 302, y, 90, 26), QString());
    m_next = MakeArchiveButton(this, kNextId, QRect(kWidth - 206, y, 90, 26), QString());
    m_cancel = MakeArchiveButton(this, kCancelId, QRect(kWidth - 102, y, 90, 26), QString());
    m_next->setDefault(true);
    connect(m_next, &QAbstractButton::clicked, this, &CWizardDlg::OnNext);
    connect(m_prev, &QAbstractButton::clicked, this, &CWizardDlg::OnPrev);
    connect(m_cancel, &QAbstractButton::clicked, this, &CWizardDlg::OnCancel);
}

// A page belongs both to m_pages and to its Qt parent. Deleting it here takes it off the parent's
// child list, so it is not deleted again.
CWizardDlg::~CWizardDlg()
{
    // The pages are children of the wizard: they go before it does.
    m_pages.clear();
}

// Add pages before OnInitDialog runs: that is where Create is called, and it runs once.
void CWizardDlg::AddPage(std::unique_ptr<CWizardPanel> page)
{
    m_pages.push_back(std::move(page));
}

void CWizardDlg::OnInitDialog()
{
    if (m_initialized)
        return;
    m_initialized = true;
    for (auto& page : m_pages)
        page->Create(this, kArea);
    const int count = GetPageCount();
    // Every page has been created by now, before the first is asked. The first page to accept is
    // opened; the last is opened whatever it answers, so with three pages of which none accepts,
    // the third is shown. Without pages nothing is shown.
    for (int i = 0; i < count; ++i)
        if (m_pages[static_cast<size_t>(i)]->OnActivate() || i == count - 1) {
            ShowPage(i);
            break;
        }
}

int CWizardDlg::RunModal()
{
    OnInitDialog();
    return exec();
}

int CWizardDlg::GetCurrentPage() const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (!m_pages[static_cast<size_t>(i)]->isHidden())
            return i;
    return 0;
}

void CWizardDlg::ShowPage(int index)
{
    for (auto& page : m_pages)
        page->hide();
    CWizardPanel* page = GetPage(index);
    page->show();
    const std::string caption = page->GetCaption();
    SetTitle(caption, 0);
    setWindowTitle(AnsiToQString(caption));
    m_caption->setText(AnsiToQString(caption));
    // The index counts from 0 and the text from 1: index 1 of 5 pages gives "2/5. " before the
    // description.
    m_description->setText(AnsiToQString(std::to_string(index + 1) + "/" + std::to_string(GetPageCount()) + ". " +
                                          page->GetDescription()));
    m_cancel->setText(LoadResourceQText(archive_text::kCancel));
    m_prev->setText("< " + LoadResourceQText(archive_text::kPrevious));
    m_next->setText(index == GetPageCount() - 1 ? LoadResourceQText(archive_text::kOk)
                                                : LoadResourceQText(archive_text::kNext) + " >");
    m_prev->setEnabled(index != 0);
    // A control of the page left loses the focus with its page; Qt would
    // hand it on along the chain, which leads to Prev when the new page has
    // nothing to focus, and Enter would then go back. Next takes it, so one
    // Enter is one Next on every page.
    m_next->setFocus();
    update();
}

void CWizardDlg::OnNext()
{
    const int current = GetCurrentPage();
    CWizardPanel* page = GetPage(current);
    // On the last page the page's own OnNext is not called; CanLeave alone decides whether the
    // wizard is accepted.
    if (current == GetPageCount() - 1) {
        if (page->CanLeave())
            accept();
        return;
    }
    // OnNext comes first, and when it refuses, CanLeave is not asked.
    if (!page->OnNext() || !page->CanLeave())
        return;
    // Pages that decline are skipped. From index 1 of 5, if index 2 declines and index 3 accepts,
    // index 3 is shown; the last one is shown regardless.
    for (int i = current + 1; i < GetPageCount(); ++i)
        if (GetPage(i)->OnActivate() || i == GetPageCount() - 1) {
            ShowPage(i);
            return;
        }
}

void CWizardDlg::OnPrev()
{
    const int current = GetCurrentPage();
    if (current == 0 || !GetPage(current)->CanLeave())
        return;
    // The same search backwards, with the first page as the one shown regardless. The page being
    // left does not get its OnNext call.
    for (int i = current - 1; i >= 0; --i)
        if (GetPage(i)->OnActivate() || i == 0) {
            ShowPage(i);
            return;
        }
}

void CWizardDlg::OnCancel()
{
    // The count is tested first because without pages there is no current page to ask.
    if (GetPageCount() == 0 || GetPage(GetCurrentPage())->CanLeave())
        CBaseDialog::reject();
}

void CWizardDlg::DrawFrame(CDrawContext& dc)
{
    // The base frame goes first, so that the gradient lies over it and under the caption labels,
    // which fill no background.
    CBaseDialog::DrawFrame(dc);
    QPainter& painter = dc.Painter();
    QLinearGradient gradient(m_band.topLeft(), m_band.topRight());
    gradient.setColorAt(0, QColor(96, 96, 84));
    gradient.setColorAt(1, QColor(128, 128, 116));
    painter.fillRect(m_band, gradient);
}
