/*
 * Implements the Win32 registry calls on top of CHive databases. The W and A entry points bring
 * names and file paths to one form and call a shared operation, which resolves the HKEY to a
 * KeyRef (hive, key id, granted rights) and lets that hive do the work. Hives, handles and mounts
 * live in one process-wide State under a single lock. That lock is not recursive, so HiveOf,
 * Resolve, EnterMount and AddHandle, which take it themselves, must be called while it is free.
 * Key operations run on a copied KeyRef after the lock is released.
 */
#include "platform/reg/Registry.h"

#include "platform/base/CodePage.h"
#include "platform/base/WString.h"
#include "platform/reg/Hive.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <unistd.h>
#include <vector>

using namespace zem::reg;

namespace {

// ClassesRoot and CurrentConfig have no hive of their own: ResolveRoot turns them into keys inside
// the LocalMachine hive. Only the other three have a slot in State.
enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Rights that imply changing the key. OpenKey refuses a request holding one of them when the hive
// is read-only, so the caller learns at open rather than at the first write.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;

// What a handle stands for. It is copied out of the handle table before use, and the shared_ptr
// keeps the hive open for a running operation even if the handle is closed or RegCloseAllHives
// runs meanwhile.
struct KeyRef {
    std::shared_ptr<CHive> hive;
    KeyId id = 0;
    REGSAM access = 0;
};

// A hive file attached by LoadKey below the top of LocalMachine or Users. fold is the upper-case
// form from FoldName, so lookups must fold the name they compare. The mount exists only in this
// process's memory; nothing is written to the root hive.
struct Mount {
    Root root;
    std::u16string fold;
    std::shared_ptr<CHive> hive;
};

// Process-wide registry state. Hives are opened on first use; handles are
// numbers that count up and are never reused, so a stale handle cannot reach
// another key.
struct State {
    // Protects the table of hives and handles, not the hives' contents, which CHive guards with
    // its own lock.
    std::mutex lock;
    // guarded by lock:
    std::shared_ptr<CHive> currentUser, localMachine, users;
    std::map<ULONG_PTR, KeyRef> handles;
    // Only ever grows, even across RegCloseAllHives. Setting it back would let an old handle
    // number reach a new key.
    ULONG_PTR nextHandle = 0x1000;
    std::vector<Mount> mounts;
    std::vector<RegDamagedHive> damaged; // not yet reported
};

State& S()
{
    static State* s = new State; // outlives every static destructor that may close a key
    return *s;
}

// A variable that is set but empty counts as unset, so the fallback applies to both.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// ZEM_REGISTRY_DIR wins for all roots and puts their files in one folder, where the differing file
// names keep them apart. Otherwise the user's hive follows XDG_CONFIG_HOME, then HOME: with
// HOME=/home/u and no XDG_CONFIG_HOME it lies below /home/u/.config. The other roots use the
// machine folder.
std::string HiveFolder(Root root)
{
    if (const char* all = std::getenv("ZEM_REGISTRY_DIR"); all && *all)
        return all;
    if (root == Root::CurrentUser) {
        const std::string home = EnvOr("HOME", "/tmp");
        return EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/zemora/registry";
    }
    return EnvOr("ZEM_MACHINE_REGISTRY_DIR", "/var/lib/zemora/registry");
}

// Must hold S().lock.
std::shared_ptr<CHive>& HiveSlotLocked(Root root)
{
    // Returns a reference into State, so the caller can fill an empty slot in place. It is valid
    // to read or assign only while the lock is held.
    State& s = S();
    switch (root) {
    case Root::CurrentUser: return s.currentUser;
    case Root::Users: return s.users;
    default: return s.localMachine;
    }
}

// ZEM_ORDINARY_USER=1: a superuser's process sees the registry as an
// ordinary user does (the machine hive read-only, the other users' hives
// unreadable), for tests that run as root.
bool PlaysOrdinaryUser()
{
    const char* v = std::getenv("ZEM_ORDINARY_USER");
    return v && std::strcmp(v, "1") == 0;
}

// Opens the hive on first use and returns the same object afterwards. Callers pass only
// CurrentUser, LocalMachine or Users; the alias roots are mapped before they get here.
std::shared_ptr<CHive> HiveOf(Root root)
{
    // Held across the open as well, so two threads asking at once cannot open the same database
    // twice. The second one finds the slot filled.
    std::lock_guard lock(S().lock);
    auto& slot = HiveSlotLocked(root);
    if (!slot) {
        const char* file = root == Root::CurrentUser ? "current_user.db"
                           : root == Root::Users     ? "users.db"
                                                     : "local_machine.db";
        const std::string path = HiveFolder(root) + "/" + file;
        if (PlaysOrdinaryUser() && root == Root::Users) {
            slot = CHive::Unavailable(path);
            return slot;
        }
        // The machine hive is every local user's to read, the others their
        // owner's alone.
        const CHive::Sharing sharing = root != Root::LocalMachine ? CHive::Sharing::OwnerOnly
                                       : PlaysOrdinaryUser()      ? CHive::Sharing::ReadOnly
                                                                  : CHive::Sharing::Shared;
        DWORD err = 0;
        // In this mode Open hands back a hive even on failure, an empty read-only one, so slot can
        // be used without a null check and err is not needed. Such a hive stays in the slot until
        // RegCloseAllHives; the open is not tried again on each call.
        slot = CHive::Open(path, CHive::OpenMode::CreateIfMissing, &err, sharing);
        if (!slot->DamagedCopy().empty())
            S().damaged.push_back({path, slot->DamagedCopy()});
    }
    return slot;
}

// Gives nullopt for anything that is not a predefined key, which callers take to mean a number
// from the handle table. The constants are pointer casts and cannot be case labels, hence the
// chain of comparisons.
std::optional<Root> PredefinedRoot(HKEY key)
{
    const auto v = reinterpret_cast<ULONG_PTR>(key);
    if (v == reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT))
        return Root::ClassesRoot;
    if (v == reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_USER))
        return Root::CurrentUser;
    if (v == reinterpret_cast<ULONG_PTR>(HKEY_LOCAL_MACHINE))
        return Root::LocalMachine;
    if (v == reinterpret_cast<ULONG_PTR>(HKEY_USERS))
        return Root::Users;
    if (v == reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_CONFIG))
        return Root::CurrentConfig;
    return std::nullopt;
}

