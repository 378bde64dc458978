#pragma once
// The registry as the system's code uses it: predefined roots, keys opened by
// handle, typed values with exact raw bytes, enumeration by dense index, tree
// deletion and copy, and hive save, restore, load and unload.
//
// Each hive is one SQLite database (see docs/platform.md):
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/zemora/registry/current_user.db (~/.config when unset)
//   HKEY_LOCAL_MACHINE  /var/lib/zemora/registry/local_machine.db (ZEM_MACHINE_REGISTRY_DIR overrides)
//   HKEY_USERS          users.db beside HKEY_LOCAL_MACHINE
//   HKEY_CLASSES_ROOT   HKEY_LOCAL_MACHINE\SOFTWARE\Classes
//   HKEY_CURRENT_CONFIG HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current
// ZEM_REGISTRY_DIR puts all three databases in one folder (tests, demo).
// HKEY_LOCAL_MACHINE is readable by every local user (0644 in 0755 folders)
// and written only by its owner, the administrator; the others are 0600.
// ZEM_ORDINARY_USER=1 makes a superuser's process see the registry as an
// ordinary user does: HKEY_LOCAL_MACHINE read-only, HKEY_USERS unreadable
// (tests that run as root).
//
// Guarantees: every write is one transaction, visible at once to every other
// handle and process, and survives the writer being killed. Key and value
// names compare case-insensitively and keep the case they were created with.
// Consecutive, leading and trailing "\" in a path count as one separator.
// Subkeys enumerate in the order of their upper-cased names, values in the
// order they were created; indexes are dense and renumber after a delete.
// A handle whose key was deleted answers ERROR_KEY_DELETED. A hive whose
// database cannot be written (HKEY_LOCAL_MACHINE for an ordinary user) opens
// read-only: asking for write access or writing gives ERROR_ACCESS_DENIED.
//
// All functions may be called from any thread; handles may be shared between
// threads. Functions return Windows error numbers and do not touch
// GetLastError.

#include "platform/base/Errors.h"
#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// The predefined roots carry the Windows values, sign-extended as on 64-bit
// Windows, so code that stores a root as a 32-bit number gets it back.
constexpr ULONG_PTR RegPredefinedValue(LONG v) { return static_cast<ULONG_PTR>(static_cast<LONG_PTR>(v)); }
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000002u))))
#define HKEY_USERS (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000003u))))
#define HKEY_PERFORMANCE_DATA (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000004u))))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000005u))))
#define HKEY_DYN_DATA (reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(0x80000006u))))

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_RESOURCE_LIST = 8;
inline constexpr DWORD REG_QWORD = 11;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Access rights. They are checked on every call made through a handle.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

// Options and dispositions of RegCreateKeyEx, flags of RegRestoreKey.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
inline constexpr DWORD REG_WHOLE_HIVE_VOLATILE = 1;
inline constexpr DWORD REG_REFRESH_HIVE = 2;
inline constexpr DWORD REG_NO_LAZY_FLUSH = 4;
inline constexpr DWORD REG_FORCE_RESTORE = 8;

// Windows limits on names, in characters without the terminating zero.
inline constexpr DWORD kRegMaxKeyName = 255;
inline constexpr DWORD kRegMaxValueName = 16383;

#ifndef ZEM_SECURITY_ATTRIBUTES_DEFINED
#define ZEM_SECURITY_ATTRIBUTES_DEFINED
// Accepted and ignored: files and databases are private to their owner.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
#endif

// Keys.
LSTATUS RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD reserved, WCHAR* className, DWORD options,
                        REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition);
LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* className, DWORD options,
                        REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
