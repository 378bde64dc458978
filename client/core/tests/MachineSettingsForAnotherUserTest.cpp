// An administrator keeps the address book and the client's settings in the
// machine hive (storage mode 0); an ordinary user, a real other uid, reads
// them there, passwords kept as digests and hashes included.

#include "client/core/AddressBook1.h"
#include "client/core/EventReceiverSettings.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "framework/Uuid.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/sys/Privileges.h"
#include "platform/sys/testing/OtherUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string ReaderPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "client_core_settings_reader").string();
}

class MachineSettingsForAnotherUserTest : public SettingsTest {
protected:
    void TearDown() override
    {
        SetUserAnAdminOverride(-1);
        SettingsTest::TearDown();
    }
};

TEST_F(MachineSettingsForAnotherUserTest, AnOrdinaryUserReadsTheMachinesBookAndSettings)
{
    const std::string reason = zem::testing::OtherUserSkipReason(ReaderPath());
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The administrator's side, in storage mode 0.
    SetUserAnAdminOverride(1);
    CRegStorage(HKEY_CURRENT_USER, kClientSettingsKey, std::string()).WriteDword("settings_key", 0);
    SelectSettingsRoot(1);
    CAddressBook1 book;
    for (const char* name : {"Depot", "Gate"}) {
        CAddress1 server;
        UuidNew(&server.m_id);
        server.m_name = name;
        server.m_login = std::string("op-") + name;
        server.m_password = "Srv-Pw-31";
        server.m_host = "10.0.0.1";
        book.Add(server);
    }
    ASSERT_TRUE(book.Save());
    CEventReceiverSettings receiver;
    receiver.SetEnabled(TRUE);
    receiver.SetPort(8123);
    receiver.SetPassword("Evt-Pw-32");
    ASSERT_TRUE(receiver.Save("appc\\core\\network\\network_events"));
    RegCloseAllHives();

    // The user's side: his own hive in a folder of his, the machine's where
    // the administrator left it.
    ASSERT_EQ(chmod(m_registry.Path().c_str(), 0755), 0);
    const std::string home = m_program.Path() + "/home";
    std::filesystem::create_directories(home);
    ASSERT_EQ(chmod(m_program.Path().c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    unsetenv("ZEM_REGISTRY_DIR");
    setenv("ZEM_MACHINE_REGISTRY_DIR", m_registry.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    std::string out;
    const int code = zem::testing::RunAsOtherUser({ReaderPath(), "0", "Srv-Pw-31", "Evt-Pw-32"}, &out);
    unsetenv("ZEM_MACHINE_REGISTRY_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("ZEM_REGISTRY_DIR", m_registry.Path().c_str(), 1);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, "servers 2\nDepot|op-Depot|1\nGate|op-Gate|1\nreceiver 1|8123|1\n");
    // His choice of storage mode went to his own hive.
    EXPECT_TRUE(std::filesystem::exists(home + "/zemora/registry/current_user.db"));
}

} // namespace