// Empty parts are dropped, so leading, doubled and trailing separators do no harm. For the four
// characters a, separator, separator, b: start goes 0, 2, 3, 5 and the parts are a and b. An empty
// path gives no parts, which means the starting key itself.
std::vector<std::u16string> SplitPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    // Equality is allowed so that start may stand at the very end; that turn finds no part and
    // moves start to size + 1, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Predefined keys need no opening, so they carry all rights here; whether a write succeeds is then
// up to the hive.
DWORD ResolveRoot(Root root, KeyRef* ref)
{
    ref->access = KEY_ALL_ACCESS;
    ref->id = kRootKey;
    if (root == Root::ClassesRoot || root == Root::CurrentConfig) {
        // Aliases of keys inside HKEY_LOCAL_MACHINE, made when first asked for.
        ref->hive = HiveOf(Root::LocalMachine);
        const auto path = SplitPath(root == Root::ClassesRoot ? u"SOFTWARE\\Classes"
                                                              : u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current");
        bool created = false;
        // CreatePath opens the key when it is there and makes it when it is not. Whatever the
        // cause of a failure, the caller is told that the key was not found.
        if (ref->hive->CreatePath(kRootKey, path, &ref->id, &created) == ERROR_SUCCESS)
            return ERROR_SUCCESS;
        return ERROR_FILE_NOT_FOUND;
    }
    ref->hive = HiveOf(root);
    return ERROR_SUCCESS;
}

// Predefined keys are tested first and never looked up in the table. That step must also come
// before the lock, because ResolveRoot reaches HiveOf, which takes it.
DWORD Resolve(HKEY key, KeyRef* ref)
{
    if (auto root = PredefinedRoot(key))
        return ResolveRoot(*root, ref);
    std::lock_guard lock(S().lock);
    auto it = S().handles.find(reinterpret_cast<ULONG_PTR>(key));
    if (it == S().handles.end())
        return ERROR_INVALID_HANDLE;
    *ref = it->second;
    return ERROR_SUCCESS;
}

// A path that starts at the top of HKEY_LOCAL_MACHINE or HKEY_USERS and names
// a loaded hive continues inside that hive's file.
void EnterMount(KeyRef* base, std::vector<std::u16string>* path)
{
    // Mounts hang directly below a root, so a base further down cannot lead into one, and an empty
    // path names the root itself.
    if (path->empty() || base->id != kRootKey)
        return;
    std::lock_guard lock(S().lock);
    const std::u16string first = FoldName(path->front());
    for (const auto& m : S().mounts) {
        if (m.fold != first)
            continue;
        const auto& rootHive = HiveSlotLocked(m.root);
        // The same name may be mounted under both LocalMachine and Users, so the hive must match
        // too. This also stops a second step: once inside a mounted hive, base->hive is no longer
        // a root's hive.
        if (rootHive != base->hive)
            continue;
        // base->id stays kRootKey, which from here on means the top of the mounted hive. The first
        // part named the mount and is consumed: SOFT\A\B with SOFT mounted continues as A\B in
        // that file.
        base->hive = m.hive;
        path->erase(path->begin());
        return;
    }
}

// Reduces a requested mask to the specific rights stored with the handle, so that NeedAccess can
// compare plain bits.
REGSAM NormaliseAccess(REGSAM access, bool writable)
{
    // Replaces the whole mask rather than adding to it. MAXIMUM_ALLOWED with KEY_WRITE on a
    // read-only hive becomes KEY_READ and the open goes on, while KEY_WRITE alone is refused by
    // OpenKey.
    if (access & MAXIMUM_ALLOWED)
        access = writable ? KEY_ALL_ACCESS : KEY_READ;
    if (access & kGenericAll)
        access |= KEY_ALL_ACCESS;
    if (access & (kGenericRead | kGenericExecute))
        access |= KEY_READ;
    if (access & kGenericWrite)
        access |= KEY_WRITE;
    // The generic bits have been expanded above and the WOW64 bits select no separate view here,
    // so none of them is kept in the handle.
    return access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY | MAXIMUM_ALLOWED | kGenericAll | kGenericRead |
                      kGenericWrite | kGenericExecute);
}

