// The input reaction settings dialog on the client tree: which cameras the
// two edits give and which they refuse, the write into the input left when
// the server or the input changes, Apply to all, and the alarm layout taken
// at the click of "Show layout".

#include "client/ui/dialogs/alarm/InputDlg.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "client/ui/testing/PhotoUiFixture.h"
#include "client/core/AppcCoreInout.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Runs the dialog against the reaction settings held in the client tree and compares what the
// edits show with what is stored. Opening or switching reads an input's settings into the
// controls; switching away, applying and OK write them back, and a refused camera stops the write
// and the switch. Inputs and cameras share one numbering, connection * 32 + index from 0, while
// the edits count from 1. The tests set a combo's index and then call the change handler
// themselves, in place of a user's choice.
class InputDlgTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        // Runs ahead of Name and Offer, which reach into the slots of the client tree.
        CamDlgFixture::SetUp();
        Build();
        Name(0, "North");
        Name(3, "South");
        Offer(0, 0, "Gate");
        Offer(0, 1, "Door");
        // South's only input is number 2, so its place in the combo, 0, differs from its number
        // and a mix-up of the two would show.
        Offer(3, 2, "Dock");
    }
    CAppcCoreInput* Input(int c, int i) { return Slot(c)->GetState()->GetInout()->GetInput(i); }
    CInputSettings* Reaction(int c, int i) { return Input(c, i)->GetSettings(); }
    // Availability is what gets an input listed; the name only completes its text.
    void Offer(int c, int i, const std::string& name)
    {
        Input(c, i)->GetState()->SetName(name);
        Input(c, i)->GetState()->SetAvailable(TRUE);
    }
    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
};

TEST_F(InputDlgTest, OpensOnTheFirstServersFirstInputWithItsValues)
{
    // 3 * 32 + 4 is connection 3, camera 4, which the edits show as 4 and 5.
    Reaction(0, 0)->SetCamera(3 * 32 + 4);
    Reaction(0, 0)->SetSoundPath("/media/bell.wav");
    Reaction(0, 0)->SetNotify(FALSE);
    Reaction(0, 0)->SetLayoutShowConfirm(TRUE);
    CInputDlg dialog(nullptr, m_holder.get());
    EXPECT_EQ(dialog.GetTitle(), "Alarm inputs");
    EXPECT_EQ(Items(dialog.ServerCombo()), (QStringList{"North", "South"}));
    EXPECT_EQ(Items(dialog.InputCombo()), (QStringList{"IN1 Gate", "IN2 Door"}));
    EXPECT_EQ(dialog.GetCurrentInput(), 0);
    EXPECT_EQ(dialog.ServerEdit()->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.CameraEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.PathEdit()->text(), QStringLiteral("/media/bell.wav"));
    // Sound, show, layout and sound once were not set above, so these four checks pin their
    // defaults.
    EXPECT_TRUE(dialog.SoundButton()->IsChecked());
    EXPECT_FALSE(dialog.NotifyButton()->IsChecked());
    EXPECT_TRUE(dialog.ShowButton()->IsChecked());
    EXPECT_FALSE(dialog.LayoutButton()->IsChecked());
    EXPECT_FALSE(dialog.SoundOnceBox()->isChecked());
    EXPECT_TRUE(dialog.LayoutConfirmBox()->isChecked());
}

