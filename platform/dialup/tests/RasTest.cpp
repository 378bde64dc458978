// The pppd phone book and the RAS entry points over the current service.
#include "platform/dialup/FakeDialup.h"
#include "platform/dialup/Ras.h"
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The folder is built by hand: two peer files and one subfolder. Naming it after the process id
// keeps test processes running at the same time out of each other's files.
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
    // "office" was created first but must come second, so this checks the sorting and not the
    // order of creation.
    EXPECT_EQ(entries, (std::vector<std::string>{"branch", "office"})) << "folders are no entries";
    // A limit below the number of entries shortens the list and is no error. The vector still held
    // two names, so a size of 1 also shows that old content is replaced.
    EXPECT_EQ(RasEnumEntriesA(entries, 1), 0u);
    EXPECT_EQ(entries.size(), 1u);

    for (const char* bad : {"missing", "../office", "sub", ""}) {
        HRASCONN connection = nullptr;
        RASDIALPARAMSA params;
        params.entryName = bad;
        // The refusal must come from the return value, before any connection exists, so the caller
        // has nothing to hang up.
        EXPECT_EQ(RasDialA(params, [](ULONG_PTR, DWORD, HRASCONN, UINT, RASCONNSTATE, DWORD, DWORD) -> DWORD {
            return 1;
        }, 0, &connection), ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) << bad;
        EXPECT_EQ(connection, nullptr);
    }
    // Filled with junk first, so the empty password below proves that the call cleared the field.
    RASCREDENTIALSA saved{"x", "y", "z"};
    EXPECT_EQ(RasGetCredentialsA("office", &saved), 0u);
    EXPECT_EQ(saved.password, "") << "pppd keeps its secrets";
    RASCONNSTATUSA status;
    // 99 is no handle that a dial returned. The service has to look it up and answer with an error
    // number, not follow it as a pointer.
    EXPECT_EQ(RasGetConnectStatusA(reinterpret_cast<HRASCONN>(99), &status), ERROR_INVALID_HANDLE);
    unsetenv("ZEM_PPP_PEERS_DIR");
    std::filesystem::remove_all(peers);
}

// What a dial reported last, for the tests that wait for the end of pppd.
struct DialReports {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false; // guarded by lock
    DWORD error = 0;    // guarded by lock

    // RasDialFunc2 is a plain function pointer, so this is static and finds its object through the
    // callback id.
    static DWORD Callback(ULONG_PTR id, DWORD, HRASCONN, UINT, RASCONNSTATE state, DWORD error, DWORD)
    {
        auto* self = reinterpret_cast<DialReports*>(id);
        // Notified under the lock: the waiting test may destroy this object as
        // soon as it sees the end, so the broadcast must be over by then.
        std::lock_guard guard(self->lock);
        // Each report overwrites both values, so they describe the latest state; the states before
        // the end leave ended false.
        self->ended = state == RASCS_Disconnected;
        self->error = error;
        self->changed.notify_all();
        // Zero would stop the notifications, and the report of the end would not arrive.
        return 1;
    }
    bool WaitEnded()
    {
        std::unique_lock guard(lock);
        // The predicate covers a report that came before the wait began as well as a spurious
        // wake-up. False means 30 seconds passed without the end.
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return ended; });
    }
};

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stand-in pppd writes down its arguments and the options file it is
// told to read, then ends (no carrier). The password reaches it in that file
// only, quoted as pppd's option words are; without a password there is no
// such file; a password pppd cannot carry is refused before anything starts.
TEST(PppdDial, PasswordReachesPppdInAnOptionsPipeNeverOnItsCommandLine)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zem-pppd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "peers");
    std::ofstream(dir / "peers" / "office") << "/dev/ttyUSB0 115200\n";
    const std::filesystem::path fake = dir / "pppd";
    // The script prints one argument per line, which is why the checks below look for pairs such
    // as "call\noffice\n". Its loop copies the file named by the word after "file".
    std::ofstream(fake) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$@\" > '" << (dir / "args").string() << "'\n"
                        << "while [ $# -gt 0 ]; do\n"
                        << "  [ \"$1\" = file ] && cat \"$2\" > '" << (dir / "options").string() << "'\n"
                        << "  shift\n"
                        << "done\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    setenv("ZEM_PPP_PEERS_DIR", (dir / "peers").c_str(), 1);
    setenv("ZEM_PPPD", fake.c_str(), 1);

    struct Case {
        const char* name;
        std::string password;
        DWORD result;
        const char* options; // null: no options file given
    };
    // In the first case the quote and the backslash each gain a backslash, the tab becomes octal
    // \011, and double quotes hold the blanks and the # in one word. The last case passes the
    // length 5, since a plain C string would end at the zero byte.
    const Case cases[] = {
        {"blanks, quotes, a tab", "pa ss\"w\\rd\t#x", 0, "password \"pa ss\\\"w\\\\rd\\011#x\"\n"},
        {"no password", "", 0, nullptr},
        {"a zero byte", std::string("ab\0cd", 5), ERROR_INVALID_PASSWORDNAME, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left by the case before would falsify the checks on whether they exist.
        std::filesystem::remove(dir / "args");
        std::filesystem::remove(dir / "options");
        RASDIALPARAMSA params;
        params.entryName = "office";
        params.userName = "operator";
        params.password = c.password;
        DialReports reports;
        HRASCONN connection = nullptr;
        ASSERT_EQ(RasDialA(params, &DialReports::Callback, reinterpret_cast<ULONG_PTR>(&reports), &connection),
                  c.result);
        if (c.result != 0) {
            EXPECT_EQ(connection, nullptr);
            EXPECT_FALSE(std::filesystem::exists(dir / "args")) << "pppd was started";
            std::string text;
            EXPECT_EQ(RasGetErrorStringA(c.result, text), 0u) << "the caller has a text to show";
            continue;
        }
        // The script writes both files before it exits, so they are complete once the end of pppd
        // has been reported.
        ASSERT_TRUE(reports.WaitEnded());
        const std::string args = ReadAll(dir / "args");
        EXPECT_NE(args.find("call\noffice\n"), std::string::npos) << args;
        EXPECT_NE(args.find("user\noperator\n"), std::string::npos) << args;
        if (!c.options) {
            EXPECT_EQ(args.find("file\n"), std::string::npos) << args;
            EXPECT_FALSE(std::filesystem::exists(dir / "options"));
            continue;
        }
        // "pa ss" contains nothing that quoting changes, so the search would find the password in
        // its raw and its quoted form.
        EXPECT_EQ(args.find("pa ss"), std::string::npos) << "the password on the command line";
        EXPECT_NE(args.find("file\n/dev/fd/3\n"), std::string::npos) << args;
        EXPECT_EQ(ReadAll(dir / "options"), c.options);
    }
    unsetenv("ZEM_PPPD");
    unsetenv("ZEM_PPP_PEERS_DIR");
    std::filesystem::remove_all(dir);
}

TEST(RasErrors, TextsOfTheNumbersShown)
{
    std::string text;
    EXPECT_EQ(RasGetErrorStringA(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, text), 0u);
    EXPECT_EQ(text, "The system could not find the phone book entry for this connection.");
    // The text still holds the message from the call before, so the empty result shows that an
    // unknown number clears it.
    EXPECT_EQ(RasGetErrorStringA(12345, text), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(text, "");
}

// The scope is declared after the fake and therefore destroyed first, so the fake outlives its
// time as the current service.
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