DWORD NeedAccess(const KeyRef& ref, REGSAM rights)
{
    // All requested rights must be present; having some of them is not enough.
    return (ref.access & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The key behind a handle, when the handle was opened with the rights.
DWORD ResolveFor(HKEY key, REGSAM rights, KeyRef* ref)
{
    if (DWORD e = Resolve(key, ref))
        return e;
    return NeedAccess(*ref, rights);
}

// Numbers run 0x1000, 0x1004, 0x1008 and so on. The stored copy of ref holds the hive open until
// the handle is closed.
HKEY AddHandle(const KeyRef& ref)
{
    std::lock_guard lock(S().lock);
    const ULONG_PTR h = S().nextHandle;
    S().nextHandle += 4;
    S().handles.emplace(h, ref);
    return reinterpret_cast<HKEY>(h);
}

std::u16string WideArg(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }
std::u16string AnsiArg(const char* s) { return s ? AnsiToWide(s) : std::u16string(); }

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The registry keeps strings as UTF-16; the narrow functions see them in the
// ANSI code page, unit for unit (an odd trailing byte is dropped).
std::vector<BYTE> WideBytesToAnsi(const std::vector<BYTE>& wide)
{
    // Halving rounds down: 5 bytes give 2 units. The bytes are copied instead of cast because a
    // byte buffer may not be read through a char16_t pointer.
    std::u16string units(wide.size() / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), wide.data(), units.size() * 2);
    const std::string ansi = WideToAnsi(units);
    return std::vector<BYTE>(ansi.begin(), ansi.end());
}

// The size decides the length, not a terminator, so zeros inside and at the end are converted too.
// The 3 bytes of "ab" with its zero become 6, and a REG_MULTI_SZ keeps its separators.
std::vector<BYTE> AnsiBytesToWide(const BYTE* data, DWORD size)
{
    const std::u16string units = AnsiToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<BYTE> out(units.size() * 2);
    if (!out.empty())
        std::memcpy(out.data(), units.data(), out.size());
    return out;
}

// Hands out value data with the Win32 buffer rules.
LSTATUS CopyData(const std::vector<BYTE>& bytes, BYTE* data, DWORD* dataSize)
{
    // Without a size pointer there is nothing to report; both callers have already refused data
    // without dataSize.
    if (!dataSize)
        return ERROR_SUCCESS;
    const auto n = static_cast<DWORD>(bytes.size());
    // A null data pointer is a question for the size and succeeds. A buffer that is too small is
    // left untouched: with 4 bytes offered for a 10-byte value, *dataSize becomes 10 and the
    // result is ERROR_MORE_DATA.
    if (data && *dataSize < n) {
        *dataSize = n;
        return ERROR_MORE_DATA;
    }
    if (data && n)
        std::memcpy(data, bytes.data(), n);
    *dataSize = n;
    return ERROR_SUCCESS;
}

template <typename Char>
LSTATUS CopyName(const std::basic_string<Char>& s, Char* name, DWORD* nameSize)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    // The size passed in counts the terminator, the one passed back does not. "Run" needs
    // *nameSize of at least 4 and returns 3. On ERROR_MORE_DATA neither the buffer nor *nameSize
    // is changed, so the needed length has to come from RegQueryInfoKey.
    if (s.size() >= *nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, s.data(), s.size() * sizeof(Char));
    name[s.size()] = 0;
    *nameSize = static_cast<DWORD>(s.size());
    return ERROR_SUCCESS;
}

