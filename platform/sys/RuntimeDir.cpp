/*
 * Builds the user's private folder one level at a time, checking each before making the next, and
 * encodes names for use as files in it. An empty path means failure, so callers must test for it.
 */
#include "platform/sys/RuntimeDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::sys {

namespace {

bool OwnPrivateDir(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    // lstat does not follow links, so a link at this path fails the folder test even when its
    // target is a folder of the user.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

std::string RuntimeSubDir(std::string_view sub)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        base = std::string(xdg) + "/zemora";
    else
        base = "/tmp/zem-" + std::to_string(geteuid());
    if (!OwnPrivateDir(base))
        return {};
    std::string dir = base + "/" + std::string(sub);
    if (!OwnPrivateDir(dir))
        return {};
    return dir;
}

std::string EscapeFileName(std::string_view name)
{
    std::string out;
    for (unsigned char c : name) {
        // A leading dot is escaped, ".a" giving "%2Ea", so the results "." and ".." cannot occur.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                           c == '-' || c == '_' || (c == '.' && !out.empty());
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    // A percent sign in the name becomes %25, so a lone % is free to stand for the empty name.
    return out.empty() ? std::string("%") : out;
}

} // namespace zem::sys
