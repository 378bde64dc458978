/*
 * Tests the message box and the message window: button layout, labels, colours, results and the
 * way texts are shown. Most tests show a CMessageBox without a modal loop, so they can inspect and
 * close it directly. ShowMessageBoxCaption and ShowMessageBoxById block until answered, so
 * AnswerModalBox queues the answer beforehand. OK and Yes are the same button with a label chosen
 * by the box type. CMessageDlg is a separate window that survives its OK button and is freed when
 * closed.
 */
#include "controls/MessageBox.h"

#include "ControlsFixture.h"
#include "controls/ControlIds.h"

#include <QTest>
#include <QTimer>

namespace {

// `pos` is compared only for visible buttons, so hidden ones leave it empty. The label is checked
// in both cases.
struct Placed {
    bool visible;
    QPoint pos;
    const char* label;
};

struct LayoutCase {
    UINT type;
    Placed ok, no, cancel;
};

QString Label(const CCustomButton* b)
{
    return b->text();
}

class MessageBoxTest : public ControlsTest {};

// A single button goes to x = 145 and a pair to 105 and 185, which is one button width of 75 plus
// a gap of 5. Both rows sit at y = 117. Three buttons keep the template positions, and so does the
// unknown type 7, which shows all of them.
TEST_F(MessageBoxTest, LayoutOfEachType)
{
    // Template positions: OK (66, 114), No (144, 114), Cancel (219, 114).
    const LayoutCase cases[] = {
        {MB_OK, {true, {145, 117}, "OK"}, {false, {}, "No"}, {false, {}, "Cancel"}},
        {MB_YESNO, {true, {105, 117}, "Yes"}, {true, {185, 117}, "No"}, {false, {}, "Cancel"}},
        {MB_OKCANCEL, {true, {105, 117}, "OK"}, {false, {}, "No"}, {true, {185, 117}, "Cancel"}},
        {MB_YESNOCANCEL, {true, {66, 114}, "Yes"}, {true, {144, 114}, "No"}, {true, {219, 114}, "Cancel"}},
        {7, {true, {66, 114}, "OK"}, {true, {144, 114}, "No"}, {true, {219, 114}, "Cancel"}},
        // An icon flag does not change the buttons: a plain error has OK only.
        {MB_OK | MB_ICONERROR, {true, {145, 117}, "OK"}, {false, {}, "No"}, {false, {}, "Cancel"}},
        {MB_YESNO | MB_ICONQUESTION, {true, {105, 117}, "Yes"}, {true, {185, 117}, "No"}, {false, {}, "Cancel"}},
        {MB_OKCANCEL | MB_ICONWARNING, {true, {105, 117}, "OK"}, {false, {}, "No"}, {true, {185, 117}, "Cancel"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.type);
        CMessageBox box("Text", "", c.type);
        // Child widgets count as visible only while their window is shown, so the checks below
        // need this.
        box.show();
        EXPECT_EQ(box.size(), QSize(363, 148));
        const std::pair<CCustomButton*, const Placed*> buttons[] = {
            {box.OkButton(), &c.ok}, {box.NoButton(), &c.no}, {box.CancelButton(), &c.cancel}};
        for (const auto& [button, placed] : buttons) {
            EXPECT_EQ(button->isVisible(), placed->visible) << Label(button).toStdString();
            EXPECT_EQ(Label(button), QString(placed->label));
            EXPECT_EQ(button->size(), QSize(75, 23));
            if (placed->visible)
                EXPECT_EQ(button->pos(), placed->pos) << placed->label;
        }
        // The ids do not follow the label: the first button keeps IDOK even when it reads Yes, and
        // the No button has 1400 rather than IDNO. The result therefore cannot simply be the id of
        // the clicked button.
        EXPECT_EQ(GetDlgCtrlID(box.OkButton()), UINT(IDOK));
        EXPECT_EQ(GetDlgCtrlID(box.NoButton()), 1400u);
        EXPECT_EQ(GetDlgCtrlID(box.CancelButton()), UINT(IDCANCEL));
        EXPECT_EQ(box.TextLabel()->geometry(), QRect(11, 34, 342, 78));
    }
}

TEST_F(MessageBoxTest, PixelsOfTheBoxAtItsStatedPositions)
{
    CMessageBox box("Delete the layout?", "", MB_YESNO);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QImage look = Grab(box);
    // The buttons are 75 wide, so Yes covers x 105 to 179 and No covers 185 to 259. Row 128 runs
    // through both, as they span y 117 to 139. Each outline is probed at the first or last column,
    // and 104 and 260 are the first pixels outside.
    EXPECT_EQ(PixelAt(look, 104, 128), RGB(72, 77, 83)) << "left of the Yes button";
    EXPECT_EQ(PixelAt(look, 105, 128), RGB(38, 38, 38)) << "Yes button outline";
    EXPECT_EQ(PixelAt(look, 108, 128), RGB(77, 83, 90)) << "Yes has the focus: highlighted face";
    EXPECT_EQ(PixelAt(look, 188, 128), RGB(70, 75, 81)) << "No button face";
    EXPECT_EQ(PixelAt(look, 185, 128), RGB(38, 38, 38)) << "No button outline";
    EXPECT_EQ(PixelAt(look, 259, 128), RGB(38, 38, 38)) << "No button's right outline";
    EXPECT_EQ(PixelAt(look, 260, 128), RGB(72, 77, 83));
    // The drawn caption is the product caption, on the caption tab.
    EXPECT_EQ(box.GetTitle(), "ZEMORA CLIENT");
    EXPECT_EQ(PixelAt(look, 3, 3), RGB(255, 149, 107)) << "caption icon 133";
}

enum class Action { Ok, No, Cancel, Escape, Enter, Close };

struct ResultCase {
    UINT type;
    Action action;
    int result;
};

void Perform(CMessageBox& box, Action action)
{
    switch (action) {
    case Action::Ok: QTest::mouseClick(box.OkButton(), Qt::LeftButton); break;
    case Action::No: QTest::mouseClick(box.NoButton(), Qt::LeftButton); break;
    case Action::Cancel: QTest::mouseClick(box.CancelButton(), Qt::LeftButton); break;
    // Both keys go to the box itself and not to a button, so the box has to turn them into an
    // answer.
    case Action::Escape: QTest::keyClick(&box, Qt::Key_Escape); break;
    case Action::Enter: QTest::keyClick(&box, Qt::Key_Return); break;
    case Action::Close: box.close(); break;
    }
}

// Escape and closing must yield an answer that the type offers: Cancel if there is one, No for
// MB_YESNO and OK for MB_OK. For the unknown type 9 each of the three buttons gives IDOK.
TEST_F(MessageBoxTest, ResultsOfEveryWayOfClosing)
{
    const ResultCase cases[] = {
        {MB_OK, Action::Ok, IDOK},           {MB_OK, Action::Enter, IDOK},
        {MB_OK, Action::Escape, IDOK},       {MB_OK, Action::Close, IDOK},
        {MB_OKCANCEL, Action::Ok, IDOK},     {MB_OKCANCEL, Action::Cancel, IDCANCEL},
        {MB_OKCANCEL, Action::Escape, IDCANCEL},
        {MB_YESNOCANCEL, Action::Ok, IDYES}, {MB_YESNOCANCEL, Action::No, IDNO},
        {MB_YESNOCANCEL, Action::Cancel, IDCANCEL}, {MB_YESNOCANCEL, Action::Close, IDCANCEL},
        {MB_YESNO, Action::Ok, IDYES},       {MB_YESNO, Action::Enter, IDYES},
        {MB_YESNO, Action::No, IDNO},        {MB_YESNO, Action::Escape, IDNO},
        {MB_YESNO, Action::Close, IDNO},
        {9, Action::Ok, IDOK},               {9, Action::No, IDOK},
        {9, Action::Cancel, IDOK},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " action " << static_cast<int>(c.action));
        CMessageBox box("Question", "", c.type);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        box.OkButton()->setFocus();
        // IDOK is the starting value for every type. Rows that expect IDOK would pass on the
        // result alone, so the visibility check after Perform is what shows that the action
        // worked.
        EXPECT_EQ(box.GetResult(), IDOK) << "before a button";
        Perform(box, c.action);
        EXPECT_FALSE(box.isVisible()) << "the box closes";
        EXPECT_EQ(box.GetResult(), c.result);
    }
}

// Answers the message box that the code under test runs modally, from inside
// its modal loop. Nothing is asserted in there: a failed assertion would only
// leave the timer's function and the box would wait for an answer for ever.
// Without a modal box every visible dialog is closed, so the run under test
// ends and the caller's checks of `found` fail the test instead. The timer
// goes with `scope`, so a run that never starts leaves nothing behind.
template <class Act>
void AnswerModalBox(QObject& scope, bool& found, Act act)
{
    // `act` is copied because this function returns before the timer fires. `found` is a
    // reference, so the caller's variable must live until the modal run has ended.
    QTimer::singleShot(0, &scope, [&found, act] {
        // The cast gives null both when nothing is modal and when the modal widget is of another
        // type.
        auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
        found = box != nullptr;
        if (box) {
            act(box);
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
}

TEST_F(MessageBoxTest, ModalRunAnswersAndBeeps)
{
    QObject scope;
    bool found = false;
    // Must be queued before the next call, which does not return until the box is answered.
    AnswerModalBox(scope, found, [](CMessageBox* box) { QTest::mouseClick(box->NoButton(), Qt::LeftButton); });
    EXPECT_EQ(ShowMessageBoxCaption("Quit the program?", "Exit", MB_YESNO), IDNO);
    EXPECT_TRUE(found) << "no modal message box";
    // Exactly one beep, with the exclamation sound, although the type carries no icon flag.
    EXPECT_EQ(m_fakes.beep.beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
}

TEST_F(MessageBoxTest, TextsByIdFollowTheLanguage)
{
    // Ids 451 to 454 are the Yes, No, Cancel and OK labels; 7001 is a text that only this module
    // defines.
    auto german = std::make_shared<CResourceModule>("zemc_lang_de");
    german->AddString(451, "Ja");
    german->AddString(452, "Nein");
    german->AddString(453, "Abbrechen");
    german->AddString(454, "OK");
    german->AddString(7001, "Verbindung trennen?");
    SetResourceModule(german);
    {
        CMessageBox box("x", "", MB_YESNOCANCEL);
        EXPECT_EQ(Label(box.OkButton()), QString("Ja"));
        EXPECT_EQ(Label(box.NoButton()), QString("Nein"));
        EXPECT_EQ(Label(box.CancelButton()), QString("Abbrechen"));
    }
    QString shown;
    QObject scope;
    bool found = false;
    AnswerModalBox(scope, found, [&shown](CMessageBox* box) {
        // Copied inside the callback, while the box is still open.
        shown = box->TextLabel()->text();
        box->accept();
    });
    EXPECT_EQ(ShowMessageBoxById(7001, MB_OK), IDOK);
    EXPECT_TRUE(found) << "no modal message box";
    EXPECT_EQ(shown, QString("Verbindung trennen?"));

    SetResourceModule(nullptr);  // back to the program's own texts
    CMessageBox box("x", "", MB_YESNO);
    EXPECT_EQ(Label(box.OkButton()), QString("Yes"));
    EXPECT_EQ(Label(box.NoButton()), QString("No"));
}

// Texts carry server, camera and layout names: what looks like markup is
// shown as written, in the box and in the message window.
TEST_F(MessageBoxTest, TextsAreShownAsWritten)
{
    const std::string text = "<b>Disk</b> full on <i>Server 1</i>";
    CMessageBox box(text, "", MB_OK);
    EXPECT_EQ(box.TextLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.TextLabel()->text(), QString::fromStdString(text));

    // QPointer becomes null when the window is deleted. This one is never closed, so the test
    // deletes it by hand.
    QPointer<CMessageDlg> dlg = new CMessageDlg();
    dlg->Show(text, FALSE, QImage());
    EXPECT_EQ(dlg->TextLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg->TextLabel()->text(), QString::fromStdString(text));
    delete dlg.data();
}

TEST_F(MessageBoxTest, MessageWindowShowsPictureOrText)
{
    QPointer<CMessageDlg> dlg = new CMessageDlg();
    QImage splash(200, 120, QImage::Format_RGB32);
    splash.fill(qRgb(10, 20, 30));
    // With a picture the window takes the picture's size. FALSE means no OK button and no beep.
    dlg->Show("", FALSE, splash);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->size(), QSize(200, 120));
    EXPECT_FALSE(dlg->PictureLabel()->pixmap().isNull());
    EXPECT_FALSE(dlg->OkButton()->isVisible());
    EXPECT_TRUE(m_fakes.beep.beeps.empty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dlg->geometry().center().x(), screen.center().x());

    // Reuses the same window, so everything left from the picture must be reset. TRUE brings the
    // OK button and a beep of type 0, the only one recorded since the first Show made none.
    dlg->Show("Archive is ready", TRUE, QImage());
    EXPECT_EQ(dlg->size(), QSize(356, 110)) << "no picture: the text window";
    EXPECT_TRUE(dlg->PictureLabel()->pixmap().isNull()) << "the previous picture is gone";
    EXPECT_TRUE(dlg->OkButton()->isVisible());
    EXPECT_EQ(dlg->TextLabel()->text(), QString("Archive is ready"));
    EXPECT_EQ(m_fakes.beep.beeps, std::vector<UINT>{0});

    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    // An ASSERT, because the next lines dereference the pointer.
    ASSERT_FALSE(dlg.isNull()) << "OK only hides the window";
    EXPECT_FALSE(dlg->isVisible());
    dlg->close();
    // The deletion on close is only posted, and no event loop runs here, so the pending delete has
    // to be delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "closing frees the window";
}

}  // namespace