// A name as the wide (WCHAR) or the narrow (char, ANSI code page) functions
// hand it out.
template <typename Char>
std::basic_string<Char> NameOut(const std::u16string& name)
{
    if constexpr (std::is_same_v<Char, char>)
        return WideToAnsi(name);
    else
        return name;
}

// Value data as the wide or the narrow functions hand it out: the narrow
// ones see strings in the ANSI code page.
template <typename Char>
std::vector<BYTE> DataOut(DWORD type, const std::vector<BYTE>& bytes)
{
    if constexpr (std::is_same_v<Char, char>)
        if (IsStringType(type))
            return WideBytesToAnsi(bytes);
    return bytes;
}

// Any file name argument as the UTF-8 path of this system.
std::string FileArg(const WCHAR* file) { return WideToUtf8(WideArg(file)); }
// A null name becomes an empty string, which SaveKey rejects itself; the other operations pass it
// on to CHive::Open.
std::string FileArg(const char* file) { return file ? AnsiToUtf8(file) : std::string(); }

// ---- the operations, on UTF-16 names ----

LSTATUS OpenKey(HKEY key, const std::u16string& subKey, REGSAM access, bool create, PHKEY result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // The result was cleared first, so every failure from here on leaves the caller with a null
    // handle.
    KeyRef ref;
    if (DWORD e = Resolve(key, &ref))
        return e;
    auto path = SplitPath(subKey);
    for (const auto& part : path)
        if (part.size() > kRegMaxKeyName)
            return ERROR_INVALID_PARAMETER;
    // Must come before the rights are worked out: the path may lead into a mounted hive, and it is
    // that hive's writability that counts, not the root's.
    EnterMount(&ref, &path);
    access = NormaliseAccess(access, ref.hive->IsWritable());
    if ((access & kWriteRights) && !ref.hive->IsWritable())
        return ERROR_ACCESS_DENIED;
    KeyId id = 0;
    bool created = false;
    // The new handle gets the rights asked for in this call; those of the handle it starts from
    // are not consulted.
    const DWORD e = create ? ref.hive->CreatePath(ref.id, path, &id, &created) : ref.hive->OpenPath(ref.id, path, &id);
    if (e)
        return e;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = AddHandle(KeyRef{ref.hive, id, access});
    return ERROR_SUCCESS;
}

LSTATUS QueryValue(HKEY key, const std::u16string& name, DWORD* type, std::vector<BYTE>* bytes)
{
    KeyRef ref;
    if (DWORD e = ResolveFor(key, KEY_QUERY_VALUE, &ref))
        return e;
    return ref.hive->QueryValue(ref.id, name, type, bytes);
}

LSTATUS SetValue(HKEY key, const std::u16string& name, DWORD type, const BYTE* data, size_t size)
{
    if (name.size() > kRegMaxValueName)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (DWORD e = ResolveFor(key, KEY_SET_VALUE, &ref))
        return e;
    return ref.hive->SetValue(ref.id, name, type, data, size);
}

LSTATUS DeleteValue(HKEY key, const std::u16string& name)
{
    KeyRef ref;
    if (DWORD e = ResolveFor(key, KEY_SET_VALUE, &ref))
        return e;
    return ref.hive->DeleteValue(ref.id, name);
}

// Finds the key below a handle without opening a handle to it.
LSTATUS Locate(HKEY key, const std::u16string& subKey, KeyRef* ref)
{
    // ref is moved along in steps: first the handle's own key, then perhaps the top of a mounted
    // hive, finally the key found. Its access field remains that of the starting handle.
    if (DWORD e = Resolve(key, ref))
        return e;
    auto path = SplitPath(subKey);
    EnterMount(ref, &path);
    return ref->hive->OpenPath(ref->id, path, &ref->id);
}

// Each hive's top has the id kRootKey, so this is true for the top of a mounted hive as well as
// for a predefined root.
bool IsTopOfHive(const KeyRef& ref) { return ref.id == kRootKey; }

LSTATUS DeleteKey(HKEY key, const std::u16string& subKey)
{
    KeyRef ref;
    if (DWORD e = Locate(key, subKey, &ref))
        return e;
    if (IsTopOfHive(ref))
        return ERROR_ACCESS_DENIED;
    return ref.hive->DeleteLeaf(ref.id);
}

