// Saving user files whole or not at all, and keeping damaged files aside.
#include "SysTestSupport.h"

#include "platform/sys/SafeFile.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/wait.h>

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

using SafeFileTest = SysTest;

TEST_F(SafeFileTest, ReplacesContentsAndLeavesNoTemporaryFile)
{
    const std::string path = m_dir + "/map.xml";
    ASSERT_TRUE(WriteFileReplacing(path, std::string_view("first version")));
    ASSERT_TRUE(WriteFileReplacing(path, std::string_view("second")));
    EXPECT_EQ(ReadWhole(path), "second");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"map.xml"});
}

// Names up to the longest a folder entry may have (a photo's name may use
// all 255 bytes) are saved too: the temporary name is cut, the save is not
// refused.
TEST_F(SafeFileTest, NamesOfAnyLengthAreSaved)
{
    for (const size_t length : {1u, 200u, 230u, 254u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = m_dir + "/" + std::string(length, 'n');
        ASSERT_TRUE(WriteFileReplacing(path, std::string_view("first"))) << std::strerror(errno);
        ASSERT_TRUE(WriteFileReplacing(path, std::string_view("second"))) << std::strerror(errno);
        EXPECT_EQ(ReadWhole(path), "second");
        EXPECT_EQ(Names(m_dir), std::vector<std::string>{std::string(length, 'n')});
        std::filesystem::remove(path);
    }
}

TEST_F(SafeFileTest, PrivateModeIsKeptWhateverTheUmask)
{
    const std::string path = m_dir + "/secret.xml";
    const mode_t old = ::umask(0);
    const bool ok = WriteFileReplacing(path, std::string_view("x"), 0600);
    ::umask(old);
    ASSERT_TRUE(ok);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SafeFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    // A folder where the target should be: the rename fails after the
    // bytes were written, which is the last moment a save can fail.
    const std::string blocked = m_dir + "/blocked";
    std::filesystem::create_directory(blocked);
    std::ofstream(blocked + "/keep") << "inside";
    errno = 0;
    EXPECT_FALSE(WriteFileReplacing(blocked, std::string_view("new")));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(ReadWhole(blocked + "/keep"), "inside");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"blocked"});

    errno = 0;
    EXPECT_FALSE(WriteFileReplacing(m_dir + "/no/such/folder/file", std::string_view("new")));
    EXPECT_EQ(errno, ENOENT);
}

// A saving process killed at random moments: every read of the target finds
// one of the versions whole, never a cut or empty file.
TEST_F(SafeFileTest, KillingASaveAtAnyMomentLeavesAWholeVersion)
{
    const std::string path = m_dir + "/emap.dat";
    const std::string a(200000, 'a');
    const std::string b(150000, 'b');
    ASSERT_TRUE(WriteFileReplacing(path, a));
    std::mt19937 random(1234);
    for (int round = 0; round < 30; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i)
                WriteFileReplacing(path, i % 2 ? a : b);
        }
        ::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string seen = ReadWhole(path);
        ASSERT_TRUE(seen == a || seen == b) << "round " << round << ": " << seen.size() << " bytes";
    }
}

TEST_F(SafeFileTest, ADamagedFileIsMovedAsideNeverOverwritten)
{
    const std::string path = m_dir + "/current_user.db";
    std::ofstream(path) << "garbage one";
    const std::string first = MoveDamagedFileAside(path);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(first.rfind(path + ".damaged-", 0), 0u) << first;
    EXPECT_EQ(ReadWhole(first), "garbage one");

    // The same second again: a second name, the first copy kept.
    std::ofstream(path) << "garbage two";
    const std::string second = MoveDamagedFileAside(path);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadWhole(first), "garbage one");
    EXPECT_EQ(ReadWhole(second), "garbage two");

    errno = 0;
    EXPECT_EQ(MoveDamagedFileAside(m_dir + "/missing"), "");
    EXPECT_EQ(errno, ENOENT);
}
