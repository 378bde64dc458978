/*
 * Builds the launcher's small windows in code: the loading form, the password prompt, the timed
 * DirectX notice, the wait window and the holder of a hot key. Each visible form sets up its
 * layout and size, then calls AddBorder, which draws the frame and moves the contents inside it.
 * The password prompt reads the stored value when shown and ends through Confirm; the notice
 * closes by countdown or check box. The wait window ties the application's busy cursor to its own
 * visibility.
 */
#include "launcher/ui/LauncherForms.h"

#include "launcher/app/StartupPass.h"
#include "launcher/registry/Registry.h"
#include "launcher/system/Password.h"
#include "launcher/ui/MorphBorder.h"
#include "launcher/ui/XPButton.h"

#include "platform/base/CodePage.h"
#include "platform/reg/Registry.h"

#include <QApplication>
#include <QDebug>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zem::launcher {

namespace {

// MorphBorder2 of the main form, also on the wait window: 20 pixels, light
// blue outside to navy inside.
PropertyBag MainBorderSettings()
{
    // The bag holds text, so colours are decimal numbers with blue in the highest of three bytes:
    // 8388608 is 0x800000, blue 128 with no green or red.
    PropertyBag bag;
    bag.WriteProperty(u"BorderWidth", u"20");
    bag.WriteProperty(u"Color1", u"8388608");  // 0x800000
    bag.WriteProperty(u"Color2", u"16761024"); // 0xFFC0C0
    bag.WriteProperty(u"MiddleOut", u"False");
    return bag;
}

// Adds the form's border control, hidden, and paints the frame; the
// layout keeps the contents clear of it.
CMorphBorder* AddBorder(QWidget* form, const char* name, const PropertyBag& settings)
{
    auto* border = new CMorphBorder(form);
    border->setObjectName(QString::fromLatin1(name));
    // The settings are read before the margin is worked out, because BorderWidth comes from them;
    // a width of 20 gives margins of 28. The form's layout must exist by now, or no margins are
    // set.
    border->ReadProperties(settings);
    if (QLayout* layout = form->layout()) {
        const int margin = border->BorderWidth() + 8;
        layout->setContentsMargins(margin, margin, margin, margin);
    }
    return border;
}

// The notice's pictures of the two steps: the client's video options with
// "DirectX" ticked (step 1), then with the tick taken off (step 2).
QPixmap DirectXStepPicture(int step)
{
    QPixmap picture(170, 90);
    picture.fill(QColor(236, 233, 216));
    QPainter p(&picture);
    p.setPen(QColor(0, 60, 116));
    // One less than the picture's size, because a one-pixel outline reaches one pixel beyond the
    // given width and height; otherwise the right and bottom edges would be cut off.
    p.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    p.fillRect(1, 1, picture.width() - 2, 16, QColor(0, 84, 227));
    p.setPen(Qt::white);
    p.drawText(QRect(6, 1, picture.width() - 12, 16), Qt::AlignVCenter, QStringLiteral("%1. Video").arg(step));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QRect box(14, 40, 13, 13);
    p.drawRect(box);
    // The tick is two strokes inside the box. With the box at 14,40 and 13 pixels wide and high,
    // they run from 17,46 to 20,49 and on to 24,43.
    if (step == 1) {
        p.setPen(QPen(QColor(33, 161, 33), 2));
        p.drawLine(box.left() + 3, box.center().y(), box.center().x(), box.bottom() - 3);
        p.drawLine(box.center().x(), box.bottom() - 3, box.right() - 2, box.top() + 3);
        p.setPen(Qt::black);
    }
    p.drawText(QRect(box.right() + 8, box.top() - 3, 120, 19), Qt::AlignVCenter, QStringLiteral("DirectX"));
    return picture;
}

} // namespace

CMainForm::CMainForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Caricando Attendere Prego"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Caricando Attendere Prego"), this);
    caption->setAlignment(Qt::AlignCenter);
    QFont font = caption->font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    caption->setFont(font);
    layout->addWidget(caption);
    resize(420, 160);
    AddBorder(this, "MorphBorder2", MainBorderSettings());
}

CPasswordForm::CPasswordForm(std::string key, QWidget* parent) : QDialog(parent), m_key(std::move(key))
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("Nuvrel Client Password"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Password:"), this);
    label->setObjectName(QStringLiteral("lblOldPassword"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(20);
    // Key presses pass through eventFilter first, which handles Enter and discards characters a
    // password may not hold.
    m_password->installEventFilter(this);
    // The owner-drawn button with its stored settings: "OK" in MS Sans Serif
    // 8.25 pt (the nearest sans-serif font where that one is missing).
    auto* ok = new XPButton(QStringLiteral("cmdOK"), this);
    PropertyBag settings;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    settings.WriteProperty(u"Caption", u"OK");
    // The font travels as QFont's own text form, since the bag stores only strings.
    settings.WriteProperty(u"Font", font.toString().toStdU16String());
    ok->ReadProperties(settings);
    ok->setFixedSize(75, 25);
    connect(ok, &XPButton::Click, this, &CPasswordForm::Confirm);
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(320, 170);
    // An empty bag leaves the border with its default settings.
    AddBorder(this, "MorphBorder2", PropertyBag());
}

void CPasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read again on each showing, and converted to ANSI as Confirm does with the typed text, so
    // that both sides are compared in the same form.
    m_stored = WideToAnsi(VbText(GetRegValue(kHKeyLocalMachine, kPasswordKey, u"c", REG_SZ)));
    if (m_stored.empty()) {
        // The value went away since the launcher looked: nothing to ask.
        m_ok = true;
        // Put off until the event loop runs, because accepting inside the show event would hide
        // the dialog while it is still being shown.
        QTimer::singleShot(0, this, &QDialog::accept);
        return;
    }
    m_password->setFocus();
}

bool CPasswordForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_password || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Both Enter keys confirm, and the press is consumed so that neither the edit field nor the
    // dialog acts on it as well.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        Confirm();
        return true;
    }
    // Backspace is named because it carries a control character as its text; keys such as the
    // arrows have no text at all.
    if (key->key() == Qt::Key_Backspace || key->text().isEmpty())
        return false; // editing and moving keys pass
    // One key event can carry several characters, and a single one that is not allowed discards
    // them all.
    for (QChar c : key->text())
        if (!IsPasswordCharacter(c.unicode()))
            return true; // discarded
    return false;
}

