#pragma once
// Saving a file the user made so that a crash or a full disk at any moment
// leaves either the old file or the new one whole, and keeping a file that
// could not be read instead of overwriting it.
//
// WriteFileReplacing writes the bytes to a new file beside the target (same
// folder, so the rename cannot cross file systems), flushes it to disk,
// renames it over the target and flushes the folder, so the rename itself
// survives a power cut. A reader opening the target at any moment sees the
// old contents or the new ones, never a mix or a cut file. On failure the
// target is untouched, no temporary file is left and errno tells why.
//
// MoveDamagedFileAside renames a file that could not be read to
// "<name>.damaged-YYYYMMDD-HHMMSS" (local time; "-2", "-3"... when that name
// is taken) in the same folder and returns the new path, or "" when the file
// does not exist or cannot be moved (errno tells why). The damaged file is
// never overwritten or deleted: the user or support may still want it.
//
// Thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

#include <sys/types.h>

// `mode` is the new file's permission before the umask (0666: as open()
// makes files; 0600: the user's alone, whatever the umask).
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, mode_t mode = 0666);
inline bool WriteFileReplacing(const std::string& path, std::string_view bytes, mode_t mode = 0666)
{
    return WriteFileReplacing(path, bytes.data(), bytes.size(), mode);
}

// Flushes a folder's entries (a rename or a new file in it) to disk.
bool SyncFolder(const std::string& folder);

std::string MoveDamagedFileAside(const std::string& path);
