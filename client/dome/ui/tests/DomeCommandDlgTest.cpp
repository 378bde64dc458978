/*
 * Exercises the dialog that picks one dome command from a list of 90 actions. A case opens it on
 * an action number, drives its list and its OK and Cancel buttons, and reads the answer from
 * GetAction and GetText. OK takes over the selected row, while Cancel keeps the opening action and
 * gives an empty text.
 */
#include "client/dome/ui/DomeCommandDlg.h"

#include "client/dome/ui/tests/DomeUiFixture.h"
#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"
#include "platform/ui/UiServices.h"

#include <QTreeWidget>

namespace {

class DomeCommandDlgTest : public DomeUiTest {};

TEST_F(DomeCommandDlgTest, ListsEveryActionByItsNameAndSelectsTheCurrentOne)
{
    CDomeCommandDlg dlg(10, nullptr);
    QTreeWidget* list = dlg.List();
    ASSERT_EQ(list->topLevelItemCount(), 90);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral(" Dome command list "));
    // Bare names, never the prompts.
    EXPECT_EQ(list->topLevelItem(10)->text(0), QStringLiteral("Recall position"));
    EXPECT_EQ(list->topLevelItem(14)->text(0), QStringLiteral("Set auxillary output"));
    EXPECT_EQ(list->topLevelItem(35)->text(0), QStringLiteral("User command 0"));
    EXPECT_EQ(GetSelectedListItem(list), 10);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(10));
    EXPECT_EQ(dlg.GetTitle(), "Parameters ");
}

TEST_F(DomeCommandDlgTest, OkAnswersTheSelectedRowAndItsDisplayText)
{
    struct Case {
        int opened;
        int chosen; // -1: leave the selection as it opened
        int action;
        const char* text;
    };
    // The list has rows 0 to 89, so opening on -1 or 95 selects nothing and OK then answers -1
    // with "None". Rows 10 and 14 have a prompt, which the text appends after three underscores;
    // rows 35 and 13 have none and answer with the bare name.
    const Case cases[] = {
        {-1, -1, -1, "None"},
        {95, -1, -1, "None"},
        {10, -1, 10, "Recall position___Position number < 0 ; 15 > :"},
        {0, 14, 14, "Set auxillary output___Output number < 1 ; 8 > :"},
        {3, 35, 35, "User command 0"},
        {3, 13, 13, "Dome reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opened " << c.opened << " chosen " << c.chosen);
        CDomeCommandDlg dlg(c.opened, nullptr);
        if (c.opened < 0 || c.opened >= 90) {
            EXPECT_EQ(GetSelectedListItem(dlg.List()), -1);
        }
        if (c.chosen >= 0)
            SelectListItem(dlg.List(), c.chosen);
        dlg.OkButton()->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.GetAction(), c.action);
        std::string text;
        dlg.GetText(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(DomeCommandDlgTest, CancelKeepsTheOpeningActionAndNoText)
{
    CDomeCommandDlg dlg(7, nullptr);
    SelectListItem(dlg.List(), 20);
    dlg.CancelButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.GetAction(), 7);
    // The string starts filled, so the check proves that GetText clears it after Cancel and
    // doesn't merely leave it alone.
    std::string text = "x";
    dlg.GetText(text);
    EXPECT_TRUE(text.empty());
}

TEST_F(DomeCommandDlgTest, RunsModallyUntilOk)
{
    CDomeCommandDlg dlg(2, nullptr);
    // The answer has to be queued before DoModal, which returns only once the dialog has been
    // closed.
    AnswerNextModal([](QWidget* modal) {
        auto* chooser = dynamic_cast<CDomeCommandDlg*>(modal);
        ASSERT_NE(chooser, nullptr);
        SelectListItem(chooser->List(), 18);
        chooser->OkButton()->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetAction(), 18);
}

} // namespace
