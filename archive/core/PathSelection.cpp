/*
 * Fills the archive configuration in place according to the path mode in the settings.
 * ChooseArchivePaths picks the way; the automatic one clears the configuration, proposes folders
 * from the drives' free space, and then lets an archive found in the index folder replace the
 * proposal. The longer overloads do the work over a given drive list, and the short ones hand them
 * this machine's drives and server instance.
 */
#include "archive/core/PathSelection.h"

#include "framework/ZureIni.h"

#include <algorithm>

void GetWindowsDriveRoot(std::string& root)
{
    root = CreateMachineDriveList()->GetSystemDriveRoot();
}

std::string GetWindowsDriveRoot()
{
    std::string root;
    GetWindowsDriveRoot(root);
    return root;
}

// The path comes from the configuration itself, so callers set the index folder before the call.
bool OpenExistingArchive(IArchiveInfo* info, CArchiveConfig& config)
{
    if (!info)
        return false;
    info->Open(config.GetIndexFolder().c_str());
    IArchiveLocationList* list = info->GetLocations();
    if (!list || list->GetCount() < 1)
        return false;
    return config.Load(list, info->GetRetentionDays(), info->GetPreallocate());
}

bool SelectPathsAutomatically(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config,
                              IDriveList& drives, int serverInstance)
{
    config.Clear();
    config.SetIndexFolder(settings.chosenPath);
    config.SetPreallocate(settings.preallocate);

    std::vector<std::string> candidates;
    for (const ArchiveDrive& drive : drives.GetDrives()) {
        ULONGLONG freeBytes = 0;
        // A drive whose free space cannot be read is left out just like a removable one.
        if (!drive.fixed || !drives.GetFreeBytes(drive.root, &freeBytes))
            continue;
        // The limit is exclusive: a drive with exactly 21474836480 free bytes does not qualify.
        if (freeBytes > kArchiveMinDriveFreeBytes)
            candidates.push_back(drive.root);
    }

    const std::string systemRoot = drives.GetSystemDriveRoot();
    const std::string instance = std::to_string(serverInstance);
    for (const std::string& root : candidates) {
        // A system drive that is the only candidate passes this test and is used.
        if (root == systemRoot && candidates.size() > 1)
            continue;
        // The first drive used provides the index folder unless the settings named one; later
        // drives find it already set.
        if (config.GetIndexFolder().empty())
            config.SetIndexFolder(root + "svrVideoIndex" + instance);
        ULONGLONG freeBytes = 0;
        drives.GetFreeBytes(root, &freeBytes);
        // The shift turns bytes into megabytes. With 100 GiB free and an index reserve of 5000,
        // 102400 - 5000 - 1500 leaves 95900.
        LONGLONG remaining = static_cast<LONGLONG>(freeBytes >> 20) - settings.indexReserveMb - kArchiveDriveReserveMb;
        if (settings.preallocate == 0) {
            config.AddLocation(root + "svrVideoBase", remaining);
            continue;
        }
        // The settings never hold a maximum of 0 or less, so each pass takes
        // at least one megabyte off.
        const LONGLONG maxSize = settings.maxLocationMb > 0 ? settings.maxLocationMb
                                                            : CArchiveSettings::kDefaultMaxLocationMb;
        // With 95900 remaining and a maximum of 40000, this adds "_0" and "_1" of 40000 and "_2"
        // of 15900. A rest of 1000 or less stays unused. The numbers start again at 0 on each
        // drive, where the differing root keeps the paths distinct.
        for (int n = 0; remaining > kArchiveMinLocationMb; ++n) {
            const LONGLONG size = std::min(remaining, maxSize);
            config.AddLocation(root + "svrVideoBase" + instance + "_" + std::to_string(n), size);
            remaining -= size;
        }
    }

    // Runs last because the index folder may have been set only in the loop above; if nothing
    // opens, the proposal stands.
    if (info)
        OpenExistingArchive(info, config);
    return config.GetLocationCount() > 0;
}

bool ChooseArchivePaths(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config,
                        IDriveList& drives, int serverInstance)
{
    switch (settings.pathMode) {
    case kPathModeKeep:
        return true;
    case kPathModeAutomatic:
        return SelectPathsAutomatically(settings, info, config, drives, serverInstance);
    case kPathModeExisting:
        // Clearing first means that a failed open ends with no locations and so with false, not
        // with the previous ones.
        config.Clear();
        config.SetIndexFolder(settings.chosenPath);
        OpenExistingArchive(info, config);
        return config.GetLocationCount() > 0;
    case kPathModeOwn:
        config.ClearLocations();
        config.SetIndexFolder(settings.chosenPath);
        config.SetPreallocate(settings.preallocate);
        return true;
    default:
        return false;
    }
}

bool SelectPathsAutomatically(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config)
{
    // A new list for each call, which has to live until the selection returns because it is passed
    // by reference.
    const auto drives = CreateMachineDriveList();
    return SelectPathsAutomatically(settings, info, config, *drives, GetServerInstance());
}

bool ChooseArchivePaths(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config)
{
    const auto drives = CreateMachineDriveList();
    return ChooseArchivePaths(settings, info, config, *drives, GetServerInstance());
}