LSTATUS DeleteTree(HKEY key, const WCHAR* subKeyOrNull, bool keepWhenNoSubKey)
{
    const std::u16string subKey = WideArg(subKeyOrNull);
    KeyRef ref;
    if (DWORD e = Locate(key, subKey, &ref))
        return e;
    // The key itself survives only when no subkey was named and the caller wants that.
    // RegDeleteTree on a handle with a null subkey empties the key; SHDeleteKey with the same
    // arguments removes it. A hive's top can therefore be emptied but not deleted.
    const bool keep = subKey.empty() && keepWhenNoSubKey;
    if (IsTopOfHive(ref) && !keep)
        return ERROR_ACCESS_DENIED;
    return ref.hive->DeleteTree(ref.id, keep);
}

LSTATUS CopyKey(HKEY source, const std::u16string& subKey, HKEY destination)
{
    KeyRef from, to;
    if (DWORD e = Locate(source, subKey, &from))
        return e;
    if (DWORD e = Resolve(destination, &to))
        return e;
    RegTree tree;
    // The source is read completely before anything is written. Copying a key into its own subtree
    // thus ends, and no two hives are locked at once. The source key's own name is not created;
    // its values and subkeys go straight into the destination.
    if (DWORD e = from.hive->ReadTree(from.id, &tree))
        return e;
    return to.hive->MergeTree(to.id, tree);
}

LSTATUS EnumKey(HKEY key, DWORD index, std::u16string* name, FILETIME* lastWriteTime)
{
    KeyRef ref;
    if (DWORD e = ResolveFor(key, KEY_ENUMERATE_SUB_KEYS, &ref))
        return e;
    std::uint64_t lastWrite = 0;
    if (DWORD e = ref.hive->EnumKey(ref.id, index, name, &lastWrite))
        return e;
    if (lastWriteTime)
        *lastWriteTime = U64ToFileTime(lastWrite);
    return ERROR_SUCCESS;
}

LSTATUS EnumValue(HKEY key, DWORD index, RegValue* value)
{
    KeyRef ref;
    if (DWORD e = ResolveFor(key, KEY_QUERY_VALUE, &ref))
        return e;
    return ref.hive->EnumValue(ref.id, index, value);
}

LSTATUS QueryInfo(HKEY key, RegKeyInfo* info)
{
    KeyRef ref;
    if (DWORD e = ResolveFor(key, KEY_QUERY_VALUE, &ref))
        return e;
    return ref.hive->QueryInfo(ref.id, info);
}

// Each output is optional. Classes and security descriptors are not stored, so their sizes are
// reported as 0.
void FillInfo(const RegKeyInfo& info, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values,
              DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    if (subKeys)
        *subKeys = info.subKeys;
    if (maxSubKeyLen)
        *maxSubKeyLen = info.maxSubKeyLen;
    if (maxClassLen)
        *maxClassLen = 0;
    if (values)
        *values = info.values;
    if (maxValueNameLen)
        *maxValueNameLen = info.maxValueNameLen;
    if (maxValueLen)
        *maxValueLen = info.maxValueLen;
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime)
        *lastWriteTime = U64ToFileTime(info.lastWrite);
}

// Keys have no class, so the caller gets an empty string, and nothing is written to a buffer of
// size 0.
template <typename Char>
void ClearClass(Char* className, DWORD* classSize)
{
    if (className && classSize && *classSize > 0)
        className[0] = 0;
    if (classSize)
        *classSize = 0;
}

LSTATUS SaveKey(HKEY key, const std::string& file)
{
    KeyRef ref;
    if (DWORD e = Resolve(key, &ref))
        return e;
    if (file.empty())
        return ERROR_INVALID_PARAMETER;
    RegTree tree;
    // Read before the file is created, so a key that cannot be read leaves no file behind.
    if (DWORD e = ref.hive->ReadTree(ref.id, &tree))
        return e;
    DWORD err = 0;
    // NewFile refuses a file that already exists. That return comes before the unlink below, which
    // can therefore only remove a file made by this call.
    auto out = CHive::Open(file, CHive::OpenMode::NewFile, &err);
    if (!out)
        return err;
    DWORD e = out->ReplaceTree(kRootKey, tree);
    // Flushes the written tree into the saved file, and only when writing it succeeded.
    if (!e)
        e = out->Checkpoint();
    // Drops the only reference, so the database is closed before a half-written file is removed.
    out.reset();
    if (e)
        ::unlink(file.c_str());
    return e;
}

