/*
 * Wraps registry keys in shared objects that each own one open handle and its access mask. Path
 * and Key open a key, hand the handle to a child and pass on the parent's silent setting, while
 * the child keeps its parent alive. Operations that need more rights reopen the same key with a
 * wider mask before the system call. Failures go through ReportError, which stores number and
 * text, then raises unless the object is silent. Walking names starts with Paths or Values, which
 * set the mode and index that NextName advances for UniRegistryEnum. Hive calls first try to
 * enable the process privileges.
 */
#include "launcher/registry/UniRegistry.h"

#include "platform/base/Errors.h"
#include "platform/base/Time.h"
#include "platform/sync/Handle.h"
#include "platform/sys/ErrorText.h"
#include "platform/sys/Privileges.h"

#include <vector>

namespace zem::launcher {

namespace {

// Paths and Values pass this to Widen, so a key opened with a narrower mask can still be walked.
constexpr LONG kReadMask = 0x20019;

HKEY PredefinedKey(LONG root) { return reinterpret_cast<HKEY>(RegPredefinedValue(root)); }

// ThisKey, UserClassesRoot and CurrentUserOfThread are absent on purpose: ChooseRoot handles them
// earlier, and a number that is none of these is refused there.
bool IsPredefinedRoot(LONG root)
{
    return root == UniRoot::ClassesRoot || root == UniRoot::CurrentUser || root == UniRoot::LocalMachine ||
           root == UniRoot::Users || root == UniRoot::CurrentConfig;
}

// The system's message text for a number: exactly what the system returns,
// line end included, or nothing.
std::u16string SystemText(LONG number)
{
    std::vector<WCHAR> buffer(65536);
    // The size passed is one less than the buffer. A failed lookup returns 0, which makes the
    // result an empty string.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(number), 0, buffer.data(),
                                   65535, nullptr);
    return std::u16string(buffer.data(), n);
}

const WCHAR* NameArg(const std::u16string& s) { return s.c_str(); }

// Turns the process's own token on for the named privileges when it holds
// them. Whatever the outcome, the registry call that follows decides.
bool EnablePrivileges(std::initializer_list<const char16_t*> names)
{
    if (names.size() == 0)
        return false;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    const size_t count = names.size();
    // Both structures end in a variable-length array, so the size is the offset of that array plus
    // one entry per name. With 12-byte entries, two names need 8 + 24 = 32 bytes here and 4 + 24 =
    // 28 for the token list.
    std::vector<BYTE> setBytes(offsetof(PRIVILEGE_SET, Privilege) + count * sizeof(LUID_AND_ATTRIBUTES));
    std::vector<BYTE> listBytes(offsetof(TOKEN_PRIVILEGES, Privileges) + count * sizeof(LUID_AND_ATTRIBUTES));
    auto* set = reinterpret_cast<PRIVILEGE_SET*>(setBytes.data());
    auto* list = reinterpret_cast<TOKEN_PRIVILEGES*>(listBytes.data());
    set->PrivilegeCount = static_cast<DWORD>(count);
    set->Control = PRIVILEGE_SET_ALL_NECESSARY;
    list->PrivilegeCount = static_cast<DWORD>(count);
    size_t i = 0;
    for (const char16_t* name : names) {
        LUID luid{};
        LookupPrivilegeValueW(nullptr, name, &luid);
        set->Privilege[i] = LUID_AND_ATTRIBUTES{luid, 0};
        list->Privileges[i] = LUID_AND_ATTRIBUTES{luid, SE_PRIVILEGE_ENABLED};
        ++i;
    }
    BOOL enabled = FALSE;
    bool result = false;
    // With PRIVILEGE_SET_ALL_NECESSARY, enabled comes back true only when every named privilege is
    // already on, and then the adjustment is skipped.
    if (PrivilegeCheck(token, set, &enabled))
        result = enabled || AdjustTokenPrivileges(token, FALSE, list, 0, nullptr, nullptr);
    CloseHandle(token);
    return result;
}

} // namespace

// ---- the object ----

UniRegistry::Ptr UniRegistry::Create() { return std::make_shared<UniRegistry>(Token{}); }

// Objects are made through Create because Path, Key, Paths, Values and NewEnum call
// shared_from_this, which needs a shared_ptr to own the object already.
UniRegistry::UniRegistry(Token) {}

