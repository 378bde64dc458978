// The pppd phone book and the RAS entry points over the current service.
#include "platform/dialup/FakeDialup.h"
#include "platform/dialup/Ras.h"
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(PppdPhoneBook, EntriesAreThePeerFilesSortedAndUnknownOnesAreRefused)
{
    const std::filesystem::path peers =
        std::filesystem::temp_directory_path() / ("zem-peers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(peers / "sub");
    std::ofstream(peers / "office") << "/dev/ttyUSB0 115200\n";
    std::ofstream(peers / "branch") << "/dev/ttyUSB1 115200\n";
    setenv("ZEM_PPP_PEERS_DIR", peers.c_str(), 1);
    std::vector<std::string> entries;
    EXPECT_EQ(RasEnumEntriesA(entries, 256), 0u);
    EXPECT_EQ(entries, (std::vector<std::string>{"branch", "office"})) << "folders are no entries";
    EXPECT_EQ(RasEnumEntriesA(entries, 1), 0u);
    EXPECT_EQ(entries.size(), 1u);

    for (const char* bad : {"missing", "../office", "sub", ""}) {
        HRASCONN connection = nullptr;
        RASDIALPARAMSA params;
        params.entryName = bad;
        EXPECT_EQ(RasDialA(params, [](ULONG_PTR, DWORD, HRASCONN, UINT, RASCONNSTATE, DWORD, DWORD) -> DWORD {
            return 1;
        }, 0, &connection), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) << bad;
        EXPECT_EQ(connection, nullptr);
    }
    RASCREDENTIALSA saved{"x", "y", "z"};
    EXPECT_EQ(RasGetCredentialsA("office", &saved), 0u);
    EXPECT_EQ(saved.password, "") << "pppd keeps its secrets";
    RASCONNSTATUSA status;
    EXPECT_EQ(RasGetConnectStatusA(reinterpret_cast<HRASCONN>(99), &status), ERROR_INVALID_HANDLE);
    unsetenv("ZEM_PPP_PEERS_DIR");
    std::filesystem::remove_all(peers);
}

TEST(RasErrors, TextsOfTheNumbersShown)
{
    std::string text;
    EXPECT_EQ(RasGetErrorStringA(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, text), 0u);
    EXPECT_EQ(text, "The system could not find the phone book entry for this connection.");
    EXPECT_EQ(RasGetErrorStringA(12345, text), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(text, "");
}

TEST(RasService, TheScopedFakeTakesEveryCall)
{
    CFakeDialup fake;
    fake.AddEntry("isdn", {});
    CScopedDialupService scope(&fake);
    std::vector<std::string> entries;
    RasEnumEntriesA(entries, 256);
    EXPECT_EQ(entries, std::vector<std::string>{"isdn"});
}

} // namespace
