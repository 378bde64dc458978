/*
 * Maps folder numbers to paths, taking each from an environment variable, the user's folder list
 * or a fixed place. The lookup itself creates nothing; only the shell-style call makes a missing
 * folder, and only when asked.
 */
#include "platform/sys/SpecialFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

std::string Home()
{
    const char* h = std::getenv("HOME");
    return (h && *h) ? h : "/tmp";
}

std::string EnvDir(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // A relative value is ignored like a missing one, so the result does not depend on the current
    // directory.
    return (v && *v == '/') ? v : fallback;
}

// A user folder of ~/.config/user-dirs.dirs (XDG_PICTURES_DIR="$HOME/Pictures"), else the fallback.
std::string UserDir(const char* key, const char* fallback)
{
    if (const char* v = std::getenv(key); v && *v == '/')
        return v;
    std::ifstream in(EnvDir("XDG_CONFIG_HOME", Home() + "/.config") + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return Home() + "/" + fallback;
}

bool MakeFolders(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = path.rfind('/');
    // Parents are made first, by recursion. It ends at the first folder that exists, or at a slash
    // in position 0, since the root needs no making.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another program may have made the folder after the stat
    // above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string GetSpecialFolderPath(int csidl)
{
    // The create flag may be combined with the number, so it is masked off first: 0x801A selects
    // the case for 0x001A.
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_DESKTOPDIRECTORY: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_APPDATA: return EnvDir("XDG_CONFIG_HOME", Home() + "/.config");
    case CSIDL_LOCAL_APPDATA: return EnvDir("XDG_DATA_HOME", Home() + "/.local/share");
    case CSIDL_COMMON_APPDATA: return "/var/lib";
    case CSIDL_WINDOWS: return "/usr";
    case CSIDL_SYSTEM: return "/usr/bin";
    case CSIDL_PROGRAM_FILES: return "/opt";
    case CSIDL_MYPICTURES: return UserDir("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_PROFILE: return Home();
    default: return {};
    }
}

BOOL SHGetSpecialFolderPathA(HWND, char* path, int csidl, BOOL create)
{
    const std::string folder = GetSpecialFolderPath(csidl);
    // The caller's buffer must hold MAX_PATH bytes. A path of exactly that length is refused
    // because its terminating null would not fit.
    if (!path || folder.empty() || folder.size() >= static_cast<size_t>(MAX_PATH))
        return FALSE;
    if ((create || (csidl & CSIDL_FLAG_CREATE)) && !MakeFolders(folder))
        return FALSE;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return TRUE;
}