UniRegistry::~UniRegistry()
{
    if (m_key)
        RegCloseKey(m_key);
    // The parent reference goes with the members, after the key is closed.
}

// Returns normally for 0 and for a silent object, so callers still need their own return after it.
// Since it may raise, they release temporary handles before calling it. Success does not clear the
// stored error, which stays that of the last failure.
void UniRegistry::ReportError(LONG number, const std::u16string& source, const std::u16string& description)
{
    if (number == 0)
        return;
    m_lastError = description.empty() ? SystemText(number) : description;
    m_lastErrorNumber = number;
    if (!m_silent)
        throw RaisedError(number, u"UniRegistry." + source, m_lastError);
}

// Takes ownership of the handle, which the destructor closes. It works once per object: a second
// call, or a null handle, changes nothing.
void UniRegistry::InitChild(const Ptr& parent, HKEY handle, LONG access, bool silent)
{
    if (m_key || !handle)
        return;
    m_key = handle;
    m_parent = parent;
    m_access = access;
    m_silent = silent;
}

// A nonzero mask is taken as given, and 0 copies the parent's current mask. An object without a
// key just remembers the mask, which Path later uses as its default.
void UniRegistry::SetAccess(LONG newValue)
{
    if (newValue != 0) {
        m_access = newValue;
    } else if (m_parent) {
        m_access = m_parent->Access();
    } else {
        ReportError(5, u"Access", u"No parent to inherit from.");
        return;
    }
    if (!m_key)
        return;
    // A null subkey opens the same key again under the new mask. The old handle is closed only
    // after this succeeds, so m_key stays usable when the new rights are refused.
    HKEY reopened = nullptr;
    const LSTATUS e = RegOpenKeyExW(m_key, nullptr, 0, static_cast<REGSAM>(m_access), &reopened);
    if (e != ERROR_SUCCESS) {
        ReportError(static_cast<LONG>(e), u"Access");
        return;
    }
    RegCloseKey(m_key);
    m_key = reopened;
}

// Reopens only when a bit is missing. A mask of 0x1 widened by 0x20019 becomes 0x20019 through
// SetAccess, while 0x2001F already holds those bits and keeps its handle.
void UniRegistry::Widen(LONG bits)
{
    if ((m_access & bits) != bits)
        SetAccess(m_access | bits);
}

// Sets closeAfter only for the two roots opened here. Predefined roots and this object's own m_key
// must not be closed by the caller.
bool UniRegistry::ChooseRoot(LONG root, REGSAM access, LONG userToken, HKEY* handle, bool* closeAfter)
{
    *closeAfter = false;
    if (root == UniRoot::UserClassesRoot || root == UniRoot::CurrentUserOfThread) {
        // The token counts only for UserClassesRoot. It arrives as a 32-bit number and is
        // sign-extended to pointer width before it becomes a handle.
        const LSTATUS e = root == UniRoot::UserClassesRoot
                              ? RegOpenUserClassesRoot(reinterpret_cast<HANDLE>(static_cast<intptr_t>(userToken)), 0,
                                                       access, handle)
                              : RegOpenCurrentUser(access, handle);
        *closeAfter = e == ERROR_SUCCESS;
        return e == ERROR_SUCCESS;
    }
    if (root == UniRoot::ThisKey) {
        *handle = m_key;
        return m_key != nullptr;
    }
    if (IsPredefinedRoot(root)) {
        *handle = PredefinedKey(root);
        return true;
    }
    return false;
}

// Steps 1 and 2 of Path: ERROR_INVALID_HANDLE for a root that cannot be had
// (which the callers end on without a report).
LSTATUS UniRegistry::CreateOrOpen(LONG root, const std::u16string& openPath, REGSAM access, LONG userToken,
                                  HKEY* result)
{
    HKEY rootHandle = nullptr;
    bool closeRoot = false;
    // The value -1 keeps a missing root apart from a failed registry call: Path returns null on it
    // without reporting.
    if (!ChooseRoot(root, access, userToken, &rootHandle, &closeRoot))
        return -1;
    DWORD disposition = 0;
    // Opens the key if it exists and otherwise creates it, along with missing keys on the way. The
    // disposition tells which happened and is kept only on success.
    const LSTATUS e = RegCreateKeyExW(rootHandle, NameArg(openPath), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                      &m_security, result, &disposition);
    if (e == ERROR_SUCCESS)
        m_lastDisposition = static_cast<LONG>(disposition);
    // The result has a handle of its own, so closing the root leaves it valid.
    if (closeRoot)
        RegCloseKey(rootHandle);
    return e;
}

