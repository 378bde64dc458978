// The Win32 profile functions on a table of ini files.
#include "platform/sys/PrivateProfile.h"
#include "platform/sys/SafeFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each test writes its own small ini file, or leaves it absent, and reads it back through the
// GetPrivateProfile functions, comparing both the text and the returned count. The fixture gives
// every test a fresh folder, so no file of one test can be found by another. The later tests also
// check how the reader keeps up with a file: parsed once while it stays the same, read anew after
// a change, and whole under concurrent replacement.
class PrivateProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's in place, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zem-ini-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // A second call in the same test replaces the file of the first, because the name is fixed.
    // The header test relies on this for its table.
    std::string Write(const std::string& text)
    {
        const std::string path = m_dir + "/zure.ini";
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before a reader gets the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string m_dir;
};

// A list result as one string with its zeros, up to and including the final one.
std::string ListOf(const char* buf, DWORD size)
{
    std::string out;
    // The bound leaves room to look at buf[i + 1]. A list without two zeros in a row stops the
    // loop at size - 1 characters, so the comparison fails instead of reading past the buffer. An
    // empty list, two zeros at the start, comes back as those two zeros.
    for (DWORD i = 0; i + 1 < size; ++i) {
        out.push_back(buf[i]);
        if (buf[i] == '\0' && buf[i + 1] == '\0') {
            out.push_back('\0');
            break;
        }
    }
    return out;
}

// One text for several tests, with mixed CRLF and LF line ends. Its order matters: the second
// section [zemc] must come after [ZEMC], and dup before DUP, for the rules on repeated names to be
// tested. A new key under [ZEMC] also changes the key list and its length of 141 in the list test.
const char* const kZure =
    "; zure.ini of a test station\r\n"
    "video_threads=4\r\n" // before any section: belongs to none
    "[ZEMC]\r\n"
    "video_threads = 3 \r\n"
    "  Session_Timeout_Sec=25\r\n"
    "network_video_queue_size=\r\n"
    "display.font.name.1 =  \"Lucida Console\"  \r\n"
    "quoted_single='x y'\r\n"
    "half_quoted=\"abc\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "no_equals_line\r\n"
    "a=b=c\r\n"
    "=nameless\r\n"
    "hex=0x1F\r\n"
    "negative=-5\r\n"
    "leading=  42abc\r\n"
    "word=abc\r\n"
    "; comment=1\r\n"
    "\r\n"
    "[ZURE]\n"
    "zure.instance=2\n"
    "[zemc]\n"
    "only_in_second=1\n"
    "[HARDWARE]\n";

// One lookup and its outcome. The expected text also gives the expected return value, which is its
// length without the terminator.
struct StringCase {
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
};

TEST_F(PrivateProfileTest, StringLookupsFollowTheSystemRules)
{
    const std::string path = Write(kZure);
    const StringCase cases[] = {
        {"ZEMC", "video_threads", "d", "3"},                 // trimmed; the line before [ZEMC] is not in it
        {"zemc", "SESSION_TIMEOUT_SEC", "d", "25"},          // sections and keys ignore case
        {" ZEMC ", " session_timeout_sec ", "d", "25"},      // and blanks around the asked names
        {"ZEMC", "network_video_queue_size", "d", ""},       // present but empty: empty, not the default
        {"ZEMC", "display.font.name.1", "d", "Lucida Console"}, // quotes removed
        {"ZEMC", "quoted_single", "d", "x y"},
        {"ZEMC", "half_quoted", "d", "\"abc"},               // unmatched quote stays
        {"ZEMC", "dup", "d", "first"},                       // first of duplicate keys
        {"ZEMC", "no_equals_line", "dflt", "dflt"},          // no "=": no value
        {"ZEMC", "a", "d", "b=c"},
        {"ZEMC", "only_in_second", "dflt", "dflt"},          // a later section of the same name is not searched
        {"ZEMC", "; comment", "dflt", "dflt"},
        {"ZEMC", "missing", "default  ", "default"},         // default loses trailing blanks
        {"ZEMC", "missing", nullptr, ""},
        {"ZEMC", "missing", "\"q\"", "q"},
        {"ZEMC", "", "dflt", "dflt"},
        {"NOPE", "video_threads", "dflt", "dflt"},           // missing section
        {"ZURE", "zure.instance", "d", "2"},
    };
    for (const auto& c : cases) {
        char buf[64];
        // Filled so that a zero left in the buffer cannot pass for the terminator the call has to
        // write.
        std::memset(buf, 'X', sizeof(buf));
        const DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, buf, sizeof(buf), path.c_str());
        EXPECT_STREQ(buf, c.expected) << c.section << " / " << c.key;
        // The count leaves out the terminator: "25" gives 2, and a key that is present but empty
        // gives 0.
        EXPECT_EQ(n, std::strlen(c.expected)) << c.section << " / " << c.key;
    }
}