void CPasswordForm::Confirm()
{
    const std::string typed = WideToAnsi(m_password->text().toStdU16String());
    if (PasswordMatches(typed, m_stored, m_key)) {
        m_ok = true;
        accept();
        return;
    }
    // After a mismatch the dialog stays open with the typed text in place, ready for another try.
    m_password->setFocus();
}

CDirectXNotice::CDirectXNotice(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDisableDirectX"));
    setWindowFlag(Qt::WindowTitleHint, false);
    // Without tracking, move events would come only while a button is held, and mouseMoveEvent
    // could not notice a reader.
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Se dopo il collegamento non si vedono le immagini, bisogna disabilitare "
                                           "l'uso del DirectX, seguendo la seguente procedura:"),
                            this);
    text->setObjectName(QStringLiteral("lblOnEveryChangeSave"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-family: Arial;"));
    auto* pictures = new QHBoxLayout;
    for (int step : {1, 2}) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image%1").arg(step));
        image->setPixmap(DirectXStepPicture(step));
        pictures->addWidget(image);
    }
    pictures->addStretch(1);
    m_dontShow = new QCheckBox(QStringLiteral("Non mostrare più questo messaggio"), this);
    m_dontShow->setObjectName(QStringLiteral("chkDontShowMessageAgain"));
    m_countdown = new QLabel(QStringLiteral("5"), this);
    m_countdown->setObjectName(QStringLiteral("lblTimer"));
    layout->addWidget(text);
    layout->addLayout(pictures);
    layout->addStretch(1);
    layout->addWidget(m_dontShow);
    layout->addWidget(m_countdown, 0, Qt::AlignRight);
    // Connected while the box is still unticked, so building the notice writes nothing to the
    // registry.
    connect(m_dontShow, &QCheckBox::toggled, this, &CDirectXNotice::OnDontShowAgain);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CDirectXNotice::Tick);
    m_timer->start();
    resize(520, 260);
    AddBorder(this, "MorphBorder1", PropertyBag());
}

void CDirectXNotice::Tick()
{
    // The label's text is the counter itself. It starts at 5, the first four ticks bring it to 1
    // and the fifth closes the notice, about five seconds after its creation. Text that is not a
    // number reads as 0 and closes it too.
    const int left = m_countdown->text().toInt();
    if (left <= 1) {
        m_timer->stop();
        close();
        return;
    }
    m_countdown->setText(QString::number(left - 1));
}

void CDirectXNotice::mouseMoveEvent(QMouseEvent* event)
{
    // Only over the notice's own background (not over its pictures, texts or
    // check box) does the user show that he is reading: stop counting.
    if (!childAt(event->position().toPoint())) {
        // Nothing starts the timer again, so from here the notice stays until the user closes it
        // or ticks the box.
        m_timer->stop();
        m_countdown->hide();
    }
    QDialog::mouseMoveEvent(event);
}

void CDirectXNotice::OnDontShowAgain(bool checked)
{
    // Written on every change, so taking the tick off again is stored as well.
    SetRegValue(kHKeyCurrentUser, kOptionsKey, u"chkDontShowMessageAgain",
                std::u16string(checked ? u"vbChecked" : u"vbUnchecked"), REG_SZ);
    if (checked) {
        // Lets the ticked box be painted before the notice disappears.
        QCoreApplication::processEvents();
        close();
    }
}

CWaitWindow::CWaitWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmWaitPleaseWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Attendere prego..."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(340, 130);
    AddBorder(this, "MorphBorder1", MainBorderSettings());
}

CWaitWindow::~CWaitWindow()
{
    // Covers destruction while the window is still visible: the base class hides it only after
    // this class's hideEvent can no longer run, and the busy cursor would stay on.
    if (m_busy)
        QGuiApplication::restoreOverrideCursor();
}

void CWaitWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt stacks override cursors, so each one set needs exactly one restore. The flag keeps them
    // paired when show events repeat.
    if (!m_busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_busy = true;
    }
    QCoreApplication::processEvents(); // painted before the import starts
}

void CWaitWindow::hideEvent(QHideEvent* event)
{
    if (m_busy) {
        QGuiApplication::restoreOverrideCursor();
        // Cleared so that the next showing sets the cursor again and the destructor does not
        // restore it twice.
        m_busy = false;
    }
    QWidget::hideEvent(event);
}

CDisableCtrlSForm::CDisableCtrlSForm(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("frmDisableCtrlS"));
    m_hotkey.setObjectName(QStringLiteral("VBHotKey1"));
    // Connected before ReadProperties, so an error signalled while the settings are applied is
    // already logged. The text goes out as a warning, source first, and no dialog is shown.
    connect(&m_hotkey, &VBHotKey::ErrorOccured, this, [](const QString& description, const QString& source) {
        qWarning().noquote() << source << description;
    });
    // The control gets its default settings and this object's own message window, so the hot key
    // needs no visible form.
    m_hotkey.ReadProperties(PropertyBag(), m_window.Handle());
}

} // namespace zem::launcher
