/*
 * Builds two dialogs on one base: one that blocks for an answer and one that leaves its caller
 * running. In the first, the button set given at construction decides both which buttons show and
 * how accept, OnNo and reject fill m_result, which the free functions read once the box has
 * closed. The second may be shown repeatedly: each Show sets picture, size, place and text, then
 * runs a nested event loop until the window is exposed or the wait times out.
 */
#include "controls/MessageBox.h"

#include "controls/Branding.h"
#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "platform/ui/DialogUnits.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Ends a wait when the window system reports the window exposed.
class CExposeWatch : public QObject {
public:
    CExposeWatch(QWindow& window, QEventLoop& wait) : m_window(window), m_wait(wait)
    {
        m_window.installEventFilter(this);
    }
    ~CExposeWatch() override { m_window.removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // An expose event can also report that a window is no longer exposed, hence the second
        // test.
        if (event->type() == QEvent::Expose && m_window.isExposed())
            m_wait.quit();
        return false;
    }

private:
    QWindow& m_window;
    QEventLoop& m_wait;
};

// Template 417 in dialog units: 242 x 91, text at (7, 21) 228 x 48, buttons
// 50 x 14 at y = 70 (OK x = 44, No x = 96, Cancel x = 146).
QRect TemplateRect(int x, int y, int w, int h)
{
    // RECT holds edges, not sizes: the text at (7, 21), 228 x 48, becomes right 235 and bottom 69
    // before mapping.
    return ToQRect(MapDialogRect(RECT{x, y, x + w, y + h}));
}

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, UINT textId)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(LoadResourceQText(textId));
    return button;
}

}  // namespace

// Only the button-set bits of type are kept, because the switch below and the three closing
// handlers compare m_type for equality: MB_YESNO | MB_ICONQUESTION has to match MB_YESNO.
CMessageBox::CMessageBox(const std::string& text, const std::string& caption, UINT type, QWidget* parent)
    : CBaseDialog(IDD_MESSAGE_BOX, parent), m_type(type & MB_TYPEMASK)
{
    resize(TemplateRect(0, 0, 242, 91).size());
    SetTitle(LoadBrandingText(2), IDI_MESSAGE_CAPTION);

    m_text = new QLabel(this);
    SetDlgCtrlID(m_text, IDC_MESSAGE_TEXT);
    m_text->setGeometry(TemplateRect(7, 21, 228, 48));
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);  // texts name servers, cameras, layouts: never markup
    m_text->setText(AnsiToQString(text));

    m_okButton = MakeButton(this, IDOK, TemplateRect(44, 70, 50, 14), IDS_OK);
    m_noButton = MakeButton(this, IDC_MESSAGE_NO, TemplateRect(96, 70, 50, 14), IDS_NO);
    m_cancelButton = MakeButton(this, IDCANCEL, TemplateRect(146, 70, 50, 14), IDS_CANCEL);
    m_okButton->setDefault(true);
    connect(m_okButton, &QAbstractButton::clicked, this, &CMessageBox::accept);
    connect(m_noButton, &QAbstractButton::clicked, this, &CMessageBox::OnNo);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &CMessageBox::reject);

    // Button positions of the three button sets, in client pixels; the
    // icon and modality bits above the button set choose no buttons.
    switch (m_type) {
    case MB_OK:
        m_cancelButton->hide();
        m_noButton->hide();
        m_okButton->move(145, 117);
        break;
    case MB_YESNO:
        // Yes is the OK button with another text, so it closes through accept, which picks IDYES
        // from m_type.
        m_okButton->setText(LoadResourceQText(IDS_YES));
        m_cancelButton->hide();
        m_okButton->move(105, 117);
        m_noButton->move(185, 117);
        break;
    case MB_OKCANCEL:
        m_noButton->hide();
        m_okButton->move(105, 117);
        m_cancelButton->move(185, 117);
        break;
    case MB_YESNOCANCEL:
        m_okButton->setText(LoadResourceQText(IDS_YES));
        break;
    default:
        break;  // the template's three buttons
    }

    setWindowTitle(AnsiToQString(caption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void CMessageBox::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps the beep to the first time.
    if (!m_shown) {
        m_shown = true;
        MessageBeep(MB_ICONEXCLAMATION);
    }
}

void CMessageBox::accept()
{
    m_result = (m_type == MB_YESNO || m_type == MB_YESNOCANCEL) ? IDYES : IDOK;
    CBaseDialog::accept();
}

void CMessageBox::OnNo()
{
    // This closes with done because reject would overwrite m_result, turning the IDNO of
    // MB_YESNOCANCEL into IDCANCEL.
    m_result = (m_type == MB_YESNO || m_type == MB_YESNOCANCEL) ? IDNO : IDOK;
    done(QDialog::Rejected);
}

void CMessageBox::reject()
{
    // Esc works even where no Cancel button shows, so each set needs an answer its caller expects:
    // No for MB_YESNO, OK for a box with OK alone.
    switch (m_type) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: m_result = IDCANCEL; break;
    case MB_YESNO: m_result = IDNO; break;
    default: m_result = IDOK; break;
    }
    CBaseDialog::reject();
}