TEST_F(InputDlgTest, CamerasInRangeAreWrittenAndOthersRefusedWithNothingWritten)
{
    struct Case {
        const char* server;
        const char* camera;
        int expected; // -1: refused
    };
    // The upper corner is 63 * 32 + 31 = 2047, and " 3 " shows that blanks around a number are
    // accepted. Both edits need their own range check: "1" and "33" would otherwise give 32, which
    // is server 2, camera 1, and "2" and "0" would give 31, server 1, camera 32.
    const Case cases[] = {
        {"1", "1", 0},   {"2", "1", 32},  {"64", "32", 2047}, {" 3 ", "4", 67},
        {"2", "0", -1},  {"1", "0", -1},  {"", "", -1},       {"0", "5", -1},
        {"65", "1", -1}, {"1", "33", -1}, {"x", "3", -1},     {"-1", "3", -1},
    };
    CInputDlg dialog(nullptr, m_holder.get());
    for (const Case& c : cases) {
        // Reset for each case; 77 is none of the expected results, so neither a missing write nor
        // a forbidden one can go unnoticed.
        Reaction(0, 0)->SetCamera(77);
        Reaction(0, 0)->SetSoundOnce(FALSE);
        dialog.ServerEdit()->setText(QString::fromLatin1(c.server));
        dialog.CameraEdit()->setText(QString::fromLatin1(c.camera));
        // Changes a second, valid setting along with the camera, to show that a refusal holds back
        // the whole write.
        dialog.SoundOnceBox()->setChecked(true);
        QString message;
        CModalScript script;
        // Only refused cases expect a box; one that opened for an accepted camera would land in
        // the script's unexpected list.
        if (c.expected < 0)
            script.Then<CMessageBox>([&](CMessageBox* box) {
                message = box->TextLabel()->text();
                box->accept();
            });
        EXPECT_EQ(dialog.OnApply(), c.expected >= 0) << c.server << "/" << c.camera;
        EXPECT_TRUE(script.Done()) << c.server << "/" << c.camera;
        EXPECT_TRUE(script.unexpected.empty()) << c.server << "/" << c.camera;
        if (c.expected >= 0) {
            EXPECT_EQ(Reaction(0, 0)->GetCamera(), c.expected) << c.server << "/" << c.camera;
            EXPECT_TRUE(Reaction(0, 0)->GetSoundOnce());
        } else {
            EXPECT_EQ(message, QStringLiteral("Enter a server from 1 to 64 and a camera from 1 to 32."));
            EXPECT_EQ(Reaction(0, 0)->GetCamera(), 77) << c.server << "/" << c.camera;
            EXPECT_FALSE(Reaction(0, 0)->GetSoundOnce()) << "nothing at all was written";
        }
    }
}

