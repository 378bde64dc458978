/*
 * Finds the program's folder and reads switches from ini files in it. Every reader builds its path
 * through GetProgramIniPath and GetProgramFolder, so a folder set by SetProgramFolderOverride
 * redirects them all, as well as the folder name GetServerInstance examines. The override is
 * shared under a mutex; the chosen processor type is shared through an atomic.
 */
#include "framework/ZureIni.h"

#include "framework/IniFile.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/PrivateProfile.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

constexpr DWORD kMaxProgramPath = 512;
constexpr char kZureIni[] = "zure.ini";

struct ProgramFolderOverride {
    std::mutex lock;
    std::string folder; // guarded by lock
};

ProgramFolderOverride& Override()
{
    // A function-local static is constructed on first use, once even with several threads, so it
    // is ready for calls made during static initialisation.
    static ProgramFolderOverride o;
    return o;
}

std::atomic<int> g_processorType{0};

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

// Instance numbers of server installations named after their folder.
int InstanceFromFolder(const std::string& folder)
{
    // Each known name has 13 characters. A shorter folder must leave here, as the subtraction
    // below would wrap around and substr would throw.
    if (folder.size() < 13)
        return 0;
    // Only the end of the path is compared, and case matters. The instance is one less than the
    // final digit: a tail ending in 3 gives 2.
    const std::string tail = folder.substr(folder.size() - 13);
    if (tail == "TALVERONISKA2")
        return 1;
    if (tail == "TALVERONISKA3")
        return 2;
    if (tail == "TALVERONISKA4")
        return 3;
    return 0;
}

// The processor type of the machine by its feature flags: 6 with SSE2, 5
// with SSE, 2 with MMX, else the detector's own answer.
int DetectProcessorType()
{
    const int detected = 0; // the primitives have no detector of their own
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // Tested from newest to oldest, because a processor with SSE2 also reports the older sets and
    // would otherwise get a lower type.
    if (__builtin_cpu_supports("sse2"))
        return 6;
    if (__builtin_cpu_supports("sse"))
        return 5;
    if (__builtin_cpu_supports("mmx"))
        return 2;
#endif
    return detected;
}

} // namespace

void SetProgramFolderOverride(const std::string& folder)
{
    ProgramFolderOverride& o = Override();
    std::lock_guard<std::mutex> guard(o.lock);
    o.folder = folder;
}

void GetProgramPath(std::string& out)
{
    std::vector<char> path(kMaxProgramPath + 1, '\0');
    // The call returns the buffer size, 513, when the path was cut, so the length is capped at
    // 512; a failure returns 0 and gives an empty path.
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), kMaxProgramPath + 1);
    out.assign(path.data(), n < kMaxProgramPath ? n : kMaxProgramPath);
}

void GetProgramFolder(std::string& out)
{
    {
        // The override is copied under the lock, which is released before the program path is
        // queried.
        ProgramFolderOverride& o = Override();
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.folder.empty()) {
            out = o.folder;
            return;
        }
    }
    std::string path;
    GetProgramPath(path);
    const size_t sep = LastSeparator(path);
    // For example, "/opt/app/client" gives "/opt/app".
    out = sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string GetProgramIniPath(const char* fileName)
{
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/" + (fileName ? fileName : "");
}

int GetIniInt(const char* fileName, const char* section, const char* key, int defaultValue)
{
    // The profile call returns an unsigned value; the cast restores negative ones, so a default of
    // -1 comes back as -1, as GetServerInstance needs.
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, GetProgramIniPath(fileName).c_str()));
}

int GetZureClientInt(const char* key, int defaultValue)
{
    return GetIniInt(kZureIni, "ZEMC", key, defaultValue);
}

int GetZureServerInt(const char* key, int defaultValue)
{
    return GetIniInt(kZureIni, "ZURE", key, defaultValue);
}

void GetZureServerString(std::string& out, const char* key, const char* defaultValue)
{
    CIniFile(GetProgramIniPath(kZureIni)).GetString(out, "ZURE", key ? key : "", defaultValue ? defaultValue : "");
}

int GetServerInstance()
{
    // -1 stands both for a missing key and for an explicit request to use the folder name.
    int n = GetZureServerInt("zure.instance", -1);
    if (n == -1) {
        std::string folder;
        GetProgramFolder(folder);
        n = InstanceFromFolder(folder);
    }
    // Other values are clamped: -5 gives 0 and 7 gives 3.
    return n < 0 ? 0 : n > 3 ? 3 : n;
}

int InitProcessorType(const char* fileName)
{
    int type = GetIniInt(fileName, "HARDWARE", "force_processor", 0);
    // 0 means no override here and no cap below. The cap also limits a forced type:
    // force_processor 6 with max_processor 5 gives 5.
    if (type == 0)
        type = DetectProcessorType();
    const int max = GetIniInt(fileName, "HARDWARE", "max_processor", 0);
    if (max != 0 && max < type)
        type = max;
    g_processorType.store(type);
    return type;
}

int GetProcessorType()
{
    return g_processorType.load();
}
