#pragma once
// Turns the wizards' choices (CArchiveSettings) into the workspace's
// configuration. In the automatic mode it proposes an index folder and
// storage locations on the fixed drives that have more than 20 GiB free,
// sized from their free space; the system drive is used only when no other
// drive qualifies. The user can still edit the proposal before anything is
// built. Nothing is reported here.

#include "archive/core/ArchiveConfig.h"
#include "archive/core/DriveList.h"

#include <string>

// A drive qualifies with more free bytes than this (5 x 2^32).
inline constexpr ULONGLONG kArchiveMinDriveFreeBytes = 5ull << 32;
// Besides the index reserve, every used drive keeps this much free.
inline constexpr LONGLONG kArchiveDriveReserveMb = 1500;
// With preallocation, locations are added while more than this remains.
inline constexpr LONGLONG kArchiveMinLocationMb = 1000;

// By the settings' path mode: 0 keeps the configuration (true); 1 selects
// automatically, 2 opens the archive at the chosen path (true when either
// leaves at least one location); 3 empties the list and takes the chosen
// path as index folder and the preallocate choice (true); others false.
// Over this machine's drives, with the server instance of zure.ini in the
// proposed folder names.
bool ChooseArchivePaths(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config);
// The same over a given drive list and server instance (the wizard passes
// the tool's, tests their own).
bool ChooseArchivePaths(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config,
                        IDriveList& drives, int serverInstance);

// The archive in the configuration's index folder replaces the
// configuration when it has at least one location (true); else nothing
// changes (false). False without an info object.
bool OpenExistingArchive(IArchiveInfo* info, CArchiveConfig& config);

// The automatic mode: the proposal from the fixed drives' free space, then
// an archive already in the chosen index folder in its place. True when the
// configuration holds at least one location.
bool SelectPathsAutomatically(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config);
bool SelectPathsAutomatically(const CArchiveSettings& settings, IArchiveInfo* info, CArchiveConfig& config,
                              IDriveList& drives, int serverInstance);

// The root of the drive that holds the system ("/"); the automatic
// selection uses that drive only when no other one qualifies. Empty when
// it cannot be told.
void GetWindowsDriveRoot(std::string& root);
std::string GetWindowsDriveRoot();
