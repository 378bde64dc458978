// The input and output button dialogs on the gui node's real button
// settings: what selecting a button shows, Enable, rebinding through the
// server and input/output lists, and bindings the servers do not list.

#include "client/core/AppcCoreInout.h"
#include "client/core/IoButtonSettings.h"
#include "client/ui/dialogs/alarm/IoButtonDlg.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"

#include <QComboBox>

namespace {

// Covers one dialog class in its two kinds, input and output, working on the button settings of
// the gui node. Selecting a button only reads its binding into the controls, while Enable and both
// lists write to the settings at once, with no OK step. A binding that the servers do not list has
// to be shown by its number and left as it is. Connections and items count from 0 in the settings,
// items from 1 on screen, and the tests call the change handlers themselves after setting a
// combo's index.
class IoButtonDlgTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        Build();
        Name(0, "North");
        Name(3, "South");
        Name(5, "East"); // named, but reports no inputs or outputs
        OfferInput(0, 0, "Gate");
        OfferInput(0, 1, "Door");
        OfferInput(3, 2, "Dock");
        OfferOutput(0, 0, "Siren");
        OfferOutput(0, 1, "Lamp");
        // South's first output is number 4 and its first input number 2, so a list position taken
        // for an item number would be noticed.
        OfferOutput(3, 4, "Barrier");
    }
    CAppcCoreInout* Inout(int c) { return Slot(c)->GetState()->GetInout(); }
    void OfferInput(int c, int i, const std::string& name)
    {
        Inout(c)->GetInput(i)->GetState()->SetName(name);
        Inout(c)->GetInput(i)->GetState()->SetAvailable(TRUE);
    }
    void OfferOutput(int c, int i, const std::string& name)
    {
        Inout(c)->GetOutput(i)->GetState()->SetName(name);
        Inout(c)->GetOutput(i)->GetState()->SetAvailable(TRUE);
    }
    // A reference to the settings the dialogs write to, so a change made by a click can be read
    // here directly.
    CIoButtonSettings& Buttons() { return gui->GetButtonSettings(); }
    // Gives -1 when no button is checked and -2 when several are; it stays at -2 from the second
    // one on, so neither case can equal a button's index.
    static int CheckedNumber(const CIoButtonDlg& dialog)
    {
        int checked = -1;
        for (int i = 0; i < CIoButtonDlg::kButtonCount; ++i)
            if (dialog.NumberButton(i)->IsChecked())
                checked = checked == -1 ? i : -2;
        return checked;
    }
};

TEST_F(IoButtonDlgTest, SelectingAButtonShowsItsBinding)
{
    CIoButtonSettings& b = Buttons();
    b.SetInputButtonConnection(1, 3);
    b.SetInputButtonNumber(1, 2);
    b.SetInputButtonConnection(2, 7); // a slot without a server name
    b.SetInputButtonNumber(2, 4);
    b.SetInputButtonEnabled(3, 0);
    b.SetInputButtonNumber(3, 1);
    b.SetInputButtonNumber(4, 9); // an input North does not report

    struct Case {
        int button;
        bool enabled;
        const char* server;
        const char* item;
        bool itemListEnabled;
    };
    // Button 2 points to a slot without a name: the server shows as the plain connection number 7,
    // input 4 as IN5, and the item list is disabled. Button 4 has a named server but an unreported
    // input, so 9 shows as IN10 and the list stays usable.
    const Case cases[] = {
        {0, true, "North", "IN1 Gate", true}, {1, true, "South", "IN3 Dock", true}, {2, true, "7", "IN5", false},
        {3, false, "North", "IN2 Door", true}, {4, true, "North", "IN10", true},
    };
    CInputButtonDlg dialog(root);
    EXPECT_EQ(dialog.GetTitle(), "Input buttons");
    EXPECT_EQ(dialog.GetSelectedButton(), 0);
    for (const Case& c : cases) {
        dialog.NumberButton(c.button)->click();
        EXPECT_EQ(dialog.GetSelectedButton(), c.button);
        EXPECT_EQ(CheckedNumber(dialog), c.button) << "only the selected one is checked";
        EXPECT_EQ(dialog.EnableButton()->IsChecked() != FALSE, c.enabled) << c.button;
        EXPECT_EQ(dialog.ServerCombo()->currentText(), QString::fromLatin1(c.server)) << c.button;
        EXPECT_EQ(dialog.ItemCombo()->currentText(), QString::fromLatin1(c.item)) << c.button;
        EXPECT_EQ(dialog.ItemCombo()->isEnabled(), c.itemListEnabled) << c.button;
        EXPECT_TRUE(dialog.ServerCombo()->isEnabled()) << "a selection does not disable the server list";
    }
    // Guards the bindings the lists lack: filling the combos must not replace them with a listed
    // entry.
    EXPECT_EQ(b.GetInputServer(2), 7) << "showing changes nothing";
    EXPECT_EQ(b.GetInputNumber(4), 9);
}