LSTATUS RestoreKey(HKEY key, const std::string& file)
{
    KeyRef ref;
    if (DWORD e = Resolve(key, &ref))
        return e;
    // Checked before the file is opened, so a read-only target is refused whatever the file holds.
    if (!ref.hive->IsWritable())
        return ERROR_PRIVILEGE_NOT_HELD;
    DWORD err = 0;
    auto in = CHive::Open(file, CHive::OpenMode::Existing, &err);
    if (!in)
        return err;
    RegTree tree;
    // The whole file is read into memory before the target is touched. A file that cannot be read
    // leaves the key as it was, and ReplaceTree then swaps the contents in one transaction.
    if (DWORD e = in->ReadTree(kRootKey, &tree))
        return e;
    in.reset();
    return ref.hive->ReplaceTree(ref.id, tree);
}

LSTATUS LoadKey(HKEY key, const std::u16string& subKey, const std::string& file)
{
    const auto root = PredefinedRoot(key);
    if (!root || (*root != Root::LocalMachine && *root != Root::Users))
        return ERROR_INVALID_PARAMETER;
    const auto path = SplitPath(subKey);
    // A hive can be mounted only directly below the root, under a single name, because EnterMount
    // looks at the first part alone.
    if (path.size() != 1 || path[0].size() > kRegMaxKeyName)
        return ERROR_INVALID_PARAMETER;
    auto rootHive = HiveOf(*root);
    if (!rootHive->IsWritable())
        return ERROR_PRIVILEGE_NOT_HELD;
    KeyId existing = 0;
    // A real key of that name would be hidden behind the mount, so it is refused.
    if (rootHive->OpenPath(kRootKey, path, &existing) == ERROR_SUCCESS)
        return ERROR_ALREADY_EXISTS;
    DWORD err = 0;
    auto hive = CHive::Open(file, CHive::OpenMode::Existing, &err);
    if (!hive)
        return err;
    std::lock_guard lock(S().lock);
    const std::u16string fold = FoldName(path[0]);
    // Looked up only now, under the same lock as the insertion, so two threads loading the same
    // name cannot both succeed. The loser's hive is closed as it goes out of scope.
    for (const auto& m : S().mounts)
        if (m.root == *root && m.fold == fold)
            return ERROR_ALREADY_EXISTS;
    S().mounts.push_back(Mount{*root, fold, std::move(hive)});
    return ERROR_SUCCESS;
}

LSTATUS UnLoadKey(HKEY key, const std::u16string& subKey)
{
    const auto root = PredefinedRoot(key);
    if (!root || (*root != Root::LocalMachine && *root != Root::Users))
        return ERROR_INVALID_PARAMETER;
    const auto path = SplitPath(subKey);
    if (path.size() != 1)
        return ERROR_INVALID_PARAMETER;
    // HiveOf takes the state lock itself, so this has to stay above the lock_guard.
    if (!HiveOf(*root)->IsWritable())
        return ERROR_PRIVILEGE_NOT_HELD;
    std::lock_guard lock(S().lock);
    const std::u16string fold = FoldName(path[0]);
    auto& mounts = S().mounts;
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        if (it->root != *root || it->fold != fold)
            continue;
        // An open handle into the hive, to its top or any key below, blocks the unload. Hives are
        // compared by object, so handles into other hives do not matter.
        for (const auto& [h, ref] : S().handles)
            if (ref.hive == it->hive)
                return ERROR_ACCESS_DENIED;
        // The erase invalidates the iterator, so the function must return at once.
        mounts.erase(it);
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

// ---- the narrow and wide forms of the calls that hand out names and data ----

template <typename Char>
LSTATUS QueryValueEx(HKEY key, const std::u16string& name, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    DWORD t = 0;
    std::vector<BYTE> bytes;
    if (DWORD e = QueryValue(key, name, &t, &bytes))
        return e;
    // Set before the data is copied, so the type is known even when the buffer turns out too
    // small.
    if (type)
        *type = t;
    // Conversion comes before the size check, so sizes are those of the caller's form: a REG_SZ
    // "ab" stored in 6 bytes with its terminator is reported as 3 to the narrow call.
    return CopyData(DataOut<Char>(t, bytes), data, dataSize);
}

template <typename Char>
LSTATUS EnumKeyEx(HKEY key, DWORD index, Char* name, DWORD* nameSize, Char* className, DWORD* classSize,
                  FILETIME* lastWriteTime)
{
    std::u16string s;
    if (DWORD e = EnumKey(key, index, &s, lastWriteTime))
        return e;
    ClearClass(className, classSize);
    return CopyName(NameOut<Char>(s), name, nameSize);
}

template <typename Char>
LSTATUS EnumValueEx(HKEY key, DWORD index, Char* name, DWORD* nameSize, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    RegValue v;
    if (DWORD e = EnumValue(key, index, &v))
        return e;
    // The name is mandatory and comes first; if it does not fit, type and data stay untouched. If
    // only the data does not fit, name and type have already been filled in.
    if (DWORD e = CopyName(NameOut<Char>(v.name), name, nameSize))
        return e;
    if (type)
        *type = v.type;
    return CopyData(DataOut<Char>(v.type, v.data), data, dataSize);
}

// The narrow code page has one byte per character, so the lengths hold for
// both forms.
template <typename Char>
LSTATUS QueryInfoKey(HKEY key, Char* className, DWORD* classSize, DWORD* subKeys, DWORD* maxSubKeyLen,
                     DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen,
                     DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    RegKeyInfo info;
    if (DWORD e = QueryInfo(key, &info))
        return e;
    ClearClass(className, classSize);
    FillInfo(info, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen, maxValueLen, securityDescriptorSize,
             lastWriteTime);
    return ERROR_SUCCESS;
}

} // namespace

