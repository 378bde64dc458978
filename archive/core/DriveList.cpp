/*
 * Finds the local disks the user can write to by reading the kernel's mount table afresh on each
 * call. ParseMountInfo splits the text into entries, IsLocalDiskMount drops those that are not
 * disks, and RootOf turns each remaining mount into a writable folder or an empty string. The
 * drive listing and the system drive lookup share these steps, so their roots can be compared as
 * plain strings.
 */
#include "archive/core/DriveList.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Blanks separate the fields of mountinfo, so the kernel writes a blank inside a path as a
// backslash and three octal digits: "\040" gives 32, a space. A backslash without three octal
// digits behind it is copied unchanged.
std::string Unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                // Leaves i on the last digit; the loop's own step then moves past it.
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// The added slash keeps "/database" from counting as a folder under "/data".
bool IsUnder(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/")
        return true;
    return path == mountPoint || path.rfind(WithSlash(mountPoint), 0) == 0;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// /sys/dev/block/MAJ:MIN names the partition; its disk (the partition's
// parent, or itself) carries the "removable" flag.
bool IsRemovable(unsigned major, unsigned minor)
{
    const std::string base = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    // A whole disk has the flag file in its own folder, a partition only in its parent's, so the
    // second path goes one folder up from where the link leads. When neither file can be read the
    // drive counts as fixed.
    for (const std::string& file : {base + "/removable", base + "/../removable"}) {
        const std::string flag = ReadFileText(file);
        if (!flag.empty())
            return flag[0] == '1';
    }
    return false;
}

class CMachineDriveList final : public IDriveList {
public:
    std::vector<ArchiveDrive> GetDrives() override
    {
        std::vector<ArchiveDrive> drives;
        std::set<std::string> seen;
        const std::string home = HomeFolder();
        const auto mounts = ParseMountInfo(ReadFileText("/proc/self/mountinfo"));
        for (const MountEntry& m : mounts) {
            if (!IsLocalDiskMount(m))
                continue;
            const std::string root = RootOf(m, mounts, home);
            // The same folder can be mounted over more than once and then appears again in the
            // table; insert reports that, and the first entry stays.
            if (root.empty() || !seen.insert(root).second)
                continue;
            drives.push_back({root, !IsRemovable(m.major, m.minor)});
        }
        return drives;
    }

    // f_bavail leaves out the blocks reserved for the superuser, and f_frsize is the unit it is
    // counted in. The cast comes before the multiplication so that the product is formed in 64
    // bits. On failure the output is left unwritten.
    bool GetFreeBytes(const std::string& root, ULONGLONG* bytes) override
    {
        struct statvfs st{};
        if (!bytes || root.empty() || ::statvfs(root.c_str(), &st) != 0)
            return false;
        *bytes = static_cast<ULONGLONG>(st.f_bavail) * st.f_frsize;
        return true;
    }

    // The result may be the home folder when "/" itself is not writable. It is empty when the
    // mount in effect is no local disk, such as a container's overlay; an earlier mount of "/" is
    // not tried instead.
    std::string GetSystemDriveRoot() override
    {
        const std::string home = HomeFolder();
        const auto mounts = ParseMountInfo(ReadFileText("/proc/self/mountinfo"));
        // The last mount of "/" is the one in effect.
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
            if (it->mountPoint == "/")
                return IsLocalDiskMount(*it) ? RootOf(*it, mounts, home) : std::string();
        return {};
    }

private:
    static std::string HomeFolder()
    {
        const char* home = std::getenv("HOME");
        return home && *home ? std::string(home) : std::string();
    }

    // The mount point when writable; else the home folder when it lies on
    // this mount and not on one mounted further down; else none.
    static std::string RootOf(const MountEntry& m, const std::vector<MountEntry>& all, const std::string& home)
    {
        struct stat st{};
        if (::stat(m.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {}; // a file bound over another (a container's /etc/hosts)
        if (::access(m.mountPoint.c_str(), W_OK) == 0)
            return WithSlash(m.mountPoint);
        if (home.empty() || !IsUnder(home, m.mountPoint))
            return {};
        // A longer mount point below this one that also holds the home folder is the one the home
        // folder really lies on. With "/" and "/home" both mounted, "/home/user" belongs to
        // "/home", so an unwritable "/" gets no root.
        for (const MountEntry& other : all)
            if (other.mountPoint.size() > m.mountPoint.size() && IsUnder(other.mountPoint, m.mountPoint) &&
                IsUnder(home, other.mountPoint))
                return {};
        return ::access(home.c_str(), W_OK) == 0 ? WithSlash(home) : std::string();
    }
};

} // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text)
{
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string f; fields >> f;)
            parts.push_back(f);
        size_t dash = 0;
        // The number of optional fields varies, so the separator has to be searched for; index 6
        // is the first place it can stand. As it cannot be at 0, a dash of 0 means none was found.
        for (size_t i = 6; i < parts.size(); ++i)
            if (parts[i] == "-") {
                dash = i;
                break;
            }
        // A dash at 6 or later also guarantees that parts 2 and 4, read below, exist. The second
        // test makes sure a file system type follows it.
        if (dash == 0 || dash + 1 >= parts.size())
            continue;
        MountEntry e;
        const std::string& dev = parts[2];
        const size_t colon = dev.find(':');
        if (colon == std::string::npos)
            continue;
        // "8:1" gives major 8 and minor 1; text that does not start with a number gives 0.
        e.major = static_cast<unsigned>(std::strtoul(dev.substr(0, colon).c_str(), nullptr, 10));
        e.minor = static_cast<unsigned>(std::strtoul(dev.substr(colon + 1).c_str(), nullptr, 10));
        e.mountPoint = Unescape(parts[4]);
        e.fsType = parts[dash + 1];
        // The source may be absent and is then empty, which IsLocalDiskMount accepts for zfs only.
        e.source = dash + 2 < parts.size() ? Unescape(parts[dash + 2]) : std::string();
        entries.push_back(std::move(e));
    }
    return entries;
}

bool IsLocalDiskMount(const MountEntry& entry)
{
    static const std::set<std::string> kDiskTypes = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs",
                                                      "reiserfs", "vfat", "exfat", "ntfs", "ntfs3", "fuseblk",
                                                      "hfsplus", "zfs", "bcachefs"};
    // zfs and btrfs mounts carry an anonymous device number with major 0 although disks hold their
    // data, so they are exempt here. zfs also names a pool or dataset as its source instead of a
    // path in /dev, hence its second exemption below.
    if (entry.major == 0 && entry.fsType != "zfs" && entry.fsType != "btrfs")
        return false; // no block device behind it: a pseudo or network file system
    if (entry.source.rfind("/dev/", 0) != 0 && entry.fsType != "zfs")
        return false;
    if (entry.source.rfind("/dev/sr", 0) == 0 || entry.source.rfind("/dev/loop", 0) == 0)
        return false; // optical discs and mounted images
    // A block device with a type outside the list is no drive either, so a further disk file
    // system has to be added there to be seen.
    return kDiskTypes.count(entry.fsType) != 0;
}

std::unique_ptr<IDriveList> CreateMachineDriveList()
{
    return std::make_unique<CMachineDriveList>();
}