TEST_F(IoButtonDlgTest, EnableFlipsTheFlagAndTheListsAndTwiceReturnsToTheStart)
{
    for (auto kind : {CIoButtonDlg::Kind::Input, CIoButtonDlg::Kind::Output}) {
        CIoButtonDlg dialog(kind, root, nullptr);
        // Button 6 was given no binding, so it starts enabled with the default one.
        dialog.NumberButton(6)->click();
        // Reads the setting anew at each call, so the checks follow the stored flag and not just
        // the look of the button.
        auto enabled = [&] {
            return kind == CIoButtonDlg::Kind::Input ? Buttons().GetInputEnabled(6) : Buttons().GetOutputEnabled(6);
        };
        ASSERT_EQ(enabled(), 1);
        dialog.EnableButton()->click();
        EXPECT_EQ(enabled(), 0);
        EXPECT_FALSE(dialog.EnableButton()->IsChecked());
        EXPECT_FALSE(dialog.ServerCombo()->isEnabled());
        EXPECT_FALSE(dialog.ItemCombo()->isEnabled());
        dialog.EnableButton()->click();
        EXPECT_EQ(enabled(), 1);
        EXPECT_TRUE(dialog.ServerCombo()->isEnabled());
        EXPECT_TRUE(dialog.ItemCombo()->isEnabled());
    }
}

TEST_F(IoButtonDlgTest, ServerChangeRebindsAtOnceToTheFirstListedItem)
{
    struct Case {
        CIoButtonDlg::Kind kind;
        const char* server;
        int connection, number;
        const char* item;
    };
    // South gives its first reported item, input 2 or output 4. East reports nothing, so the
    // binding falls back to number 0, shown without a name.
    const Case cases[] = {
        {CIoButtonDlg::Kind::Input, "South", 3, 2, "IN3 Dock"},
        {CIoButtonDlg::Kind::Input, "East", 5, 0, "IN1"},
        {CIoButtonDlg::Kind::Output, "South", 3, 4, "OUT5 Barrier"},
        {CIoButtonDlg::Kind::Output, "East", 5, 0, "OUT1"},
    };
    for (const Case& c : cases) {
        CIoButtonDlg dialog(c.kind, root, nullptr);
        dialog.NumberButton(9)->click();
        // Looked up by text, because the position in the list is not the connection number.
        dialog.ServerCombo()->setCurrentIndex(dialog.ServerCombo()->findText(QString::fromLatin1(c.server)));
        dialog.OnServerChanged();
        const bool input = c.kind == CIoButtonDlg::Kind::Input;
        EXPECT_EQ(input ? Buttons().GetInputServer(9) : Buttons().GetOutputButtonConnection(9), c.connection)
            << c.server;
        EXPECT_EQ(input ? Buttons().GetInputNumber(9) : Buttons().GetOutputButtonNumber(9), c.number) << c.server;
        EXPECT_EQ(dialog.ItemCombo()->currentText(), QString::fromLatin1(c.item)) << c.server;
        // Button 8 was never bound, so it must still have connection 0 after its neighbour has
        // changed.
        EXPECT_EQ(input ? Buttons().GetInputServer(8) : Buttons().GetOutputButtonConnection(8), 0)
            << "other buttons keep theirs";
    }

    // The item list: the chosen item's number.
    CInputButtonDlg dialog(root);
    dialog.NumberButton(9)->click(); // now South, IN3
    // The change to North already binds its first input, number 0, so the 1 checked at the end can
    // come only from the item list.
    dialog.ServerCombo()->setCurrentIndex(dialog.ServerCombo()->findText(QStringLiteral("North")));
    dialog.OnServerChanged();
    // The second entry of North's list is IN2 Door, which is stored as input number 1.
    dialog.ItemCombo()->setCurrentIndex(1);
    dialog.OnItemChanged();
    EXPECT_EQ(Buttons().GetInputServer(9), 0);
    EXPECT_EQ(Buttons().GetInputNumber(9), 1);
}

TEST_F(IoButtonDlgTest, AnAbsentOutputIsShownByItsNumberAndTheOutputsServerListNeedsNames)
{
    Buttons().SetOutputButtonNumber(2, 5); // North does not report output 5
    {
        COutputButtonDlg dialog(root);
        EXPECT_EQ(dialog.GetTitle(), "Output buttons");
        dialog.NumberButton(2)->click();
        EXPECT_EQ(dialog.ItemCombo()->currentText(), QStringLiteral("OUT6"));
        // The unlisted output is appended as an entry of its own, so the combo can show it without
        // altering the binding.
        EXPECT_EQ(dialog.ItemCombo()->count(), 3) << "Siren, Lamp and the appended item";
        EXPECT_EQ(Buttons().GetOutputButtonNumber(2), 5);
        EXPECT_TRUE(dialog.ServerCombo()->isEnabled());
    }
    // Clears the three slots that were named in SetUp, after which no server is left to list.
    for (int c : {0, 3, 5})
        Slot(c)->GetStatus()->SetServer(CAddress1(), 0);
    COutputButtonDlg outputs(root);
    EXPECT_FALSE(outputs.ServerCombo()->isEnabled()) << "no server has a name";
    // Button 0 is selected at the start and bound to connection 0, which is shown by its number
    // once the name is gone.
    EXPECT_EQ(outputs.ServerCombo()->currentText(), QStringLiteral("0"));
    CInputButtonDlg inputs(root);
    EXPECT_TRUE(inputs.ServerCombo()->isEnabled()) << "the input dialog leaves it as it is";
}

} // namespace