int ShowMessageBoxCaption(const std::string& text, const std::string& caption, UINT type, QWidget* parent)
{
    // The answer is taken from GetResult, as DoModal's own return value does not tell No from
    // Cancel.
    CMessageBox box(text, caption, type, parent);
    box.DoModal();
    return box.GetResult();
}

int ShowMessageBox(const std::string& text, UINT type, QWidget* parent)
{
    return ShowMessageBoxCaption(text, std::string(), type, parent);
}

int ShowMessageBoxById(UINT textId, UINT type, QWidget* parent)
{
    return ShowMessageBoxCaption(LoadResourceText(textId), std::string(), type, parent);
}

// ---------------------------------------------------------------- CMessageDlg

CMessageDlg::CMessageDlg(QWidget* parent) : CBaseDialog(IDD_MESSAGE_DLG, parent)
{
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const DialogBaseUnits units = DialogBaseUnitsForPointSize(10);
    setFont(DialogFont(10));
    resize(DialogUnitsToPixelsX(178, units), DialogUnitsToPixelsY(55, units));

    m_picture = new QLabel(this);
    SetDlgCtrlID(m_picture, IDC_MESSAGE_PICTURE);
    m_picture->move(0, 0);

    m_text = new QLabel(this);
    SetDlgCtrlID(m_text, IDC_MESSAGE_TEXT);
    m_text->setGeometry(ToQRect(MapDialogRect(RECT{7, 17, 7 + 164, 17 + 25}, units)));
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);

    m_okButton = new CCustomButton(this);
    SetDlgCtrlID(m_okButton, IDOK);
    m_okButton->setText(LoadResourceQText(IDS_OK));
    m_okButton->setGeometry(ToQRect(MapDialogRect(RECT{64, 36, 64 + 50, 36 + 14}, units)));
    connect(m_okButton, &QAbstractButton::clicked, this, &CMessageDlg::accept);
}

void CMessageDlg::Show(const std::string& text, BOOL withOkButton, const QImage& bitmap)
{
    if (!bitmap.isNull()) {
        m_picture->setPixmap(QPixmap::fromImage(bitmap));
        m_picture->resize(bitmap.size());
        m_picture->show();
        resize(bitmap.size());
    } else {
        m_picture->clear();  // the previous picture goes with it
        m_picture->hide();
        resize(356, 110);
    }
    // The size has to be final by now, since centring uses it: the 356 x 110 window on a 1920 x
    // 1080 screen at the origin lands at (782, 485).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
    }
    if (withOkButton) {
        m_okButton->show();
        MessageBeep(0);
    } else {
        m_okButton->hide();
    }
    SetTitle(std::string(), IDI_MESSAGE_CAPTION);
    m_text->setText(AnsiToQString(text));
    // Changing a window flag can hide a visible window, so show has to come after this.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    show();
    // A long step usually follows on this thread, so the window must be on
    // the screen before Show returns. The window system maps a new window
    // and reports it exposed later; until then a paint reaches no screen.
    // Wait for that (2 s at most, taking no user input), paint, and have
    // the window system carry the drawing out before returning.
    if (QWindow* window = windowHandle(); window && !window->isExposed()) {
        // Timers and queued calls of this thread still run inside this wait; only user input is
        // held back.
        QEventLoop wait;
        CExposeWatch watch(*window, wait);
        // With the loop as its context, the timer's call is dropped if the window is exposed early
        // and the loop is destroyed first.
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
    QGuiApplication::sync();
}

void CMessageDlg::accept()
{
    // The base accept would go through done, which deletes a dialog that has WA_DeleteOnClose;
    // hiding keeps it ready for another Show.
    hide();
}