UniRegistry::Ptr UniRegistry::Path(LONG root, const std::u16string& openPath, LONG access, LONG userToken)
{
    // An access of 0 means this object's mask. The child records the mask actually used, so its
    // own children default to that one.
    const LONG effective = access != 0 ? access : m_access;
    HKEY key = nullptr;
    const LSTATUS e = CreateOrOpen(root, openPath, static_cast<REGSAM>(effective), userToken, &key);
    if (e == -1)
        return nullptr;
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"Path");
        return nullptr;
    }
    Ptr child = Create();
    child->InitChild(shared_from_this(), key, effective, m_silent);
    return child;
}

// Tries the same create-or-open as Path with the mask given, then closes the key at once. The
// answer is only true or false: no failure is reported or raised, even when the object is not
// silent. A missing key is created, as in Path.
bool UniRegistry::bCheckReadAccess(LONG root, const std::u16string& openPath, LONG access, LONG userToken)
{
    const LONG effective = access != 0 ? access : m_access;
    HKEY key = nullptr;
    const LSTATUS e = CreateOrOpen(root, openPath, static_cast<REGSAM>(effective), userToken, &key);
    if (e != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Opens without creating, so unlike Path it leaves the registry unchanged. A key that exists but
// refuses query access also gives false.
bool UniRegistry::HasPath(const std::u16string& key)
{
    if (!m_key)
        return false;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(m_key, NameArg(key), 0, KEY_QUERY_VALUE, &sub) != ERROR_SUCCESS)
        return false;
    RegCloseKey(sub);
    return true;
}

// Date 0 stands for no key, and also for a failure when the object is silent.
VbDate UniRegistry::Modified()
{
    if (!m_key)
        return VbDate{0};
    FILETIME written{};
    const LSTATUS e = RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, &written);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"Modified");
        return VbDate{0};
    }
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&written, &st)) {
        ReportError(static_cast<LONG>(GetLastError()), u"Modified");
        return VbDate{0};
    }
    // UTC as stored, without the milliseconds.
    return VbDateFromParts(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

void UniRegistry::Flush()
{
    Widen(KEY_QUERY_VALUE);
    // The status is passed on unchecked because ReportError ignores 0.
    ReportError(RegFlushKey(m_key), u"Flush");
}

// ---- enumeration ----

LONG UniRegistry::KeyCount()
{
    if (!m_key)
        return 0;
    DWORD n = 0;
    const LSTATUS e =
        RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"KeyCount");
        return 0;
    }
    return static_cast<LONG>(n);
}

LONG UniRegistry::ValueCount()
{
    if (!m_key)
        return 0;
    DWORD n = 0;
    const LSTATUS e =
        RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"ValueCount");
        return 0;
    }
    return static_cast<LONG>(n);
}

// The index starts at 0 and ends at KeyCount() - 1; one past the end is reported as an error. Key
// names have at most 255 characters, so 256 leaves room for the final zero, which the returned
// size does not count.
std::u16string UniRegistry::KeyName(LONG index)
{
    if (!m_key)
        return {};
    WCHAR name[256];
    DWORD size = 256;
    const LSTATUS e = RegEnumKeyExW(m_key, static_cast<DWORD>(index), name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"KeyName");
        return {};
    }
    return std::u16string(name, size);
}

std::u16string UniRegistry::ValueName(LONG index)
{
    if (!m_key)
        return {};
    WCHAR name[256];
    DWORD size = 256;
    const LSTATUS e = RegEnumValueW(m_key, static_cast<DWORD>(index), name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"ValueName");
        return {};
    }
    return std::u16string(name, size);
}

