// Files, masks, program path, special folders, error and version texts.
#include "SysTestSupport.h"

#include "platform/base/Errors.h"
#include "platform/sys/ErrorText.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SpecialFolder.h"
#include "platform/sys/Version.h"

#include <cstring>

TEST(FileMask, MatchesLikeWindows)
{
    // The rules behind the rows: case is ignored, also for bytes above 0x7F (0xC4 matches 0xE4);
    // "*" may stand for nothing; "?" takes exactly one character; "*.*" accepts a name without a
    // dot. A mask must cover the whole name, so "x.gz.bak" fails "*.gz", and "photo_001.jpg" fails
    // because the mask needs two underscores.
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"zemx_module_gui.so", "zemx_module_*.so", true},  {"ZEMX_MODULE_ARCH.SO", "zemx_module_*.so", true},
        {"zemx_module_.so", "zemx_module_*.so", true},     {"zemx_video_h264.so", "zemx_module_*.so", false},
        {"a.txt", "?.txt", true},                          {"ab.txt", "?.txt", false},
        {"noext", "*.*", true},                            {"x.tar.gz", "*.gz", true},
        {"x.gz.bak", "*.gz", false},                       {"photo_001.jpg", "photo_*_*.jpg", false},
        {"photo_1_2.jpg", "photo_*_*.jpg", true},          {"", "*", true},
        {"abc", "a**c", true},                             {"\xC4rger.txt", "\xE4*.TXT", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFileMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(SysTest, FindFilesListsMatchesSortedByName)
{
    // Created out of order, so the sorted list checked below cannot come from the order of
    // creation. The sound file must be filtered out by the mask.
    for (const char* n : {"zemx_video_c.so", "zemx_video_a.so", "zemx_sound_x.so", "zemx_video_b.so"})
        std::ofstream(m_dir + "/" + n) << "12345";
    // A folder whose name fits the mask is listed too, marked by its attribute.
    std::filesystem::create_directory(m_dir + "/zemx_video_dir.so");
    WIN32_FIND_DATAA fd{};
    HANDLE h = FindFirstFileA((m_dir + "/zemx_video_*.so").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    // FindFirstFileA has already filled fd with the first match, so the body must run before
    // FindNextFileA overwrites it.
    do {
        names.emplace_back(fd.cFileName);
        if (names.back() == "zemx_video_dir.so") {
            EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        } else {
            EXPECT_EQ(fd.nFileSizeLow, 5u);
            EXPECT_FALSE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        }
    } while (FindNextFileA(h, &fd));
    // Read before FindClose, which could change the last error; it shows that the loop stopped at
    // the end of the list and not on a failure.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(names, (std::vector<std::string>{"zemx_video_a.so", "zemx_video_b.so", "zemx_video_c.so",
                                               "zemx_video_dir.so"}));
    // Two different failures: the folder exists but nothing fits the mask, and the folder itself
    // is missing.
    EXPECT_EQ(FindFirstFileA((m_dir + "/zemx_codec_*.so").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA((m_dir + "/missing/*.so").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The steps build on each other: the copy made here is the target that the refused copy and move
// run into, and it is then deleted. Each last error is read straight after its call, before
// another call can replace it.
TEST_F(SysTest, FileAndFolderCalls)
{
    const std::string f = m_dir + "/file.bin", g = m_dir + "/copy.bin", sub = m_dir + "/sub";
    std::ofstream(f) << "abc";
    EXPECT_EQ(GetFileAttributesA((m_dir + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExA(f.c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(info.nFileSizeLow, 3u);
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last folder of a path is created; the missing parent "a" makes this a path error.
    EXPECT_FALSE(CreateDirectoryA((m_dir + "/a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(GetFileAttributesA(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // TRUE means fail if the target exists. The second copy then gives ERROR_FILE_EXISTS, while a
    // move onto the same file gives ERROR_ALREADY_EXISTS.
    ASSERT_TRUE(CopyFileA(f.c_str(), g.c_str(), TRUE));
    EXPECT_FALSE(CopyFileA(f.c_str(), g.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(MoveFileA(f.c_str(), g.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(DeleteFileA(g.c_str()));
    EXPECT_FALSE(DeleteFileA(g.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
    ULONGLONG freeBytes = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceExA(m_dir.c_str(), &freeBytes, &total, nullptr));
    EXPECT_GT(total, 0u);
}

TEST(ProgramPath, IsTheRunningProgram)
{
    // Asks the kernel for the path, as a reference independent of the functions under test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(GetProgramFilePath(), self);
    EXPECT_EQ(GetProgramFolderPath(), std::filesystem::path(self).parent_path().string());
    char buf[4096];
    // The returned length leaves out the terminating null.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof(buf)), self.size());
    EXPECT_EQ(buf, self);
    // A buffer that is too small gets a cut, terminated path: of 8 bytes, 7 hold characters and
    // one the null. The call returns the buffer size, 8, instead of the length.
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), self.substr(0, 7));
}

TEST(SpecialFolder, KnownFoldersAndUnknownOnes)
{
    // Fixed values make the expected paths independent of the user who runs the test. The config
    // folder differs from the usual ".config", so the result shows that XDG_CONFIG_HOME is
    // honoured.
    setenv("HOME", "/home/operator", 1);
    setenv("XDG_CONFIG_HOME", "/home/operator/.cfg", 1);
    // With this variable unset, the pictures folder has to fall back to "Pictures" below HOME.
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), "/home/operator/.cfg");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE), "/home/operator");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROGRAM_FILES), "/opt");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_SYSTEM), "/usr/bin");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_MYPICTURES), "/home/operator/Pictures");
    // An unknown number gives an empty path here and FALSE from the SHGetSpecialFolderPathA form
    // below.
    EXPECT_EQ(GetSpecialFolderPath(0x7F), "");
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7F, FALSE));
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_STREQ(path, "/opt");
}

TEST(ErrorText, SystemTextsForTheNumbersShown)
{
    EXPECT_EQ(SystemErrorText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(SystemErrorText(ERROR_ACCESS_DENIED), "Access is denied.\r\n");
    // HRESULT_FROM_WIN32(5) is 0x80070005; its low 16 bits carry the error number, so the text is
    // that of error 5.
    EXPECT_EQ(SystemErrorText(static_cast<DWORD>(HRESULT_FROM_WIN32(5))), "Access is denied.\r\n");
    EXPECT_EQ(SystemErrorText(10054), "An existing connection was forcibly closed by the remote host.\r\n");
    EXPECT_EQ(SystemErrorText(1314), "A required privilege is not held by the client.\r\n");
    EXPECT_EQ(SystemErrorText(0xDEADu), "");

    char* allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast, and the caller frees the result with LocalFree.
    // FORMAT_MESSAGE_IGNORE_INSERTS keeps the "%1" of this text as it is.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                   nullptr, 193, 0x400, reinterpret_cast<char*>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "%1 is not a valid Win32 application.\r\n");
    EXPECT_EQ(n, std::strlen(allocated));
    LocalFree(allocated);
    WCHAR wide[32];
    // 17 characters of text plus the line end make 19; the terminating null is not counted.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, wide, 32, nullptr), 19u);
    EXPECT_EQ(std::u16string(wide), u"Access is denied.\r\n");
    // Five characters cannot hold the text, so the call returns 0 instead of a cut text.
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, wide, 5, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The wide buffer is reused as bytes; its 32 code units take 64 bytes, more than the 16
    // announced.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEADu, 0, reinterpret_cast<char*>(wide), 16,
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(Version, IsTheProjectVersion)
{
    const ProgramVersion v = GetProgramVersion();
    EXPECT_EQ(GetProgramFileVersionText(), std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                                std::to_string(v.patch) + ".0");
    EXPECT_GE(v.major, 1);
}
