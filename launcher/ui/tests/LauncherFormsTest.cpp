// The launcher's windows, offscreen.
#include "launcher/ui/LauncherForms.h"
#include "launcher/ui/XPButton.h"

#include "launcher/app/StartupPass.h"
#include "launcher/registry/Registry.h"
#include "launcher/system/Password.h"

#include "platform/reg/Registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zem::launcher;

namespace {

// Points the registry at a new temporary folder for each test, so stored passwords and options do
// not carry over. The hives are closed on both sides of a test: before it, so that none opened
// under an earlier folder stays in use, and after it, before the folder is deleted.
class LauncherFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the chosen name over the X characters in place.
        char tmpl[] = "/tmp/zem-launcher-ui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        setenv("ZEM_REGISTRY_DIR", m_dir.c_str(), 1);
        RegCloseAllHives();
    }
    void TearDown() override
    {
        RegCloseAllHives();
        std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
    // The forms and ScramblePassword have to be given the same key, or a stored password would not
    // match the typed one.
    const std::string m_key = "qzvrudidavizoe";
};

TEST_F(LauncherFormsTest, PasswordFieldTakesDigitsAndLettersOnly)
{
    SetRegValue(kHKeyLocalMachine, kPasswordKey, u"c", std::u16string(u"00"), REG_SZ);
    CPasswordForm form(m_key);
    form.show();
    QLineEdit* field = form.PasswordField();
    EXPECT_EQ(field->maxLength(), 20);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // The space, dot, hyphen and underscore are dropped on the way in, which leaves ab1Z9.
    QTest::keyClicks(field, QStringLiteral("ab 1.-Z_9"));
    // An accented letter counts as a letter in Unicode and is still refused, so the filter cannot
    // be replaced by a plain QChar::isLetter test.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Agrave, Qt::NoModifier, QStringLiteral("\u00e0"));
    QCoreApplication::sendEvent(field, &accented);
    EXPECT_EQ(field->text(), QStringLiteral("ab1Z9"));
    // Editing keys have to pass the filter as well; this one takes off the 9.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("ab1Z"));
    // Four characters are in the field and 26 more are typed, 30 together. The field stops at its
    // maximum of 20.
    QTest::keyClicks(field, QStringLiteral("0123456789abcdefghijklmnop"));
    EXPECT_EQ(field->text().size(), 20);
}

TEST_F(LauncherFormsTest, PasswordIsAcceptedOnlyWhenItMatches)
{
    const std::string stored = ScramblePassword("Open7", m_key);
    // The iterator pair widens each char to one char16_t, which keeps the text intact as long as
    // it is ASCII.
    SetRegValue(kHKeyLocalMachine, kPasswordKey, u"c", std::u16string(stored.begin(), stored.end()), REG_SZ);
    CPasswordForm form(m_key);
    form.show();
    // Differs from the stored password only in the case of the first letter. The refusal leaves
    // the dialog open for another try.
    QTest::keyClicks(form.PasswordField(), QStringLiteral("open7"));
    QTest::keyClick(form.PasswordField(), Qt::Key_Return);
    EXPECT_FALSE(form.PasswordOK());
    EXPECT_TRUE(form.isVisible());
    // Typed keys are added to what the field holds, so without this the second try could read
    // open7Open7.
    form.PasswordField()->clear();
    QTest::keyClicks(form.PasswordField(), QStringLiteral("Open7"));
    QTest::keyClick(form.PasswordField(), Qt::Key_Return);
    EXPECT_TRUE(form.PasswordOK());
    EXPECT_FALSE(form.isVisible());

    // Without a key, nothing is accepted.
    CPasswordForm keyless("");
    keyless.show();
    QTest::keyClicks(keyless.PasswordField(), QStringLiteral("Open7"));
    keyless.Confirm();
    EXPECT_FALSE(keyless.PasswordOK());
}

TEST_F(LauncherFormsTest, OwnerDrawnOkButtonConfirms)
{
    const std::string stored = ScramblePassword("Open7", m_key);
    SetRegValue(kHKeyLocalMachine, kPasswordKey, u"c", std::u16string(stored.begin(), stored.end()), REG_SZ);
    CPasswordForm form(m_key);
    form.show();
    // Looked up by object name, so renaming the button in the form breaks this test.
    auto* ok = form.findChild<XPButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Caption(), QStringLiteral("OK"));
    QTest::keyClicks(form.PasswordField(), QStringLiteral("Open7"));
    // The button raises Click when the left button is released over it, so the click is aimed at
    // its centre.
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    EXPECT_TRUE(form.PasswordOK());
}

TEST_F(LauncherFormsTest, PasswordDialogAcceptsAtOnceWhenNothingIsStored)
{
    CPasswordForm form(m_key);
    QTimer::singleShot(5000, &form, &QDialog::reject); // a stuck dialog fails instead of hanging
    // Runs its own event loop until the dialog closes. PasswordOK then tells an acceptance from
    // the timer's reject, which would end the loop as well. SetUp's new folder is what guarantees
    // that no password is stored.
    form.exec();
    EXPECT_TRUE(form.PasswordOK());
}

