/*
 * Builds one reusable message window and routes its clicks back to the caller of the latest Show.
 * Show stores target, message and lParam; OnYes, OnNo and reject pass 1 or 0 to Answer, which
 * hides the window and posts the reply. Hiding by the timer or by SetEnabled posts nothing.
 */
#include "client/ui/app/WaitDlg.h"

#include "controls/Branding.h"
#include "controls/ControlIds.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/ui/DialogUnits.h"

namespace {

// Template 373 in dialog units: 250 x 97, text 236 x 52 at (7, 22), the
// buttons 50 x 14 at y = 75.
QRect TemplateRect(int x, int y, int w, int h)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + w, y + h}));
}

CCustomButton* MakeButton(QWidget* parent, UINT id, int x, UINT textId)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(TemplateRect(x, 75, 50, 14));
    button->setText(LoadResourceQText(textId));
    return button;
}

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : CBaseDialog(IDD_WAIT_DLG, parent)
{
    setModal(false);
    resize(TemplateRect(0, 0, 250, 97).size());
    m_text = new QLabel(this);
    SetDlgCtrlID(m_text, IDC_WAIT_TEXT);
    m_text->setGeometry(TemplateRect(7, 22, 236, 52));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setText(QStringLiteral("Please wait ..."));
    m_yes = MakeButton(this, IDC_WAIT_YES, 73, IDS_YES);
    // Spans 99 to 149 and so overlaps Yes (73 to 123) and No (126 to 176): Show must not leave it
    // visible beside them.
    m_cancel = MakeButton(this, IDC_WAIT_CANCEL, 99, IDS_CANCEL);
    m_no = MakeButton(this, IDC_WAIT_NO, 126, IDS_NO);
    connect(m_yes, &QAbstractButton::clicked, this, &CWaitDlg::OnYes);
    connect(m_no, &QAbstractButton::clicked, this, &CWaitDlg::OnNo);
    connect(m_cancel, &QAbstractButton::clicked, this, &CWaitDlg::OnNo);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &CWaitDlg::OnHideTimer);
}

CWaitDlg::~CWaitDlg() = default;

BOOL CWaitDlg::Create(QWidget* parent)
{
    // Qt's setParent without flags would turn the dialog into an embedded child widget; passing
    // Qt::Dialog keeps it a separate window.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    SetTitle(LoadBrandingText(2), IDI_MESSAGE_CAPTION);
    hide();
    return TRUE;
}

void CWaitDlg::SetEnabled(BOOL enabled)
{
    m_enabled = enabled;
    if (!enabled)
        hide();
}

void CWaitDlg::Show(const std::string& text, HWND target, UINT message, LPARAM lParam, int kind, int seconds)
{
    if (!m_enabled)
        return;
    m_target = target;
    m_message = message;
    m_lParam = lParam;
    switch (kind) {
    case kKindCancel:
    case kKindClose:
        m_yes->hide();
        m_no->hide();
        // Message 0 means no answer is wanted, so no button is offered.
        m_cancel->setVisible(message != 0);
        m_cancel->setText(LoadResourceQText(kind == kKindCancel ? IDS_CANCEL : IDS_WAIT_CLOSE));
        break;
    case kKindYesNo:
        m_yes->show();
        m_no->show();
        m_cancel->hide();
        break;
    default:
        break; // the buttons stay as they are
    }
    m_text->setText(AnsiToQString(text));
    // An earlier Show's timer belongs to its text, not to this one.
    m_hideTimer.stop();
    show();
    // Paints at once, so the text appears even if the caller then keeps the GUI thread busy.
    repaint();
    // One second is added: 5 hides after 6000 ms, while 0 leaves the window up.
    if (seconds != 0)
        m_hideTimer.start((seconds + 1) * 1000);
}

void CWaitDlg::Answer(WPARAM answer)
{
    m_hideTimer.stop();
    hide();
    // The target may have been destroyed while the window was open.
    if (m_message != 0 && IsWindow(m_target))
        PostMessage(m_target, m_message, answer, m_lParam);
}

void CWaitDlg::OnYes()
{
    Answer(1);
}

void CWaitDlg::OnNo()
{
    Answer(0);
}

// Replaces the inherited closing so that Escape also posts its answer.
void CWaitDlg::reject()
{
    Answer(0);
}

void CWaitDlg::OnHideTimer()
{
    m_hideTimer.stop();
    hide();
}
