// Passwords set through the program's own dialogs (a server's in the address
// book, the event receiver's, the settings password) end up in no file: not
// in either hive, not in their journals, not in the log, not in the user's
// store of server passwords kept for the credential login. The machine hive,
// which every local user reads, may hold the book and the settings.

#include "client/core/AddressBook1.h"
#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/EventReceiverSettings.h"
#include "client/core/ServerLoginKeys.h"
#include "client/core/SystemSettings.h"
#include "client/ui/dialogs/connection/AddressDlg.h"
#include "client/ui/dialogs/connection/EventDlg.h"
#include "client/ui/dialogs/connection/PasswordDlg.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "controls/CustomButton.h"
#include "framework/Md5.h"
#include "framework/RegStorage.h"
#include "framework/SettingsPassword.h"
#include "framework/Uuid.h"
#include "platform/sys/Privileges.h"
#include "platform/sys/testing/FileSearch.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>


namespace {

class PasswordsAtRestTest : public DialogTest {
protected:
    // Every password in both encodings the registry and the log could use.
    void ExpectNowhere(const std::vector<std::string>& passwords, const CLogCapture& log, const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_FALSE(zem::testing::FilesHolding(m_registry.Path(), "zemora-registry").empty())
            << "the search reads the hives";
        for (const std::string& folder : {m_registry.Path(), m_program.Path()})
            for (const std::string& pw : passwords)
                EXPECT_EQ(zem::testing::FilesHoldingText(folder, pw), std::vector<std::string>{}) << pw;
        for (const std::string& pw : passwords)
            EXPECT_FALSE(log.Contains(pw)) << "the log holds " << pw;
    }
};

TEST_F(PasswordsAtRestTest, NoFileHoldsAPasswordSetThroughTheDialogs)
{
    SetUserAnAdminOverride(1);
    // 0: the book and the settings in the machine hive; 1: in the user's.
    for (DWORD mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        const std::string n = std::to_string(mode);
        const std::vector<std::string> passwords = {"Srv-Secret-77" + n, "Evt-Secret-78" + n, "Set-Secret-79" + n};
        CLogCapture log;
        CRegStorage(HKEY_CURRENT_USER, kClientSettingsKey, "").WriteDword("settings_key", mode);
        SelectSettingsRoot(1);
        CAppEnvironment environment;
        auto holder = std::make_unique<CAppcHolder>(&environment);
        CAppcCore* core = holder->GetAppc()->GetCore();
        CAppcCoreNetwork* network = core->GetNetwork();
        {
            CAddress1 server;
            UuidNew(&server.m_id);
            server.m_name = "Depot";
            server.m_login = "op";
            server.m_host = "10.0.0.1";
            network->GetAddressBook()->Add(server);
        }

        // A server's password, typed into the address book.
        {
            CAddressDlg dlg(network);
            dlg.show();
            dlg.GetServersPage()->SelectRow(0);
            QTest::keyClicks(dlg.GetServersPage()->GetPasswordEdit(), QString::fromStdString(passwords[0]));
            dlg.GetOkButton()->click();
            ASSERT_EQ(dlg.result(), IDOK);
        }
        // The event receiver's.
        CAppcCoreNetworkEvents* events = network->GetNetworkEvents();
        {
            CEventDlg dlg(events);
            dlg.show();
            QTest::keyClicks(dlg.GetPasswordEdit(), QString::fromStdString(passwords[1]));
            dlg.GetOkButton()->click();
            ASSERT_EQ(dlg.result(), IDOK);
        }
        // The settings password, stored as the program stores the new one.
        {
            CPassword2Dlg dlg;
            dlg.show();
            QTest::keyClicks(dlg.GetEdit1(), QString::fromStdString(passwords[2]));
            QTest::keyClicks(dlg.GetEdit2(), QString::fromStdString(passwords[2]));
            dlg.GetOkButton()->click();
            ASSERT_EQ(dlg.result(), IDOK);
            core->GetSystem()->GetSettings().SetArchFiles(MakeSettingsPasswordRecord(dlg.GetPassword()));
        }
        ASSERT_TRUE(holder->SaveDefaultSettings());

        // Everything still works from what was kept.
        EXPECT_TRUE(events->GetReceiverSettings()->PasswordMatches(passwords[1]));
        CAddressBook1 book;
        book.Load();
        ASSERT_EQ(book.GetCount(), 1);
        EXPECT_EQ(PasswordMd5Hex(book.GetAt(0).m_password), Md5HexA(passwords[0].c_str()));
        EXPECT_TRUE(CheckSettingsPassword(core->GetSystem()->GetSettings().GetArchFiles(), passwords[2]));
        // The server's password as typed, kept for servers that take only the
        // credential login: the user's alone, scrambled (the greps below
        // read this file too), and given back for the digest.
        EXPECT_EQ(ServerLoginPassword(book.GetAt(0)), passwords[0]);
        struct stat st {};
        ASSERT_EQ(stat(ServerLoginKeysPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(ServerLoginKeysPath().rfind(m_registry.Path(), 0), 0u) << "inside the searched folder";

        ExpectNowhere(passwords, log, "with the hives open");
        holder.reset();
        RegCloseAllHives();
        ExpectNowhere(passwords, log, "with the hives closed");
    }
}

} // namespace