TEST_F(InputDlgTest, SwitchingInputOrServerWritesTheShownValuesIntoTheInputLeft)
{
    CInputDlg dialog(nullptr, m_holder.get());
    dialog.PathEdit()->setText(QStringLiteral("/media/gate.wav"));
    dialog.SoundButton()->click(); // toggled off
    dialog.InputCombo()->setCurrentIndex(1);
    dialog.OnInputChanged();
    EXPECT_EQ(dialog.GetCurrentInput(), 1);
    // The values must reach the input being left, although the combo already points to the new one
    // when the handler runs.
    EXPECT_EQ(Reaction(0, 0)->GetSoundPath(), "/media/gate.wav");
    EXPECT_FALSE(Reaction(0, 0)->GetSound());
    EXPECT_EQ(dialog.PathEdit()->text(), QString::fromLatin1(CInputSettings::kDefaultSoundPath)) << "input 2's own";
    EXPECT_TRUE(dialog.SoundButton()->IsChecked());

    dialog.ServerEdit()->setText(QStringLiteral("2"));
    dialog.CameraEdit()->setText(QStringLiteral("7"));
    dialog.ServerCombo()->setCurrentIndex(1);
    dialog.OnServerChanged();
    // Server 2, camera 7 is 1 * 32 + 6 = 38, stored in the input that was shown before the switch.
    EXPECT_EQ(Reaction(0, 1)->GetCamera(), 38);
    // The current input is a flat number too: connection 3, input 2 gives 98, South's first listed
    // input.
    EXPECT_EQ(dialog.GetCurrentInput(), 3 * 32 + 2);
    EXPECT_EQ(Items(dialog.InputCombo()), (QStringList{"IN3 Dock"}));

    // A refused camera: the combo goes back to the input shown, which stays current.
    dialog.CameraEdit()->setText(QStringLiteral("0"));
    {
        CModalScript script;
        script.Then<CMessageBox>([](CMessageBox* box) { box->accept(); });
        dialog.ServerCombo()->setCurrentIndex(0);
        dialog.OnServerChanged();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(dialog.GetCurrentInput(), 3 * 32 + 2);
    // The item data holds the connection number, 3, while the item's index in the combo is 1.
    EXPECT_EQ(dialog.ServerCombo()->currentData().toInt(), 3);
    EXPECT_EQ(dialog.CameraEdit()->text(), QStringLiteral("0")) << "what was typed stays to be mended";

    // Cancel keeps what the switches wrote.
    dialog.CancelButton()->click();
    // The camera edit still holds the refused 0, yet Cancel closes the dialog, as it writes
    // nothing.
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(Reaction(0, 0)->GetSoundPath(), "/media/gate.wav");
}

TEST_F(InputDlgTest, ApplyToAllGivesEveryInputOfEveryConnectionTheSameValues)
{
    CInputDlg dialog(nullptr, m_holder.get());
    dialog.ServerEdit()->setText(QStringLiteral("3"));
    dialog.CameraEdit()->setText(QStringLiteral("4"));
    dialog.ShowButton()->click(); // off
    dialog.LayoutConfirmBox()->setChecked(true);
    ASSERT_TRUE(dialog.OnApplyToAll());
    // Samples of the flat range, split again by / 32 and % 32: 1000 is connection 31, input 8.
    // Most belong to connections without a name and inputs not offered, so the write must not be
    // limited to what the combos list.
    for (int number : {0, 1, 31, 32 * 3 + 2, 1000, 2047}) {
        CInputSettings* s = Reaction(number / 32, number % 32);
        EXPECT_EQ(s->GetCamera(), 67) << number;
        EXPECT_FALSE(s->GetShow()) << number;
        EXPECT_TRUE(s->GetLayoutShowConfirm()) << number;
    }
}

TEST_F(InputDlgTest, ShowLayoutStoresTheMainLayoutAtTheClick)
{
    CDisplayLayout atClick(0, 40);
    atClick.SetCell(0, 40, 0);
    // Put in place before the click, which is the moment the dialog copies the main layout.
    surface->SetLayout(surface->GetCurrentLayoutIndex(), atClick);
    CInputDlg dialog(nullptr, m_holder.get());
    std::string caption;
    {
        CModalScript script;
        script.Then<CMessageBox>([&](CMessageBox* box) {
            caption = box->GetTitle();
            EXPECT_EQ(box->TextLabel()->text(),
                      QStringLiteral("Current layout was stored as an alarm layout for this input."));
            box->accept();
        });
        dialog.LayoutButton()->click();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(caption, "ZEMORA CLIENT");
    EXPECT_EQ(Reaction(0, 0)->GetLayout(), atClick);

    // Changed afterwards: the input keeps the layout of the click, also at OK.
    CDisplayLayout later(0, 0);
    later.SetCell(0, 7, 0);
    surface->SetLayout(surface->GetCurrentLayoutIndex(), later);
    {
        // The empty script catches a box that should not open, as it would appear in the
        // unexpected list.
        CModalScript script; // unchecking stores nothing and asks nothing
        dialog.LayoutButton()->click();
        EXPECT_TRUE(script.unexpected.empty());
    }
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    // OK writes the other values but must not fetch the layout anew, or the input would end up
    // with the later one.
    EXPECT_EQ(Reaction(0, 0)->GetLayout(), atClick);
    EXPECT_FALSE(Reaction(0, 0)->GetLayoutShow());
}

TEST_F(InputDlgTest, BrowsePutsThePickedWavIntoTheEditAndTheNextWriteStoresIt)
{
    CInputDlg dialog(nullptr, m_holder.get());
    m_fakes.dialogs.openFile = std::nullopt; // cancelled
    dialog.BrowseButton()->click();
    // Shows that the file dialog was really asked, so the unchanged path is the result of the
    // cancel.
    EXPECT_EQ(m_fakes.dialogs.calls, 1);
    EXPECT_EQ(dialog.PathEdit()->text(), QString::fromLatin1(CInputSettings::kDefaultSoundPath));
    m_fakes.dialogs.openFile = "/media/sounds/horn.wav";
    dialog.BrowseButton()->click();
    EXPECT_EQ(dialog.PathEdit()->text(), QStringLiteral("/media/sounds/horn.wav"));
    EXPECT_EQ(Reaction(0, 0)->GetSoundPath(), CInputSettings::kDefaultSoundPath) << "not before a write";
    ASSERT_TRUE(dialog.OnApply());
    EXPECT_EQ(Reaction(0, 0)->GetSoundPath(), "/media/sounds/horn.wav");
}

TEST_F(InputDlgTest, WithoutServersBothCombosHoldOnlyTheirPlaceholders)
{
    // Takes away the addresses of the two named slots, which leaves the server combo with a single
    // blank entry and disables it.
    Slot(0)->GetStatus()->SetServer(CAddress1(), 0);
    Slot(3)->GetStatus()->SetServer(CAddress1(), 0);
    CInputDlg dialog(nullptr, m_holder.get());
    EXPECT_FALSE(dialog.ServerCombo()->isEnabled());
    EXPECT_EQ(Items(dialog.ServerCombo()), (QStringList{QString()}));
    // Inputs of connection 0 still reported present are listed.
    EXPECT_EQ(Items(dialog.InputCombo()), (QStringList{"IN1 Gate", "IN2 Door"}));
    EXPECT_EQ(dialog.GetCurrentInput(), 0);
    Input(0, 0)->GetState()->SetAvailable(FALSE);
    Input(0, 1)->GetState()->SetAvailable(FALSE);
    // A new dialog is built so that its lists are filled from the changed state. With no input
    // available it shows the bare number of input 0.
    CInputDlg bare(nullptr, m_holder.get());
    EXPECT_FALSE(bare.InputCombo()->isEnabled());
    EXPECT_EQ(Items(bare.InputCombo()), (QStringList{"IN1"}));
}

} // namespace