// Finds the name by index, then opens that subkey without creating it. Indexes shift when subkeys
// are added or deleted, so an index is good only while the key is unchanged.
UniRegistry::Ptr UniRegistry::Key(LONG index, LONG access)
{
    if (!m_key)
        return nullptr;
    WCHAR name[256];
    DWORD size = 256;
    LSTATUS e = RegEnumKeyExW(m_key, static_cast<DWORD>(index), name, &size, nullptr, nullptr, nullptr, nullptr);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"Key");
        return nullptr;
    }
    const LONG effective = access != 0 ? access : m_access;
    HKEY sub = nullptr;
    e = RegOpenKeyExW(m_key, name, 0, static_cast<REGSAM>(effective), &sub);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"Key");
        return nullptr;
    }
    Ptr child = Create();
    child->InitChild(shared_from_this(), sub, effective, m_silent);
    return child;
}

// Returns this same object, not a copy, with its walk reset to the first subkey. Mode and index
// live in the object, so starting another walk, here or through Values, restarts one still in
// progress.
UniRegistry::Ptr UniRegistry::Paths()
{
    m_enumIndex = 0;
    m_enumMode = 1;
    Widen(kReadMask);
    return shared_from_this();
}

UniRegistry::Ptr UniRegistry::Values()
{
    m_enumIndex = 0;
    m_enumMode = 2;
    Widen(kReadMask);
    return shared_from_this();
}

// Mode 0 means no walk is set up, or the last one ended. The enumerator then gets no owner and its
// first Next yields nothing; a new walk needs Paths or Values again.
UniRegistryEnum UniRegistry::NewEnum()
{
    if (m_enumMode == 0)
        return UniRegistryEnum(nullptr);
    return UniRegistryEnum(shared_from_this());
}

std::optional<std::u16string> UniRegistry::NextName()
{
    LSTATUS e = ERROR_NO_MORE_ITEMS;
    std::u16string name;
    if (m_enumMode == 2) {
        // Value names may be much longer than key names, so this buffer is sized by the value-name
        // limit, not by 256.
        std::vector<WCHAR> buffer(kRegMaxValueName + 1);
        DWORD size = static_cast<DWORD>(buffer.size());
        e = RegEnumValueW(m_key, m_enumIndex, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_SUCCESS)
            name.assign(buffer.data(), size);
    } else if (m_enumMode == 1) {
        WCHAR buffer[256];
        DWORD size = 256;
        e = RegEnumKeyExW(m_key, m_enumIndex, buffer, &size, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_SUCCESS)
            name.assign(buffer, size);
    }
    if (e != ERROR_SUCCESS) {
        // The end of the list, or a failure: either way this walk is over.
        m_enumMode = 0;
        return std::nullopt;
    }
    // Advances only after a name was read. Deleting entries during the walk would shift later ones
    // down and make it skip some.
    ++m_enumIndex;
    return name;
}

// Delivers at most one name per call, into out[0]. Asking for 1 gives S_OK while names last;
// asking for 3 writes one name and returns S_FALSE.
HRESULT UniRegistryEnum::Next(ULONG wanted, Variant* out)
{
    ULONG fetched = 0;
    if (m_owner && out && wanted > 0) {
        if (auto name = m_owner->NextName()) {
            out[0] = std::move(*name);
            fetched = 1;
        }
    }
    return fetched < wanted ? S_FALSE : S_OK;
}

void UniRegistryEnum::iterator::Fetch()
{
    Variant v;
    if (m_enum->Next(1, &v) != S_OK) {
        // A null m_enum marks the iterator as finished.
        m_enum = nullptr;
        return;
    }
    m_current = std::get<std::u16string>(v);
}

// ---- trees and hives ----

bool UniRegistry::Copy(const Ptr& destination, const std::u16string& sourceKey, bool flush)
{
    if (!destination || !destination->m_key || !m_key)
        return false;
    // Copies the subkeys and values below the source key into the destination key. A failure is
    // reported by this object, whereas a failing flush is reported by the destination under its
    // own silent setting.
    const LSTATUS e = SHCopyKeyW(m_key, NameArg(sourceKey), destination->m_key, 0);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"Copy");
        return false;
    }
    if (flush)
        destination->Flush();
    return true;
}