// ---- keys ----

LSTATUS RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD, REGSAM access, PHKEY result)
{
    return OpenKey(key, WideArg(subKey), access, false, result, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, PHKEY result)
{
    return OpenKey(key, AnsiArg(subKey), access, false, result, nullptr);
}

LSTATUS RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD, WCHAR*, DWORD, REGSAM access, const SECURITY_ATTRIBUTES*,
                        PHKEY result, DWORD* disposition)
{
    return OpenKey(key, WideArg(subKey), access, true, result, disposition);
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, const SECURITY_ATTRIBUTES*,
                        PHKEY result, DWORD* disposition)
{
    return OpenKey(key, AnsiArg(subKey), access, true, result, disposition);
}

LSTATUS RegCloseKey(HKEY key)
{
    // Closing a predefined key does nothing and succeeds. For other handles the entry is erased,
    // so a second close of the same number gives ERROR_INVALID_HANDLE.
    if (PredefinedRoot(key))
        return ERROR_SUCCESS;
    std::lock_guard lock(S().lock);
    return S().handles.erase(reinterpret_cast<ULONG_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegOpenCurrentUser(REGSAM access, PHKEY result)
{
    return OpenKey(HKEY_CURRENT_USER, u"", access, false, result, nullptr);
}

LSTATUS RegOpenUserClassesRoot(HANDLE token, DWORD, REGSAM access, PHKEY result)
{
    // Only the current user's classes are available, asked for with a null token. The key is
    // created when missing, so a first call can succeed in a fresh hive.
    if (token != nullptr) {
        if (result)
            *result = nullptr;
        return ERROR_INVALID_HANDLE;
    }
    return OpenKey(HKEY_CURRENT_USER, u"Software\\Classes", access, true, result, nullptr);
}

LSTATUS RegDeleteKeyW(HKEY key, const WCHAR* subKey) { return DeleteKey(key, WideArg(subKey)); }
LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) { return DeleteKey(key, AnsiArg(subKey)); }

LSTATUS RegDeleteTreeW(HKEY key, const WCHAR* subKey) { return DeleteTree(key, subKey, true); }
LSTATUS RegDeleteTreeA(HKEY key, const char* subKey)
{
    // A null subkey is passed on as null; DeleteTree treats it like an empty one.
    if (!subKey)
        return DeleteTree(key, nullptr, true);
    const std::u16string w = AnsiArg(subKey);
    return DeleteTree(key, w.c_str(), true);
}

LSTATUS SHDeleteKeyW(HKEY key, const WCHAR* subKey)
{
    const std::u16string w = WideArg(subKey);
    return DeleteTree(key, w.c_str(), false);
}
LSTATUS SHDeleteKeyA(HKEY key, const char* subKey)
{
    const std::u16string w = AnsiArg(subKey);
    return DeleteTree(key, w.c_str(), false);
}

LSTATUS SHCopyKeyW(HKEY source, const WCHAR* subKey, HKEY destination, DWORD)
{
    return CopyKey(source, WideArg(subKey), destination);
}
LSTATUS SHCopyKeyA(HKEY source, const char* subKey, HKEY destination, DWORD)
{
    return CopyKey(source, AnsiArg(subKey), destination);
}

LSTATUS RegFlushKey(HKEY key)
{
    KeyRef ref;
    if (DWORD e = Resolve(key, &ref))
        return e;
    // Checkpoint works on the whole hive and takes no key, so a handle whose key has been deleted
    // must be caught here.
    if (DWORD e = ref.hive->CheckKey(ref.id))
        return e;
    return ref.hive->Checkpoint();
}

// ---- values ----

LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    // Char occurs in none of the parameter types, so it has to be named. In the enumeration calls
    // it is deduced from the name and class buffers.
    return QueryValueEx<WCHAR>(key, WideArg(name), type, data, dataSize);
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    return QueryValueEx<char>(key, AnsiArg(name), type, data, dataSize);
}

LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    // Null data with size 0 is allowed and stores an empty value.
    if (!data && dataSize)
        return ERROR_NOACCESS;
    return SetValue(key, WideArg(name), type, data, dataSize);
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize)
        return ERROR_NOACCESS;
    // Only string types are stored as UTF-16. Other types keep their bytes unchanged, whichever
    // form of the call wrote them.
    if (IsStringType(type)) {
        const auto wide = AnsiBytesToWide(data, dataSize);
        return SetValue(key, AnsiArg(name), type, wide.data(), wide.size());
    }
    return SetValue(key, AnsiArg(name), type, data, dataSize);
}

LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name) { return DeleteValue(key, WideArg(name)); }
LSTATUS RegDeleteValueA(HKEY key, const char* name) { return DeleteValue(key, AnsiArg(name)); }

// ---- enumeration ----

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameSize, DWORD*, WCHAR* className, DWORD* classSize,
                      FILETIME* lastWriteTime)
{
    return EnumKeyEx(key, index, name, nameSize, className, classSize, lastWriteTime);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* className, DWORD* classSize,
                      FILETIME* lastWriteTime)
{
    return EnumKeyEx(key, index, name, nameSize, className, classSize, lastWriteTime);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize)
{
    return EnumValueEx(key, index, name, nameSize, type, data, dataSize);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize)
{
    return EnumValueEx(key, index, name, nameSize, type, data, dataSize);
}

LSTATUS RegQueryInfoKeyW(HKEY key, WCHAR* className, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLen,
                         DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen,
                         DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    return QueryInfoKey(key, className, classSize, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen,
                        maxValueLen, securityDescriptorSize, lastWriteTime);
}

LSTATUS RegQueryInfoKeyA(HKEY key, char* className, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLen,
                         DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen,
                         DWORD* securityDescriptorSize, FILETIME* lastWriteTime)
{
    return QueryInfoKey(key, className, classSize, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen,
                        maxValueLen, securityDescriptorSize, lastWriteTime);
}

// ---- hives ----

LSTATUS RegSaveKeyW(HKEY key, const WCHAR* file, const SECURITY_ATTRIBUTES*) { return SaveKey(key, FileArg(file)); }
LSTATUS RegSaveKeyA(HKEY key, const char* file, const SECURITY_ATTRIBUTES*) { return SaveKey(key, FileArg(file)); }
LSTATUS RegRestoreKeyW(HKEY key, const WCHAR* file, DWORD) { return RestoreKey(key, FileArg(file)); }
LSTATUS RegRestoreKeyA(HKEY key, const char* file, DWORD) { return RestoreKey(key, FileArg(file)); }
LSTATUS RegLoadKeyW(HKEY key, const WCHAR* subKey, const WCHAR* file)
{
    return LoadKey(key, WideArg(subKey), FileArg(file));
}
LSTATUS RegLoadKeyA(HKEY key, const char* subKey, const char* file)
{
    return LoadKey(key, AnsiArg(subKey), FileArg(file));
}
LSTATUS RegUnLoadKeyW(HKEY key, const WCHAR* subKey) { return UnLoadKey(key, WideArg(subKey)); }
LSTATUS RegUnLoadKeyA(HKEY key, const char* subKey) { return UnLoadKey(key, AnsiArg(subKey)); }

std::vector<RegDamagedHive> RegTakeDamagedHives()
{
    // Damage is noticed only when a hive is opened, so these two are opened now even if nobody has
    // used them yet. The Users hive is reported only if something else opened it. Both calls must
    // precede the lock.
    HiveOf(Root::CurrentUser);
    HiveOf(Root::LocalMachine);
    std::lock_guard lock(S().lock);
    // Empties the list while returning it, so each damaged hive is reported once.
    return std::exchange(S().damaged, {});
}

std::string DescribeDamagedHive(const RegDamagedHive& hive)
{
    return "The settings in " + hive.path + " could not be read and were started afresh.\nThe damaged file was kept as " +
           hive.keptAs + ".";
}

// Afterwards old handles give ERROR_INVALID_HANDLE, loaded hives have to be loaded again, and the
// standard hives reopen on next use. An operation still running keeps its hive open through its
// own KeyRef. Damage not yet reported stays on the list.
void RegCloseAllHives()
{
    std::lock_guard lock(S().lock);
    S().handles.clear();
    S().mounts.clear();
    S().currentUser.reset();
    S().localMachine.reset();
    S().users.reset();
}

// Works out the path only; it neither opens the hive nor creates the folder.
std::string RegCurrentUserFolder() { return HiveFolder(Root::CurrentUser); }
