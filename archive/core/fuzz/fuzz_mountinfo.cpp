// Feeds arbitrary text to the mount table reader behind the drive list and
// to the disk test of every entry it makes: the table is read from the
// kernel, but a mount point carries names users chose, escapes included, so
// no line may crash the reader or make it read out of bounds.

#include "archive/core/DriveList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const MountEntry& entry : ParseMountInfo(text))
        (void)IsLocalDiskMount(entry);
    return 0;
}