TEST_F(PrivateProfileTest, MissingFileGivesDefaults)
{
    const std::string path = m_dir + "/absent.ini";
    char buf[32];
    // The default has nine characters with its trailing blank; the blank is cut, so 8 are stored
    // and counted.
    EXPECT_EQ(GetPrivateProfileStringA("ZEMC", "k", "fallback ", buf, sizeof(buf), path.c_str()), 8u);
    EXPECT_STREQ(buf, "fallback");
    EXPECT_EQ(GetPrivateProfileIntA("ZEMC", "video_threads", 7, path.c_str()), 7u);
    // The function returns an unsigned number, so a default of -1 arrives as the largest UINT and
    // has to be cast back to compare.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("ZEMC", "x", -1, path.c_str())), -1);
    std::memset(buf, 'X', sizeof(buf));
    // Even without a file the list call must write to the buffer: the X at the front has to become
    // a zero, so that a caller who ignores the result walks an empty list.
    EXPECT_EQ(GetPrivateProfileSectionA("ZEMC", buf, sizeof(buf), path.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof(buf), path.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(PrivateProfileTest, IntegersParseALeadingNumber)
{
    const std::string path = Write(kZure);
    // The default is used when the key is missing, has no "=" or has an empty value, as with 50
    // for network_video_queue_size. Text that is there but does not start with a number gives 0
    // instead: "abc" gives 0, not 9. Blanks before the number and text after it are passed over,
    // so "  42abc" gives 42, and 0x1F is read as hexadecimal 31.
    struct {
        const char* key;
        INT fallback;
        INT expected;
    } cases[] = {
        {"video_threads", 0, 3},   {"session_timeout_sec", 10, 25}, {"network_video_queue_size", 50, 50},
        {"hex", 0, 31},            {"negative", 0, -5},            {"leading", 0, 42},
        {"word", 9, 0},            {"missing", 9, 9},              {"no_equals_line", 9, 9},
        {"display.font.name.1", 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("ZEMC", c.key, c.fallback, path.c_str())), c.expected)
            << c.key;
}

TEST_F(PrivateProfileTest, LongValuesAreCutToTheBuffer)
{
    const std::string longValue(5000, 'v');
    // The second value is 20 letters inside quotes, longer than the small buffer even after the
    // quotes are gone.
    const std::string path = Write("[S]\nlong=" + longValue + "\nq=\"" + std::string(20, 'w') + "\"\n");
    std::vector<char> big(6000);
    EXPECT_EQ(GetPrivateProfileStringA("S", "long", "", big.data(), 6000, path.c_str()), 5000u);
    EXPECT_EQ(std::string(big.data()), longValue);
    char small[8];
    // A cut value still ends in a zero, so 8 bytes hold 7 characters and the count is 7, not the
    // full length of 5000.
    EXPECT_EQ(GetPrivateProfileStringA("S", "long", "", small, sizeof(small), path.c_str()), 7u);
    EXPECT_STREQ(small, "vvvvvvv");
    // The quotes go before the value is cut. In the other order the first of the seven characters
    // would be the opening quote.
    EXPECT_EQ(GetPrivateProfileStringA("S", "q", "", small, sizeof(small), path.c_str()), 7u);
    EXPECT_STREQ(small, "wwwwwww");
    // A size of 0 leaves no room even for the terminator and returns 0. A size of 1 also returns
    // 0, but the one byte must become the terminator, replacing the w left by the call before.
    EXPECT_EQ(GetPrivateProfileStringA("S", "long", "", small, 0, path.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("S", "long", "", small, 1, path.c_str()), 0u);
    EXPECT_EQ(small[0], '\0');
}

TEST_F(PrivateProfileTest, ListsOfNamesAndWholeSections)
{
    const std::string path = Write(kZure);
    char buf[512];
    DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof(buf), path.c_str());
    // The length is given because the literal holds zeros: the names with their zeros take 5 + 5 +
    // 5 + 9 = 24 bytes, and the final zero makes 25. A repeated section is listed again in its own
    // spelling, although lookups only reach the first.
    EXPECT_EQ(ListOf(buf, sizeof(buf)), std::string("ZEMC\0ZURE\0zemc\0HARDWARE\0\0", 25));
    // The count includes the zero after each name but not the final one that ends the list.
    EXPECT_EQ(n, 24u);

    // A null key asks for the key names of the section. Both dup and DUP are listed, while the
    // line without "=", the line without a name and the comment are left out.
    n = GetPrivateProfileStringA("ZEMC", nullptr, "d", buf, sizeof(buf), path.c_str());
    const std::string keys("video_threads\0Session_Timeout_Sec\0network_video_queue_size\0display.font.name.1\0"
                           "quoted_single\0half_quoted\0dup\0DUP\0a\0hex\0negative\0leading\0word\0",
                           141);
    EXPECT_EQ(ListOf(buf, sizeof(buf)), keys + '\0');
    EXPECT_EQ(n, keys.size());

    n = GetPrivateProfileSectionA("zure", buf, sizeof(buf), path.c_str());
    EXPECT_EQ(ListOf(buf, sizeof(buf)), std::string("zure.instance=2\0\0", 17));
    EXPECT_EQ(n, 16u);

    // Whole sections keep the quotes and lines without "=", drop comments and blanks.
    n = GetPrivateProfileSectionA("ZEMC", buf, sizeof(buf), path.c_str());
    const std::string all = ListOf(buf, sizeof(buf));
    // The blanks around "=" and at the end of the line are dropped, but the quotes stay, unlike in
    // a lookup of the single value.
    EXPECT_NE(all.find(std::string("display.font.name.1=\"Lucida Console\"\0", 37)), std::string::npos);
    // The zeros on both sides make the search match a whole entry, not a part of a longer one.
    EXPECT_NE(all.find(std::string("\0no_equals_line\0", 16)), std::string::npos);
    EXPECT_NE(all.find(std::string("\0a=b=c\0", 7)), std::string::npos);
    EXPECT_NE(all.find(std::string("\0=nameless\0", 11)), std::string::npos);
    EXPECT_EQ(all.find("comment"), std::string::npos);
    EXPECT_EQ(n, all.size() - 1);

    // An empty section gives an empty list; a section missing too.
    std::memset(buf, 'X', sizeof(buf));
    EXPECT_EQ(GetPrivateProfileSectionA("HARDWARE", buf, sizeof(buf), path.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
    // Asking for the keys of an empty section falls back to the default text, which gives 4 for
    // "none", whereas asking for the section itself gives an empty list and 0.
    EXPECT_EQ(GetPrivateProfileStringA("HARDWARE", nullptr, "none", buf, sizeof(buf), path.c_str()), 4u);
    EXPECT_STREQ(buf, "none");
}

TEST_F(PrivateProfileTest, ListsThatDoNotFitEndInTwoZeros)
{
    const std::string path = Write("[alpha]\n[beta]\n[gamma]\n");
    // A full list takes 18 bytes and returns 17, the size less one. A cut list keeps the first
    // size - 2 bytes, adds two zeros and returns size - 2. For size 12 that is ten bytes, "alpha",
    // its zero and "beta", and for size 8 it is "alpha" with its zero, so three zeros stand at the
    // end.
    struct {
        DWORD size;
        DWORD result;
        std::string content;
    } cases[] = {
        {18, 17, std::string("alpha\0beta\0gamma\0\0", 18)}, // exactly fits
        {17, 15, std::string("alpha\0beta\0gamm\0\0", 17)},
        {12, 10, std::string("alpha\0beta\0\0", 12)},
        {8, 6, std::string("alpha\0\0\0", 8)},
        {3, 1, std::string("a\0\0", 3)},
        {2, 0, std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        char buf[32];
        std::memset(buf, 'X', sizeof(buf));
        EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, c.size, path.c_str()), c.result) << c.size;
        EXPECT_EQ(std::string(buf, c.size), c.content) << c.size;
        // The byte just after the allowed size must be untouched. The buffer is larger than the
        // largest size in the table, so this index stays inside it.
        EXPECT_EQ(buf[c.size], 'X') << c.size;
    }
}

TEST_F(PrivateProfileTest, OddFilesStillParse)
{
    // The file begins with a UTF-8 byte order mark, has a line of blanks only, and ends without a
    // line end.
    const std::string path = Write("\xEF\xBB\xBF[S]\r\n[broken\r\nk=v\r\n   \t\r\n[S2]\nx=1");
    char buf[64];
    // A header without its "]" still starts a section: k is not in S.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buf, sizeof(buf), path.c_str()), 1u);
    EXPECT_STREQ(buf, "d");
    EXPECT_EQ(GetPrivateProfileStringA("broken", "k", "d", buf, sizeof(buf), path.c_str()), 1u);
    EXPECT_STREQ(buf, "v");
    EXPECT_EQ(GetPrivateProfileIntA("S2", "x", 0, path.c_str()), 1u); // last line without a line end
    // S is in the list only if the byte order mark before its bracket was skipped. The names and
    // their zeros take 2 + 7 + 3 = 12 bytes.
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof(buf), path.c_str()), 12u);
    EXPECT_EQ(ListOf(buf, sizeof(buf)), std::string("S\0broken\0S2\0\0", 13));
}

// Every form of header the system accepts names the section the readers ask
// for; each key of it is read, not replaced by its default.
TEST_F(PrivateProfileTest, SectionHeadersAreReadAsTheSystemReadsThem)
{
    struct {
        const char* header;
        const char* listed; // the name GetPrivateProfileSectionNames gives
    } cases[] = {
        {"[ZEMC]", "ZEMC"},
        {"[ ZEMC ]", "ZEMC"},
        {"[ZEMC ]", "ZEMC"},
        {"[  ZEMC]", "ZEMC"},
        {"[\tZEMC\t]", "ZEMC"},
        {"  [ZEMC]  ", "ZEMC"},
        {"[ZEMC]x]", "ZEMC"},          // the name ends at the first "]"
        {"[ZEMC] ; comment", "ZEMC"},
        {"[ZEMC", "ZEMC"},             // no "]": the name runs to the line's end
        {"[ ZEMC \t", "ZEMC"},
        {"[zemc]", "zemc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The tested header stands between two plain sections, so a header that is misread shows
        // up as a wrong value, a wrong list or a damaged neighbour. Its key is 7 here and 1 in
        // OTHER, and the default asked for is 0, so the three outcomes can be told apart.
        const std::string path =
            Write(std::string("[OTHER]\nvideo_threads=1\n") + c.header + "\r\n  video_threads\t= 7\nname=x\n[LAST]\nk=2\n");
        EXPECT_EQ(GetPrivateProfileIntA("ZEMC", "video_threads", 0, path.c_str()), 7u);
        EXPECT_EQ(GetPrivateProfileIntA(" ZEMC\t", " video_threads ", 0, path.c_str()), 7u);
        EXPECT_EQ(GetPrivateProfileIntA("OTHER", "video_threads", 0, path.c_str()), 1u)
            << "the lines of the section are not attached to the one before";
        EXPECT_EQ(GetPrivateProfileIntA("LAST", "k", 0, path.c_str()), 2u);
        char buf[128];
        const DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof(buf), path.c_str());
        // Joined piece by piece, since a zero inside a plain C string would end it. For the name
        // ZEMC this makes 6 + 5 + 5 + 1 = 17 bytes, and the call returns 16.
        const std::string expected = std::string("OTHER") + '\0' + c.listed + '\0' + "LAST" + '\0' + '\0';
        EXPECT_EQ(ListOf(buf, sizeof(buf)), expected);
        EXPECT_EQ(n, expected.size() - 1);
        // The entries are "video_threads=7" and "name=x" with a zero each, 16 + 7 = 23 bytes; the
        // blanks and the tab around the key and "=" are gone.
        EXPECT_EQ(GetPrivateProfileSectionA("ZEMC", buf, sizeof(buf), path.c_str()), 23u);
        EXPECT_EQ(ListOf(buf, sizeof(buf)), std::string("video_threads=7\0name=x\0\0", 24));
    }
    // Blanks inside a name are part of it.
    const std::string path = Write("[ Z E M C ]\nk=3\n");
    EXPECT_EQ(GetPrivateProfileIntA("Z E M C", "k", 0, path.c_str()), 3u);
    EXPECT_EQ(GetPrivateProfileIntA("ZEMC", "k", 0, path.c_str()), 0u);
}

// The client reads zure.ini for every camera of every connection slot: a
// file that does not change is parsed once, however often and whatever is
// read from it.
TEST_F(PrivateProfileTest, AnUnchangedFileIsParsedOnce)
{
    const std::string path = Write(kZure);
    // Only the difference is compared, because parses made earlier in the same process may already
    // be in the counter.
    const uint64_t before = zem::sys::GetProfileParseCount();
    char buf[512];
    // These are 800 reads by four kinds of call, with differently spelled names, and together they
    // may add one parse.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(GetPrivateProfileIntA("ZEMC", "video_threads", 0, path.c_str()), 3u);
        EXPECT_EQ(GetPrivateProfileIntA("zure", "ZURE.INSTANCE", 0, path.c_str()), 2u);
        GetPrivateProfileSectionA("ZEMC", buf, sizeof(buf), path.c_str());
        GetPrivateProfileSectionNamesA(buf, sizeof(buf), path.c_str());
    }
    EXPECT_EQ(zem::sys::GetProfileParseCount() - before, 1u);
}

// Whatever way a file changes, the next read sees the new text: rewritten in
// place with the same size at once (within one tick of the file clock),
// grown, replaced by a rename, removed and made again.
TEST_F(PrivateProfileTest, ReadsFollowEveryChangeOfTheFile)
{
    const std::string path = m_dir + "/zure.ini";
    // Opens without truncating, so the inode stays and the size too, as long as the new text is as
    // long as the old one. Both texts used with it have 11 bytes. A failed ASSERT here ends only
    // the lambda, not the test.
    auto overwriteInPlace = [&](const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        ::close(fd);
    };
    auto valueOf = [&] {
        char buf[32];
        GetPrivateProfileStringA("ZEMC", "k", "none", buf, sizeof(buf), path.c_str());
        return std::string(buf);
    };
    std::ofstream(path, std::ios::binary) << "[ZEMC]\nk=1\n";
    ASSERT_EQ(valueOf(), "1");
    // Each round changes the value twice and ends on 1 again. Writes and reads follow each other
    // at once, so a reader that compared only size, inode and a coarse time stamp could return the
    // old value.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        overwriteInPlace("[ZEMC]\nk=2\n");
        EXPECT_EQ(valueOf(), "2") << "same size, same inode";
        overwriteInPlace("[ZEMC]\nk=1\n");
        EXPECT_EQ(valueOf(), "1");
    }
    std::ofstream(path, std::ios::binary | std::ios::app) << "[ZEMC]\nk=3\n";
    EXPECT_EQ(valueOf(), "1") << "the first section of a name is the one read";
    std::ofstream(path, std::ios::binary) << "[ZEMC]\nk=grown\n";
    EXPECT_EQ(valueOf(), "grown");
    ASSERT_TRUE(WriteFileReplacing(path, std::string_view("[ZEMC]\nk=4\n")));
    EXPECT_EQ(valueOf(), "4");
    const std::string other = m_dir + "/other.ini";
    std::ofstream(other, std::ios::binary) << "[ZEMC]\nk=5\n";
    // The renamed file has the same size as the one it replaces, so the size alone does not show
    // the change.
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(valueOf(), "5");
    // After the removal the reader must fall back to the default and not answer from what it
    // parsed before.
    std::filesystem::remove(path);
    EXPECT_EQ(valueOf(), "none");
    std::ofstream(path, std::ios::binary) << "[ZEMC]\nk=6\n";
    EXPECT_EQ(valueOf(), "6");
}