TEST_F(LauncherFormsTest, DirectXNoticeClosesOnTheFifthTickUnlessTheMouseMoved)
{
    CDirectXNotice notice;
    notice.Timer()->stop(); // the test gives the ticks
    notice.show();
    // Four ticks bring the countdown from 5 to 1 with the notice still open; the next one closes
    // it.
    for (int i = 0; i < 4; ++i)
        notice.Tick();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.Countdown()->text(), QStringLiteral("1"));
    notice.Tick();
    EXPECT_FALSE(notice.isVisible());

    // Moving over the texts, the pictures or the check box goes on counting;
    // only the notice's own background stops it.
    frmDisableDirectX read;
    EXPECT_EQ(read.findChild<QTimer*>(QStringLiteral("Timer1")), read.Timer());
    EXPECT_EQ(read.Timer()->interval(), 1000);
    read.show();
    // Lets pending show and layout events run before positions are read from the controls.
    QCoreApplication::processEvents();
    // Sends the move to the notice itself, even for a point covered by a child. The notice
    // therefore has to judge by position which control lies there, not by which widget received
    // the event.
    const auto moveTo = [&read](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), read.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&read, &move);
    };
    for (const char* name : {"lblOnEveryChangeSave", "Image1", "Image2", "chkDontShowMessageAgain", "lblTimer"}) {
        auto* control = read.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->isVisible()) << name;
        moveTo(control->geometry().center());
        EXPECT_TRUE(read.Timer()->isActive()) << name;
        EXPECT_TRUE(read.Countdown()->isVisible()) << name;
    }
    // Half the width across and 15 pixels above the bottom edge. The null result of childAt
    // confirms that no control covers the point, so a changed layout fails here and not in the
    // checks after it.
    const QPoint background(read.width() / 2, read.height() - 5 - 10);
    ASSERT_EQ(read.childAt(background), nullptr) << "a point of the background inside the frame";
    moveTo(background);
    // Stopping the countdown also hides its label, but the notice stays open.
    EXPECT_FALSE(read.Timer()->isActive());
    EXPECT_FALSE(read.Countdown()->isVisible());
    EXPECT_TRUE(read.isVisible());
}

TEST_F(LauncherFormsTest, DontShowAgainIsStoredAndClosesTheNotice)
{
    CDirectXNotice notice;
    notice.show();
    // Ticking the box writes the option at once, as the text vbChecked and not as a number, and
    // closes the notice.
    notice.DontShowAgain()->setChecked(true);
    EXPECT_EQ(GetRegValue(kHKeyCurrentUser, kOptionsKey, u"chkDontShowMessageAgain", 0),
              Variant(std::u16string(u"vbChecked")));
    EXPECT_FALSE(notice.isVisible());
    CDirectXNotice again;
    again.show();
    // Ticked first because a check box signals only a change: clearing a box that is already clear
    // would store nothing. Clearing it is still stored although the tick has closed the notice.
    again.DontShowAgain()->setChecked(true);
    again.DontShowAgain()->setChecked(false);
    EXPECT_EQ(GetRegValue(kHKeyCurrentUser, kOptionsKey, u"chkDontShowMessageAgain", 0),
              Variant(std::u16string(u"vbUnchecked")));
}

TEST_F(LauncherFormsTest, WaitWindowIsTopMostWithTheBusyPointer)
{
    {
        CWaitWindow wait;
        wait.show();
        EXPECT_TRUE(wait.windowFlags() & Qt::WindowStaysOnTopHint);
        // An assertion that ends the test, since the next line dereferences the pointer.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Qt keeps override cursors on a stack, so null here shows that the window took back as many
    // as it had set.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// ZEM_LAUNCHER_SCREENSHOTS=folder saves the launcher's windows for a look
// (run under a display: QT_QPA_PLATFORM=xcb).
TEST_F(LauncherFormsTest, ScreenshotsOnRequest)
{
    const char* folder = std::getenv("ZEM_LAUNCHER_SCREENSHOTS");
    if (!folder)
        GTEST_SKIP() << "ZEM_LAUNCHER_SCREENSHOTS not set";
    SetRegValue(kHKeyLocalMachine, kPasswordKey, u"c", std::u16string(u"78"), REG_SZ);
    CMainForm main;
    CPasswordForm password(m_key);
    CDirectXNotice notice;
    // Keeps the notice from counting down and closing while the other windows are being saved.
    notice.Timer()->stop();
    const std::pair<QWidget*, const char*> shots[] = {
        {&main, "launcher-frmMain.png"}, {&password, "launcher-frmPassword.png"}, {&notice, "launcher-frmDisableDirectX.png"}};
    for (const auto& [widget, name] : shots) {
        widget->show();
        // Waits until the window system has really shown the window, so the picture is taken of a
        // laid-out form.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        // The .png ending selects the image format. The folder has to exist already, as saving
        // does not create it.
        EXPECT_TRUE(widget->grab().save(QString::fromUtf8(folder) + "/" + name));
    }
}

} // namespace