bool UniRegistry::DeletePath(const std::u16string& key)
{
    // An empty path would aim the tree deletion at this key itself, so it is refused.
    if (key.empty() || !m_key)
        return false;
    // Adds the rights for the deletion to the current mask: 0x20019 becomes 0x3001B. The handle is
    // reopened even if the bits were already there, and the wider mask stays afterwards.
    SetAccess(m_access | 0x1000A);
    const LSTATUS e = SHDeleteKeyW(m_key, key.c_str());
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"DeletePath");
        return false;
    }
    return true;
}

namespace {

// Deletes every subkey (with its tree) of parent\subkey through a working
// handle of its own; 0 when all went.
LSTATUS ClearSubKeys(HKEY parent, const WCHAR* subkey)
{
    HKEY work = nullptr;
    // The separate handle carries the rights needed here, whatever mask the parent has. A null
    // subkey opens the parent key itself, which is how DeleteTree calls it.
    LSTATUS status = RegOpenKeyExW(parent, subkey, 0, 0x10009, &work);
    while (status == ERROR_SUCCESS) {
        WCHAR name[256];
        DWORD size = 256;
        // Index 0 is read each time because every deletion moves the next subkey into that place.
        // A failed deletion ends the loop through status, so the same name is not retried forever.
        if (RegEnumKeyExW(work, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        status = SHDeleteKeyW(work, name);
    }
    if (work)
        RegCloseKey(work);
    return status;
}

} // namespace

// Empties the key but keeps it: subkeys go first, then the values. A failure part way leaves what
// was already deleted gone.
bool UniRegistry::DeleteTree()
{
    if (!m_key)
        return false;
    LSTATUS s = ClearSubKeys(m_key, nullptr);
    if (s != ERROR_SUCCESS) {
        ReportError(s, u"DeleteTree");
        return false;
    }
    // Deleting values runs on m_key, so its own mask must hold both bits. For 0x20019 the 0x2 bit
    // is missing and the key is reopened with 0x2001B.
    if ((m_access & 0x2) == 0 || (m_access & 0x8) == 0)
        SetAccess(m_access | 0xA);
    std::vector<WCHAR> buffer(kRegMaxValueName + 1);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        // Reads index 0 again after each deletion, as the rest move down. The unnamed default
        // value comes back as an empty name, which RegDeleteValueW accepts. When the list runs
        // out, s is still 0 and the method succeeds.
        if (RegEnumValueW(m_key, 0, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        s = RegDeleteValueW(m_key, buffer.data());
        if (s != ERROR_SUCCESS)
            break;
    }
    if (s != ERROR_SUCCESS) {
        ReportError(s, u"DeleteTree");
        return false;
    }
    return true;
}

UniRegistry::Ptr UniRegistry::HiveLoad(const std::u16string& filename, LONG root, const std::u16string& path,
                                       LONG access)
{
    // Must come before the load, which needs both privileges enabled. The result is not checked,
    // since RegLoadKeyW itself fails without them.
    EnablePrivileges({u"SeRestorePrivilege", u"SeBackupPrivilege"});
    const LSTATUS e = RegLoadKeyW(PredefinedKey(root), NameArg(path), NameArg(filename));
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"HiveLoad");
        return nullptr;
    }
    // The loaded hive is opened like any other key, with 0 again meaning this object's mask. It
    // stays loaded after the returned object is gone, until HiveUnload is called for the same root
    // and path.
    return Path(root, path, access, 0);
}

bool UniRegistry::HiveSave(const std::u16string& filename)
{
    if (!m_key)
        return false;
    EnablePrivileges({u"SeBackupPrivilege"});
    // The target file must not exist yet, or the call fails. m_security applies to the new file.
    const LSTATUS e = RegSaveKeyW(m_key, NameArg(filename), &m_security);
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"HiveSave");
        return false;
    }
    return true;
}

// The system refuses to unload a hive while keys in it are open. Release the object from HiveLoad
// and its descendants first; a child keeps its parent, and so the parent's handle, alive.
bool UniRegistry::HiveUnload(LONG root, const std::u16string& path)
{
    EnablePrivileges({u"SeRestorePrivilege", u"SeBackupPrivilege"});
    const LSTATUS e = RegUnLoadKeyW(PredefinedKey(root), NameArg(path));
    if (e != ERROR_SUCCESS) {
        ReportError(e, u"HiveUnload");
        return false;
    }
    return true;
}

} // namespace zem::launcher