// The calling user's hive and classes root (tokens are not supported: 0 only).
LSTATUS RegOpenCurrentUser(REGSAM access, PHKEY result);
LSTATUS RegOpenUserClassesRoot(HANDLE token, DWORD options, REGSAM access, PHKEY result);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some); an
// empty or null subKey deletes the key of the handle itself.
LSTATUS RegDeleteKeyW(HKEY key, const WCHAR* subKey);
LSTATUS RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes subKey with its whole tree; a null subKey empties the key of the
// handle (subkeys and values) and keeps it.
LSTATUS RegDeleteTreeW(HKEY key, const WCHAR* subKey);
LSTATUS RegDeleteTreeA(HKEY key, const char* subKey);
// The shell library's forms: delete subKey with its tree; copy subKey (the
// whole key when null) with its values and subkeys into the destination key.
LSTATUS SHDeleteKeyW(HKEY key, const WCHAR* subKey);
LSTATUS SHDeleteKeyA(HKEY key, const char* subKey);
LSTATUS SHCopyKeyW(HKEY source, const WCHAR* subKey, HKEY destination, DWORD reserved);
LSTATUS SHCopyKeyA(HKEY source, const char* subKey, HKEY destination, DWORD reserved);
// Makes every committed write durable on disk (a checkpoint with fsync);
// writes are already safe against the writer crashing without it.
LSTATUS RegFlushKey(HKEY key);

// Values. A null or empty name is the key's default value. String data of
// the "A" functions is converted between the ANSI code page and the UTF-16
// that the registry stores; every other type is stored as the given bytes.
LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name);
LSTATUS RegDeleteValueA(HKEY key, const char* name);

// Enumeration. Name sizes are in characters: in, the buffer with room for the
// zero; out, the characters copied without it.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameSize, DWORD* reserved, WCHAR* className,
                      DWORD* classSize, FILETIME* lastWriteTime);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* className,
                      DWORD* classSize, FILETIME* lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LSTATUS RegQueryInfoKeyW(HKEY key, WCHAR* className, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                         DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                         DWORD* maxValueLen, DWORD* securityDescriptorSize, FILETIME* lastWriteTime);
LSTATUS RegQueryInfoKeyA(HKEY key, char* className, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                         DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                         DWORD* maxValueLen, DWORD* securityDescriptorSize, FILETIME* lastWriteTime);

// Hives. The file format is the project's own: a registry database holding
// the saved key as its root. RegSaveKey refuses an existing file
// (ERROR_ALREADY_EXISTS); RegRestoreKey replaces the key's values and subkeys
// with the file's in one transaction; RegLoadKey mounts a file as a top-level
// key of HKEY_USERS or HKEY_LOCAL_MACHINE for this process, writes going to
// the file, and RegUnLoadKey refuses while a handle into it is open.
// Loading, unloading and restoring need write access to the hive they change
// (ERROR_PRIVILEGE_NOT_HELD otherwise: the backup and restore privileges of
// Windows are an administrator's).
LSTATUS RegSaveKeyW(HKEY key, const WCHAR* file, const SECURITY_ATTRIBUTES* security);
LSTATUS RegSaveKeyA(HKEY key, const char* file, const SECURITY_ATTRIBUTES* security);
LSTATUS RegRestoreKeyW(HKEY key, const WCHAR* file, DWORD flags);
LSTATUS RegRestoreKeyA(HKEY key, const char* file, DWORD flags);
LSTATUS RegLoadKeyW(HKEY key, const WCHAR* subKey, const WCHAR* file);
LSTATUS RegLoadKeyA(HKEY key, const char* subKey, const char* file);
LSTATUS RegUnLoadKeyW(HKEY key, const WCHAR* subKey);
LSTATUS RegUnLoadKeyA(HKEY key, const char* subKey);

// A hive that could not be read when it was opened (cut short, overwritten,
// not a registry at all) is moved aside, its name given a time stamp, and a
// fresh, empty hive takes its place. The program tells the user once: this
// hands out each such move a single time (it opens the user's and the
// machine's hive first, so a damage is found before the answer).
struct RegDamagedHive {
    std::string path;   // the hive's database
    std::string keptAs; // where the damaged file now is
};
std::vector<RegDamagedHive> RegTakeDamagedHives();
// What the programs tell the user about one (message box and log).
std::string DescribeDamagedHive(const RegDamagedHive& hive);

// Closes every hive database and mount of this process; the next call opens
// them again from the environment. Handles still open become invalid. For
// tests that point ZEM_REGISTRY_DIR at a fresh folder, and for orderly exit.
void RegCloseAllHives();

// The folder that holds HKEY_CURRENT_USER's database (see above). Files the
// user alone may read and that must stay out of the hives live beside it.
std::string RegCurrentUserFolder();