// Readers on several threads while the file is replaced again and again:
// each read gives one whole version, never the default of a missing or
// half-read file.
TEST_F(PrivateProfileTest, ReadersOnManyThreadsSeeWholeVersions)
{
    const std::string path = m_dir + "/zure.ini";
    // Odd versions hold k=1 and even ones k=2, followed by 0 to 600 semicolons as a comment line,
    // so that the file size changes between versions. Version 60 has k=2 and 400 semicolons.
    auto version = [](int n) {
        return "[ZEMC]\nk=" + std::to_string(n % 2 ? 1 : 2) + "\n" + std::string(static_cast<size_t>(n % 7) * 100, ';') + "\n";
    };
    ASSERT_TRUE(WriteFileReplacing(path, version(0)));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                // The default of 0 is in no version, so getting it means that the file or its key
                // was not found at that moment.
                const UINT k = GetPrivateProfileIntA("zemc", "K", 0, path.c_str());
                if (k != 1 && k != 2)
                    bad.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    for (int n = 1; n <= 60; ++n)
        ASSERT_TRUE(WriteFileReplacing(path, version(n)));
    // The writer may finish before the readers have done much, so the test goes on until they have
    // made 1000 reads in all.
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    // The threads use the local variables by reference, so they must have ended before those go
    // out of scope.
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
    // The last version written is number 60, an even one, so a fresh read has to give 2.
    EXPECT_EQ(GetPrivateProfileIntA("ZEMC", "k", 0, path.c_str()), 2u);
}

} // namespace
