/*
 * Builds the settings window and routes input to its two pages. The constructor merely fixes the
 * size; OnInitDialog makes the children, the bus endpoint and the tab strip, and DoModal runs it
 * before the modal loop. Clicks and drawing both go through the same strip object, which switches
 * pages. Cancel and a Close request from the bus end in reject, while OnOK applies the build page
 * first.
 */
#include "archive/ui/ZEMX_ARCHIVEDlg.h"

#include "archive/core/ArchiveResources.h"
#include "archive/core/ArchiveTexts.h"
#include "archive/ui/ArchPanel1.h"
#include "archive/ui/ArchPanel2.h"
#include "archive/ui/ArchiveWidgets.h"
#include "archive/ui/ProgressDlg.h"
#include "controls/Branding.h"
#include "platform/sys/WindowBus.h"
#include "platform/ui/QtText.h"

#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>

namespace {
constexpr int kWidth = 520, kHeight = 424;
constexpr QRect kArea{10, 64, 500, 306};
} // namespace

CZEMX_ARCHIVEDlg::CZEMX_ARCHIVEDlg(IArchiveTool& tool, const std::string& title, QWidget* parent)
    : CBaseDialog(kTemplateId, parent), m_tool(tool), m_title(title)
{
    resize(kWidth, kHeight);
}

CZEMX_ARCHIVEDlg::~CZEMX_ARCHIVEDlg()
{
    // Still null when OnInitDialog never ran, which delete accepts.
    delete m_progress;
}

int CZEMX_ARCHIVEDlg::DoModal()
{
    OnInitDialog();
    // A reject posted by OnInitDialog takes effect inside this loop; called directly before exec,
    // it would be undone when exec shows the window.
    return exec();
}

void CZEMX_ARCHIVEDlg::OnInitDialog()
{
    // A caller may run OnInitDialog itself and then DoModal; a second pass would make the pages
    // twice.
    if (m_initialized)
        return;
    m_initialized = true;
    // 1. Caption, title (found by it), icon, the hidden progress window.
    SetTitle(LoadResourceText(archive_text::kArchiveSettings), kArchiveIconCaption);
    setWindowTitle(AnsiToQString(m_title));
    const QImage icon = LoadBrandingIcon(0);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    m_endpoint = CWindowEndpoint::Publish(m_title);
    // Without an endpoint the window still works but takes no requests from other processes.
    if (m_endpoint) {
        // The notifier runs Pump from the GUI event loop. It is declared after m_endpoint, so it
        // is destroyed before the descriptor it watches.
        m_endpointNotifier = std::make_unique<QSocketNotifier>(m_endpoint->Descriptor(), QSocketNotifier::Read);
        connect(m_endpointNotifier.get(), &QSocketNotifier::activated, this, [this] {
            m_endpoint->Pump([this](const WindowRequest& request) {
                if (request.kind == WindowRequest::Kind::BringToFront) {
                    show();
                    raise();
                    activateWindow();
                } else if (request.kind == WindowRequest::Kind::Close) {
                    reject();
                }
            });
        });
    }
    m_progress = new CProgressDlg(m_tool, this);
    m_progress->hide();

    // 2. The page area, then the pages on it.
    auto* area = new QWidget(this);
    SetDlgCtrlID(area, kAreaId);
    area->setGeometry(kArea);
    area->hide();
    auto* ok = MakeArchiveButton(this, 1, QRect(kWidth - 196, kHeight - 42, 90, 26), LoadResourceQText(archive_text::kOk));
    auto* cancel = MakeArchiveButton(this, 2, QRect(kWidth - 100, kHeight - 42, 90, 26),
                                     LoadResourceQText(archive_text::kCancel));
    connect(ok, &QAbstractButton::clicked, this, &CZEMX_ARCHIVEDlg::OnOK);
    connect(cancel, &QAbstractButton::clicked, this, &CZEMX_ARCHIVEDlg::reject);
    // Otherwise Enter in one of the dialog's fields could press OK and close the window.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    m_build = new CArchPanel1(m_tool, this);
    m_build->Create(kArea);
    // The repair page takes the progress window, so that must be made first.
    m_repair = new CArchPanel2(m_tool, m_progress, this);
    m_repair->Create(kArea);

    // 3. The tab strip over the pages.
    m_tabs.SetOwner(this);
    // QRect's right and bottom are inclusive (509 and 369), so the strip is 9, 43, 510, 370: one
    // pixel around the pages, plus room for the tabs above.
    const RECT strip{kArea.left() - 1, kArea.top() - 21, kArea.right() + 1, kArea.bottom() + 1};
    m_tabs.SetRect(&strip);
    m_tabs.AddPage(LoadResourceText(archive_text::kBuildTab), m_build, CArchPanel1::kPageMessage);
    m_tabs.AddPage(LoadResourceText(archive_text::kRepairTab), m_repair, CArchPanel2::kPageMessage);
    m_tabs.SelectPage(0);

    // A wizard of the start (wizard mode) asked to end the tool.
    if (m_build->IsCloseRequested())
        QTimer::singleShot(0, this, &CZEMX_ARCHIVEDlg::reject);
}

void CZEMX_ARCHIVEDlg::SelectPage(int index)
{
    m_tabs.SelectPage(index);
    // The tabs are painted in DrawFrame, so a switch needs a repaint.
    update();
}

void CZEMX_ARCHIVEDlg::OnOK()
{
    m_build->Apply(false);
    accept();
}

void CZEMX_ARCHIVEDlg::DrawFrame(CDrawContext& dc)
{
    CBaseDialog::DrawFrame(dc);
    m_tabs.Draw(dc);
}

void CZEMX_ARCHIVEDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT p{event->position().toPoint().x(), event->position().toPoint().y()};
        const int hit = m_tabs.HitTest(&p);
        // A negative hit means the click missed the tabs; the base class gets the event either
        // way.
        if (hit >= 0)
            SelectPage(hit);
    }
    CBaseDialog::mousePressEvent(event);
}
