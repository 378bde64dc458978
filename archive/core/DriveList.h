#pragma once
// The machine's drives as the archive tool sees them. A drive is a local
// block-device mount (from /proc/self/mountinfo; network, optical and
// pseudo file systems are not drives), named by its root: the mount point
// when the user may write there, else the user's home folder when it lies
// on that mount, else the drive has no root and is left out. Roots end in
// "/", so a folder name appended to a root is a path in it. A drive is fixed
// unless /sys/block marks its disk removable. The system drive is the one
// that holds "/".
//
// Free space is what the user may still use (statvfs's available blocks).
//
// Read on each call; no state. Any thread.

#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <vector>

struct ArchiveDrive {
    std::string root;   // ends in "/"
    bool fixed = true;  // false: removable
};

class IDriveList {
public:
    virtual ~IDriveList() = default;
    // In mount order, each root once.
    virtual std::vector<ArchiveDrive> GetDrives() = 0;
    // Bytes the user may still write on the drive of root; false when it
    // cannot be read.
    virtual bool GetFreeBytes(const std::string& root, ULONGLONG* bytes) = 0;
    // The root of the drive that holds "/"; empty when it has none.
    virtual std::string GetSystemDriveRoot() = 0;
};

// The drives of this machine.
std::unique_ptr<IDriveList> CreateMachineDriveList();

// One line of /proc/self/mountinfo, the parts the drive list needs.
struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;   // the device, e.g. /dev/sda1
    unsigned major = 0;
    unsigned minor = 0;
};
// Parses mountinfo text (octal escapes such as "\040" decoded); malformed
// lines are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// Whether a mount is a local disk: a block device of a disk file system
// (not network, optical or a pseudo file system).
bool IsLocalDiskMount(const MountEntry& entry);
