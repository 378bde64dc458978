// The passwords kept for servers that log in with the credential login: the
// book holds only digests, so a server that asks for the password itself
// logs in after a restart only through the user's owner-only store, which
// holds no password in the clear and follows the book's edits.

#include "client/core/AddressBook1.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/ServerLoginKeys.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/core/tests/StateWatch.h"
#include "framework/Md5.h"
#include "framework/SettingsRoot.h"
#include "framework/Uuid.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/reg/Registry.h"
#include "platform/sys/testing/FileSearch.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

// Each test saves typed passwords through a CAddressBook1, then looks them up again with records
// that carry only a digest, which is the form a reloaded book gives. ServerLoginPassword must turn
// such a record back into the clear password, or hand back the digest when the store has no match.
// The first test goes through a real connection to a simulated server; the others call the lookup
// directly after editing the book or overwriting the store file. Reloaded stands for a restart
// between saving and reading.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class ServerLoginKeysTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        CAddressBook1::SetDefaultEntrySource(nullptr);
        SelectSettingsRoot(1);
    }

    // A fresh book read from the hive, as the next session sees it.
    static CAddressBook1 Reloaded()
    {
        // Closing the hives first makes Load read what was saved, not what is still open in
        // memory.
        RegCloseAllHives();
        CAddressBook1 book;
        book.Load();
        return book;
    }
};

TEST_F(ServerLoginKeysTest, PlainLoginServerLogsInAfterARestartWithThePasswordTypedEarlier)
{
    const std::string password = "Plain-Login-Pw-4711";
    zem::sim::ServerConfig cfg;
    cfg.login = zem::sim::LoginMode::Plain;
    cfg.users[kSimOperator] = password;
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    {
        CAddressBook1 book;
        CAddress1 record = SimServerRecord(server);
        UuidNew(&record.m_id);
        // Replaces the password SimServerRecord filled in, which this server's only account would
        // refuse.
        record.m_password = password; // as the dialogs hand a typed password
        book.Add(record);
        ASSERT_TRUE(book.Save());
    }
    CAddressBook1 book = Reloaded();
    ASSERT_EQ(book.GetCount(), 1);
    ASSERT_EQ(book.GetAt(0).m_password, MakePasswordDigestRecord(password)) << "the book keeps the digest only";

    CAppcCoreConnection slot{2, nullptr, nullptr};
    StateWatch watch(*slot.GetStatus());
    // The record holds just the digest here, so a plain login can succeed only if the connection
    // fetches the clear password from the store.
    slot.Connect(book.GetAt(0), 0);
    EXPECT_TRUE(watch.WaitForState(CConnectionStatus::kStateConnected)) << "error " << slot.GetStatus()->GetError();
    slot.Disconnect();
    server.Stop();

    const std::string path = ServerLoginKeysPath();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(path + ".key"), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(folder.rfind(RegCurrentUserFolder(), 0), 0u) << "beside the user's hive";
    EXPECT_EQ(zem::testing::FilesHoldingText(m_registry.Path(), password), std::vector<std::string>{});
}

TEST_F(ServerLoginKeysTest, KeptPasswordsFollowTheBookAndAStaleOneIsNeverSent)
{
    CAddressBook1 book;
    for (const char* pw : {"Pw-Cleared-1", "Pw-Deleted-2", "Pw-Kept-3"}) {
        CAddress1 record;
        UuidNew(&record.m_id);
        record.m_name = std::string("Server ") + pw[3];
        record.m_password = pw;
        book.Add(record);
    }
    ASSERT_TRUE(book.Save());
    CAddress1 cleared = book.GetAt(0), deleted = book.GetAt(1), kept = book.GetAt(2);
    // The copies take the digest form that lookups after a restart are made with.
    for (CAddress1* r : {&cleared, &deleted, &kept})
        r->m_password = MakePasswordDigestRecord(r->m_password);
    EXPECT_EQ(ServerLoginPassword(kept), "Pw-Kept-3");

    CAddressBook1 edited = Reloaded();
    ASSERT_EQ(edited.GetCount(), 3);
    CAddress1 first = edited.GetAt(0);
    first.m_password.clear();
    edited.SetAt(first, 0);
    // Removing index 1 moves the kept entry from 2 to 1. Its password is a digest in this reloaded
    // book, so the save has to leave its stored clear password alone.
    edited.RemoveAt(1);
    ASSERT_TRUE(edited.Save());
    Reloaded();

    struct Case {
        const char* what;
        CAddress1 record;
        std::string sent;
    };
    // Same id as the kept entry but another digest, so an id match alone must not release the
    // stored password.
    CAddress1 changed = kept;
    changed.m_password = MakePasswordDigestRecord("Pw-Changed-Elsewhere");
    for (const Case& c : {Case{"password cleared", cleared, cleared.m_password},
                          Case{"entry deleted", deleted, deleted.m_password},
                          Case{"still in the book", kept, "Pw-Kept-3"},
                          Case{"digest changed elsewhere", changed, changed.m_password}})
        EXPECT_EQ(ServerLoginPassword(c.record), c.sent) << c.what;
    for (const char* pw : {"Pw-Cleared-1", "Pw-Deleted-2", "Pw-Kept-3"})
        EXPECT_EQ(zem::testing::FilesHoldingText(m_registry.Path(), pw), std::vector<std::string>{}) << pw;
}

TEST_F(ServerLoginKeysTest, DamagedStoreIsKeptAsideAndStartedAfresh)
{
    CAddress1 record;
    UuidNew(&record.m_id);
    record.m_password = "Pw-After-Damage";
    CAddressBook1 book;
    book.Add(record);
    ASSERT_TRUE(book.Save());
    {
        // The inner scope closes the stream, so the bad line is on disk before the lookup reads
        // the file.
        std::ofstream out(ServerLoginKeysPath(), std::ios::trunc);
        out << "not a line of the store\n";
    }
    CAddress1 digest = record;
    digest.m_password = MakePasswordDigestRecord(record.m_password);
    // No save comes between the damage and the folder scan, so this lookup has to set the file
    // aside itself.
    EXPECT_EQ(ServerLoginPassword(digest), digest.m_password) << "nothing usable, no garbage sent";
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ServerLoginKeysPath()).parent_path()))
        aside = aside || e.path().filename().string().rfind("servers.damaged-", 0) == 0;
    EXPECT_TRUE(aside) << "the damaged file is kept";
    // This book was never reloaded and still has the typed password, so saving it again can refill
    // the store.
    ASSERT_TRUE(book.Save());
    EXPECT_EQ(ServerLoginPassword(digest), "Pw-After-Damage");
}

} // namespace
