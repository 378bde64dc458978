// The settings password: its stored form, the prompt's loop with scripted
// answers, the rewrite of an old plain value and the new-password dialog.

#include "client/core/SystemSettings.h"
#include "client/ui/dialogs/connection/PasswordDlg.h"
#include "client/ui/common/SettingsPassword.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "controls/CustomButton.h"

#include <gtest/gtest.h>

namespace {

class PasswordDlgTest : public DialogTest {};

// Builds an action for the script to run once the prompt is open. The text is captured by value
// because the action outlives this call. Other kinds of window are left untouched, so a message
// box needs its own AcceptBox.
ModalScript::Action Enter(const std::string& text)
{
    return [text](QWidget* w) {
        if (auto* dlg = dynamic_cast<CPassword1Dlg*>(w)) {
            dlg->GetEdit()->setText(QString::fromStdString(text));
            dlg->GetOkButton()->click();
        }
    };
}

TEST(SettingsPassword, RecordIsASaltedHashOfThirtyOneCharacters)
{
    // Two records of the same password, so that the checks below can show that they differ and yet
    // both accept it.
    const std::string a = MakeSettingsPasswordRecord("Gate-7");
    const std::string b = MakeSettingsPasswordRecord("Gate-7");
    EXPECT_EQ(a.size(), kSettingsPasswordRecordChars);
    EXPECT_TRUE(IsSettingsPasswordHash(a));
    EXPECT_NE(a, b) << "each record has its own salt";
    EXPECT_EQ(a.find("Gate"), std::string::npos);
    EXPECT_EQ(MakeSettingsPasswordRecord(""), "") << "no password, no record";

    // Covers the three stored forms: a hash, an old plain value compared as it stands, and an
    // empty record, which matches an empty entry and nothing else. Typing the stored record itself
    // must fail, or reading the settings would be enough to get in.
    struct Case {
        const char* what;
        std::string record;
        std::string entry;
        bool match;
    } cases[] = {
        {"hash, right entry", a, "Gate-7", true},
        {"hash of another salt, right entry", b, "Gate-7", true},
        {"hash, other letter case", a, "gate-7", false},
        {"hash, prefix", a, "Gate-", false},
        {"hash, longer", a, "Gate-77", false},
        {"hash, empty entry", a, "", false},
        {"the record itself is no password", a, a, false},
        {"old plain value", "plain", "plain", true},
        {"old plain value, other case", "plain", "Plain", false},
        {"old plain value, prefix", "plain", "plai", false},
        {"empty record, empty entry", "", "", true},
        {"empty record, an entry", "", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSettingsPassword(c.record, c.entry), c.match) << c.what;

    // A plain value of the longest typed length never reads as a hash.
    EXPECT_FALSE(IsSettingsPasswordHash("$" + std::string(28, 'a')));
    // This one is 1 + 29 + 1 = 31 characters, as long as a real record, so the right length and a
    // leading dollar sign must not be enough to pass as a hash.
    EXPECT_FALSE(IsSettingsPasswordHash("$" + std::string(29, 'a') + "!"));
}

TEST_F(PasswordDlgTest, PromptLoopsUntilTheRightEntryOrCancel)
{
    const std::string record = MakeSettingsPasswordRecord("Gate-7");
    // The script notes each window as a kind and its text: "box:" for a message box, "dlg:" for a
    // dialog with its title.
    const std::string wrong = "box:Incorrect password !";
    const std::string prompt = "dlg:Enter password :";
    struct Case {
        const char* what;
        // One action per window, in the order they open. Two wrong entries and a cancel take five:
        // entry, box, entry, box, reject.
        std::vector<ModalScript::Action> script;
        // What AskPassword returns: 1 when the entry is right, 0 when the prompt is cancelled.
        int result;
        std::vector<std::string> seen;
    } cases[] = {
        {"right at once", {Enter("Gate-7")}, 1, {prompt}},
        {"cancelled", {Reject()}, 0, {prompt}},
        {"wrong case, then right",
         {Enter("gate-7"), AcceptBox(), Enter("Gate-7")},
         1,
         {prompt, wrong, prompt}},
        {"wrong twice, then cancelled",
         {Enter("x"), AcceptBox(), Enter("y"), AcceptBox(), Reject()},
         0,
         {prompt, wrong, prompt, wrong, prompt}},
    };
    for (const Case& c : cases) {
        // A fresh script per case, so the windows of one case don't show up in the next one's
        // list.
        ModalScript script;
        for (const auto& a : c.script)
            script.Then(a);
        EXPECT_EQ(AskPassword(nullptr, record), c.result) << c.what;
        EXPECT_EQ(script.seen, c.seen) << c.what;
        EXPECT_EQ(script.unexpected, 0) << c.what;
    }
}

TEST_F(PasswordDlgTest, EmptyEntryDoesNothingAndEmptyExpectationAsksNothing)
{
    {
        ModalScript script;
        EXPECT_EQ(AskPassword(nullptr, ""), 1);
        // Runs the event loop for a moment, so that a prompt opened with a delay would be noticed
        // too.
        QTest::qWait(20);
        EXPECT_TRUE(script.seen.empty());
    }
    CPassword1Dlg dlg;
    EXPECT_EQ(dlg.GetTitle(), "Enter password :");
    EXPECT_EQ(dlg.GetEdit()->echoMode(), QLineEdit::Password);
    dlg.show();
    dlg.GetOkButton()->click();
    EXPECT_TRUE(dlg.isVisible()) << "an empty entry neither closes nor counts";
    QTest::keyClicks(dlg.GetEdit(), QString(30, QLatin1Char('k')));
    EXPECT_EQ(dlg.GetEdit()->text().size(), 29) << "the 30th character is refused";
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetEntered(), std::string(29, 'k'));
}

TEST_F(PasswordDlgTest, OldPlainSettingsPasswordIsRewrittenAsAHash)
{
    CSystemSettings settings;
    // Puts a plain value straight into the settings, without MakeSettingsPasswordRecord, to stand
    // for an old password.
    settings.SetArchFiles("legacy");
    {
        ModalScript script;
        script.Then(Enter("legacy"));
        // Takes the settings and not just the record, because a correct plain entry is replaced
        // there by its hash.
        EXPECT_EQ(AskSettingsPassword(nullptr, settings), 1);
    }
    const std::string stored = settings.GetArchFiles();
    EXPECT_TRUE(IsSettingsPasswordHash(stored)) << "the plain value is gone after its first use";
    EXPECT_TRUE(CheckSettingsPassword(stored, "legacy"));

    // The hash survives the 31-character record of the settings.
    const std::string key = "appc\\core\\module";
    // Saved and loaded into a second object, so the comparison covers what was stored and not what
    // is still in memory. A record cut by one character would fail it.
    settings.Save(key);
    CSystemSettings loaded;
    loaded.Load(key);
    EXPECT_EQ(loaded.GetArchFiles(), stored);
    {
        ModalScript script;
        script.Then(Enter("legacy"));
        EXPECT_EQ(AskSettingsPassword(nullptr, loaded), 1);
        // Hashing again would draw a new salt and give a different record, so equality shows that
        // nothing was rewritten.
        EXPECT_EQ(loaded.GetArchFiles(), stored) << "a hash is left as it is";
    }
    {
        ModalScript script;
        // Queued in case a prompt does open: it would be closed and listed in seen, and the test
        // would fail instead of waiting.
        script.Then(Reject());
        CSystemSettings none;
        EXPECT_EQ(AskSettingsPassword(nullptr, none), 1) << "no password set";
        EXPECT_TRUE(script.seen.empty());
    }
}

TEST_F(PasswordDlgTest, NewPasswordMustMatchAndNotBeEmpty)
{
    CPassword2Dlg dlg;
    EXPECT_EQ(dlg.GetTitle(), "Choose your password :");
    EXPECT_TRUE(dlg.GetEdit1()->text().isEmpty()) << "the stored password is never shown";
    EXPECT_TRUE(dlg.GetEdit2()->text().isEmpty());
    EXPECT_EQ(dlg.GetEdit1()->maxLength(), 29);
    EXPECT_EQ(dlg.GetEdit2()->maxLength(), 29);
    dlg.show();
    // All steps use the same open dialog, so the accepted pair has to come last. The first pair
    // differs in letter case alone, which already counts as a mismatch.
    struct Step {
        const char* first;
        const char* second;
        const char* box; // null: closes with IDOK
    } steps[] = {
        {"North", "north", "box:Passwords don't match !"},
        {"", "", "box:Password must not be empty !"},
        {"North-9", "North-9", nullptr},
    };
    for (const Step& s : steps) {
        dlg.GetEdit1()->setText(QString::fromLatin1(s.first));
        dlg.GetEdit2()->setText(QString::fromLatin1(s.second));
        ModalScript script;
        if (s.box)
            script.Then(AcceptBox());
        dlg.GetOkButton()->click();
        if (s.box) {
            EXPECT_EQ(script.seen, std::vector<std::string>{s.box});
            EXPECT_TRUE(dlg.isVisible());
            // A refused pair must not leak out through the getter; the password stays empty until
            // a pair is accepted.
            EXPECT_EQ(dlg.GetPassword(), "");
        }
    }
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.GetPassword(), "North-9");
}

} // namespace
