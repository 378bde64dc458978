/*
 * Reads, writes, lists and deletes registry data through the narrow registry calls, converting
 * names and texts between UTF-16 and ANSI on the way. A cRegistry object is first given its root,
 * section, value name and type, and its methods then act on that place; SetRegValue and
 * GetRegValue do this in one call with a temporary object. Failures surface in two ways: creating,
 * deleting and opening for writing raise an error, while reading falls back to a default and
 * listing to an empty result. Restoring a key from a file runs between enabling and resetting two
 * privileges, which share one process-wide token.
 */
#include "launcher/registry/Registry.h"

#include "platform/base/CodePage.h"
#include "platform/reg/Registry.h"
#include "platform/sync/Handle.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Privileges.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace zem::launcher {

namespace {

// The rights the launcher opens keys with for writing: query, set, create
// subkey, enumerate, notify, create link.
constexpr REGSAM kWriteAccess = 0x3F;

HKEY RootKey(DWORD root) { return reinterpret_cast<HKEY>(RegPredefinedValue(static_cast<LONG>(root))); }

std::string Ansi(const std::u16string& s) { return WideToAnsi(s); }

// Closes a key when the scope ends.
class KeyHolder {
public:
    KeyHolder() = default;
    ~KeyHolder() { Close(); }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    // Hands the address to an open or create call. A key already held is not closed first, so use
    // it only while the holder is empty.
    HKEY* Out() { return &m_key; }
    HKEY get() const { return m_key; }
    void Close()
    {
        if (m_key)
            RegCloseKey(m_key);
        // Cleared so that the destructor does not close the same key again after an explicit
        // Close.
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// The "%" rule: a text that holds an environment reference is stored as
// REG_EXPAND_SZ: a "%" and another "%" at least two characters after it.
bool HoldsReference(const std::u16string& text)
{
    const size_t first = text.find(u'%');
    if (first == std::u16string::npos)
        return false;
    // "%A%" has its second sign at index 2 and counts; in "50%%" the search starts at index 4,
    // past both signs, and finds nothing.
    return text.find(u'%', first + 2) != std::u16string::npos;
}

// Widens a SHORT to LONG. Any other kind of value gives nullopt, and SetValue then writes no
// number.
std::optional<LONG> IntegerOf(const Variant& v)
{
    if (auto* s = std::get_if<SHORT>(&v))
        return *s;
    if (auto* l = std::get_if<LONG>(&v))
        return *l;
    return std::nullopt;
}

std::u16string ProgramName()
{
    return AnsiToWide(program_invocation_short_name ? program_invocation_short_name : "");
}

// Missing high bytes count as zero and bytes after the fourth are ignored: 2C 01 gives 300, FF FF
// FF FF gives -1.
LONG Le32(const std::vector<BYTE>& b)
{
    DWORD v = 0;
    for (size_t i = 0; i < 4 && i < b.size(); ++i)
        v |= static_cast<DWORD>(b[i]) << (8 * i);
    return static_cast<LONG>(v);
}

// The first byte is the highest, so short data fill from the top: 01 02 gives 0x01020000, not
// 0x0102.
LONG Be32(const std::vector<BYTE>& b)
{
    DWORD v = 0;
    for (size_t i = 0; i < 4 && i < b.size(); ++i)
        v |= static_cast<DWORD>(b[i]) << (8 * (3 - i));
    return static_cast<LONG>(v);
}

// The text of narrow string data without its final zero; inner zeros stay.
std::u16string NarrowText(const std::vector<BYTE>& data)
{
    // Drops one zero at most. The multi-string "a\0b\0\0" therefore keeps the separators and one
    // closing zero.
    size_t n = data.size();
    if (n > 0 && data[n - 1] == 0)
        --n;
    return AnsiToWide(std::string_view(reinterpret_cast<const char*>(data.data()), n));
}

std::u16string ExpandNarrow(const std::u16string& text)
{
    const std::string ansi = Ansi(text);
    // With no buffer the call returns the size needed, final zero included; 0 means failure, and
    // the text goes back unexpanded.
    const DWORD n = ExpandEnvironmentStringsA(ansi.c_str(), nullptr, 0);
    if (n == 0)
        return text;
    std::string out(n, '\0');
    // A different size means the result changed between the two calls, for instance because a
    // variable did, so the unexpanded text is returned instead of a cut one.
    if (ExpandEnvironmentStringsA(ansi.c_str(), out.data(), n) != n)
        return text;
    out.resize(n - 1);
    return AnsiToWide(out);
}

std::vector<std::u16string> SubKeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Set anew on each pass, because the call replaces the buffer size with the length of the
        // name it found.
        DWORD size = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(AnsiToWide(std::string_view(name, strnlen(name, size))));
    }
    return names;
}

// The token kept between enabling and resetting the backup and restore
// privileges.
HANDLE g_privilegeToken = nullptr;

} // namespace

cRegistry::cRegistry() = default;

// Never returns. Callers rely on that: SetValue uses its byte array pointer right after a Raise
// that guards against null.
void cRegistry::Raise(const std::u16string& description) const
{
    throw RaisedError(kRegistryErrorNumber, ProgramName() + u".cRegistry", description);
}

std::u16string cRegistry::ClassKeyText() const
{
    // The root is shown as a signed number, so 0x80000000 appears in messages as -2147483648.
    const std::string s = std::to_string(static_cast<LONG>(m_classKey));
    return std::u16string(s.begin(), s.end());
}

// Tells whether the key can be opened for querying; a key that exists but refuses that right also
// gives false.
bool cRegistry::KeyExists() const
{
    KeyHolder key;
    return RegOpenKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, KEY_QUERY_VALUE, key.Out()) ==
           ERROR_SUCCESS;
}

// An existing key is simply opened, so the result is true whether or not the key is new; the
// disposition is not looked at.
bool cRegistry::CreateKey()
{
    KeyHolder key;
    DWORD disposition = 0;
    if (RegCreateKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, nullptr, 0, kWriteAccess, nullptr,
                        key.Out(), &disposition) != ERROR_SUCCESS)
        Raise(u"Failed to create registry Key: '" + m_sectionKey);
    return true;
}

// RegDeleteKeyA refuses a key that still has subkeys, so that case raises too. DeleteKeyAndSubKeys
// empties the key first.
bool cRegistry::DeleteKey()
{
    if (RegDeleteKeyA(RootKey(m_classKey), Ansi(m_sectionKey).c_str()) != ERROR_SUCCESS)
        Raise(u"Failed to delete registry Key: '" + ClassKeyText() + u"',Section: '" + m_sectionKey);
    return true;
}

// Opens the key without creating it, so a missing key raises just as a missing value does.
bool cRegistry::DeleteValue()
{
    KeyHolder key;
    if (RegOpenKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, kWriteAccess, key.Out()) != ERROR_SUCCESS)
        Raise(u"Failed to open key '" + ClassKeyText() + u"',Section: '" + m_sectionKey + u"' for delete access");
    if (RegDeleteValueA(key.get(), Ansi(m_valueKey).c_str()) != ERROR_SUCCESS)
        Raise(u"Failed to delete registry Key: '" + ClassKeyText() + u"',Section: '" + m_sectionKey + u"',Key: '" +
              m_valueKey);
    return true;
}

// Converts by the type found in the registry, not by the type set on the object. Any failure gives
// m_default.
Variant cRegistry::Value()
{
    KeyHolder key;
    if (RegOpenKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
        return m_default;
    const std::string name = Ansi(m_valueKey);
    DWORD type = 0, size = 0;
    // Asks only for type and size, so that the buffer can be made to fit before the data are
    // fetched.
    const LSTATUS q = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (q != ERROR_SUCCESS && q != ERROR_MORE_DATA)
        return m_default;
    // The data as they are now; a value that changed size since the size
    // query fails here rather than handing out part of it.
    std::vector<BYTE> data(size);
    DWORD got = size;
    if (RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
        return m_default;
    data.resize(got);
    // The type found replaces the one set before, so a later SetValue on the same object works
    // with the type just read.
    m_valueType = static_cast<LONG>(type);
    switch (type) {
    case REG_SZ:
    case REG_MULTI_SZ: return NarrowText(data);
    // The caller receives the text with its environment references replaced; the stored text keeps
    // them.
    case REG_EXPAND_SZ: return ExpandNarrow(NarrowText(data));
    case REG_DWORD: return Le32(data);
    case REG_DWORD_BIG_ENDIAN: return Be32(data);
    default: return VbArray<BYTE>(std::move(data));
    }
}

// Creates the key if needed, then writes according to m_valueType. A type without a case of its
// own writes no value, though the key exists by then.
void cRegistry::SetValue(const Variant& value)
{
    KeyHolder key;
    DWORD disposition = 0;
    if (RegCreateKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, nullptr, 0, kWriteAccess, nullptr,
                        key.Out(), &disposition) != ERROR_SUCCESS)
        Raise(u"Failed to set registry value Key: '" + ClassKeyText() + u"',Section: '" + m_sectionKey + u"',Key: '" +
              m_valueKey + u"' to value: '" + VbText(value) + u"'");
    const std::string name = Ansi(m_valueKey);
    switch (m_valueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const std::u16string text = VbText(value);
        const std::string data = Ansi(text);
        // The text decides between the two string types, whichever of them was set. The size
        // counts the final zero, so "abc" is stored as 4 bytes.
        RegSetValueExA(key.get(), name.c_str(), 0, HoldsReference(text) ? REG_EXPAND_SZ : REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), static_cast<DWORD>(data.size() + 1));
        break;
    }
    case REG_BINARY: {
        // Only a byte array can be stored as binary; a text or a number raises, with the key
        // already created.
        const auto* bytes = std::get_if<VbArray<BYTE>>(&value);
        if (!bytes)
            Raise(u"Failed to set registry value Key: '" + ClassKeyText() + u"',Section: '" + m_sectionKey +
                  u"',Key: '" + m_valueKey + u"' to value: '" + VbText(value) + u"'");
        RegSetValueExA(key.get(), name.c_str(), 0, REG_BINARY, bytes->Items().data(),
                       static_cast<DWORD>(bytes->Count()));
        break;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        // Both types store the number least significant byte first, as a
        // REG_DWORD: this writer knows no big-endian form.
        if (const auto n = IntegerOf(value)) {
            // Going through the unsigned type keeps the bit pattern of negative numbers: -1 is
            // stored as FF FF FF FF and 300 as 2C 01 00 00.
            const auto v = static_cast<DWORD>(*n);
            const BYTE le[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                                static_cast<BYTE>(v >> 24)};
            RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, le, 4);
        }
        break;
    default: break;
    }
    m_lastValue = value;
}

// A key that cannot be opened is reported like one without values: an empty list, count 0 and
// true.
bool cRegistry::EnumerateValues(std::vector<std::u16string>& names, LONG& count)
{
    names.clear();
    count = 0;
    KeyHolder key;
    if (RegOpenKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return true;
    DWORD longest = 0;
    RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                     nullptr, nullptr);
    // The longest length reported leaves out the final zero, hence the extra character. With no
    // values the buffer still has one element.
    std::vector<char> buffer(longest + 1);
    for (DWORD i = 0;; ++i) {
        // The call overwrites size with the name's length, so the full buffer size is restored
        // before each value.
        DWORD size = static_cast<DWORD>(buffer.size());
        if (RegEnumValueA(key.get(), i, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(AnsiToWide(std::string_view(buffer.data(), size)));
    }
    count = static_cast<LONG>(names.size());
    return true;
}

// Lists direct subkeys only, and treats a key that cannot be opened as one without subkeys.
bool cRegistry::EnumerateSections(std::vector<std::u16string>& names, LONG& count)
{
    names.clear();
    count = 0;
    KeyHolder key;
    // Listing subkeys needs the enumerate right beside the query right.
    if (RegOpenKeyExA(RootKey(m_classKey), Ansi(m_sectionKey).c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return true;
    names = SubKeyNames(key.get());
    count = static_cast<LONG>(names.size());
    return true;
}

void cRegistry::CreateEXEAssociation(const std::u16string& exePath, const std::u16string& className,
                                     const std::u16string& classDescription, const std::u16string& extension,
                                     const std::u16string& openMenuText, bool supportPrint,
                                     const std::u16string& printMenuText, bool supportNew,
                                     const std::u16string& newMenuText, bool supportInstall,
                                     const std::u16string& installMenuText, LONG defaultIconIndex)
{
    // The program path trimmed and quoted.
    std::u16string path = exePath;
    // Only spaces are trimmed. The quotes added below keep a path with spaces together as one
    // argument on the command line: C:\a b.exe becomes "C:\a b.exe".
    while (!path.empty() && path.front() == u' ')
        path.erase(path.begin());
    while (!path.empty() && path.back() == u' ')
        path.pop_back();
    if (path.empty() || path.front() != u'"')
        path.insert(path.begin(), u'"');
    // The length test matters for an empty path: it holds a single quote by now, which would
    // otherwise pass as its own closing quote.
    if (path.size() < 2 || path.back() != u'"')
        path.push_back(u'"');

    // Writes the default value of a key under the classes root, which is what the empty value name
    // selects. Each call uses a new object, so nothing carries over.
    auto write = [&](const std::u16string& keyPath, const std::u16string& text) {
        cRegistry r;
        r.SetClassKey(kHKeyClassesRoot);
        r.SetSectionKey(keyPath);
        r.SetValueType(REG_SZ);
        r.SetValueKey(u"");
        r.SetValue(text);
    };
    // The extension is passed without its dot: "txt" gives the key ".txt", whose default value
    // names the class that holds the verbs.
    write(u"." + extension, className);
    write(className, classDescription);
    write(className + u"\\shell\\open", openMenuText.empty() ? u"&Open" : openMenuText);
    // The single "%" of "%1" is no reference by the rule above, so the command stays REG_SZ unless
    // the path itself adds another "%".
    write(className + u"\\shell\\open\\command", path + u" \"%1\"");
    // Each optional verb is written only when asked for; a false flag leaves keys from an earlier
    // registration in place.
    if (supportPrint) {
        write(className + u"\\shell\\print", printMenuText.empty() ? u"&Print" : printMenuText);
        write(className + u"\\shell\\print\\command", path + u" /p \"%1\"");
    }
    if (supportInstall) {
        write(className + u"\\shell\\add", installMenuText.empty() ? u"&Install " + extension : installMenuText);
        write(className + u"\\shell\\add\\command", path + u" /a \"%1\"");
    }
    if (supportNew) {
        write(className + u"\\shell\\new", newMenuText.empty() ? u"&New" : newMenuText);
        write(className + u"\\shell\\new\\command", path + u" /n \"%1\"");
    }
    // A negative index means that no icon is registered. Index 0 gives the quoted path followed by
    // ",0".
    if (defaultIconIndex >= 0) {
        const std::string index = std::to_string(defaultIconIndex);
        write(className + u"\\DefaultIcon", path + u"," + std::u16string(index.begin(), index.end()));
    }
}

void cRegistry::CreateAdditionalEXEAssociations(const std::u16string& className, const std::vector<Variant>& items)
{
    // Items come in threes: verb name, menu text, command. The count is checked before anything is
    // written, and an empty list passes.
    if (items.size() % 3 != 0)
        throw RaisedError(kRegistryErrorNumber, ProgramName() + u".cRegistry",
                          u"Invalid parameter list passed to CreateAdditionalEXEAssociations - expected "
                          u"Name/Text/Command");
    // The verbs hang below the class key, so that key must exist first; CreateEXEAssociation
    // creates it.
    cRegistry probe;
    probe.SetClassKey(kHKeyClassesRoot);
    probe.SetSectionKey(className);
    if (!probe.KeyExists())
        throw RaisedError(kRegistryErrorNumber, ProgramName() + u".cRegistry",
                          u"Error - attempt to create additional associations before class defined.");
    for (size_t i = 0; i < items.size(); i += 3) {
        const std::u16string verb = className + u"\\shell\\" + VbText(items[i]);
        SetRegValue(kHKeyClassesRoot, verb, u"", VbText(items[i + 1]), REG_SZ);
        SetRegValue(kHKeyClassesRoot, verb + u"\\command", u"", VbText(items[i + 2]), REG_SZ);
    }
}

// Reads the first two characters as a hexadecimal byte and ignores the rest. "F" is padded to "0F"
// and gives 15, "1a" gives 1 * 16 + 10 = 26, and an empty text gives 0.
SHORT cRegistry::HexToDec(const std::u16string& text)
{
    std::u16string digits = text.size() == 1 ? u"0" + text : text;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        const char16_t upper = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
        const size_t at = std::u16string_view(u"ABCDEF").find(upper);
        // Position in "ABCDEF" counted from 1, plus 9; a character that is no
        // digit counts as position 0.
        return (at == std::u16string_view::npos ? 0 : static_cast<int>(at) + 1) + 9;
    };
    if (digits.size() < 2)
        return 0;
    return static_cast<SHORT>(digit(digits[0]) * 16 + digit(digits[1]));
}

void SetRegValue(DWORD root, const std::u16string& keyPath, const std::u16string& valueName, const Variant& value,
                 LONG valueType)
{
    cRegistry r;
    r.SetClassKey(root);
    r.SetSectionKey(keyPath);
    r.SetValueType(valueType);
    r.SetValueKey(valueName);
    r.SetValue(value);
}

// When the value cannot be read, the result is the default that a new cRegistry starts with.
Variant GetRegValue(DWORD root, const std::u16string& keyPath, const std::u16string& valueName, LONG valueType)
{
    cRegistry r;
    r.SetClassKey(root);
    r.SetSectionKey(keyPath);
    r.SetValueType(valueType);
    r.SetValueKey(valueName);
    return r.Value();
}

// Works depth first, since a key can be deleted only once its own subkeys are gone. The key at
// keyPath itself and its values stay.
void DeleteSubKeys(DWORD root, const std::u16string& keyPath)
{
    KeyHolder key;
    if (RegOpenKeyExA(RootKey(root), Ansi(keyPath).c_str(), 0, KEY_ALL_ACCESS, key.Out()) != ERROR_SUCCESS)
        return;
    // All names first: deleting while enumerating by index would skip keys.
    for (const auto& name : SubKeyNames(key.get())) {
        DeleteSubKeys(root, keyPath + u"\\" + name);
        RegDeleteKeyA(key.get(), Ansi(name).c_str());
    }
}

void DeleteKeyAndSubKeys(DWORD root, std::u16string keyPath)
{
    // Without this, "A\B\" would split into the parent "A\B" and an empty name.
    if (!keyPath.empty() && keyPath.back() == u'\\')
        keyPath.pop_back();
    DeleteSubKeys(root, keyPath);
    // The last part is deleted through its parent: "A\B\C" opens "A\B" and deletes "C". A path
    // without a backslash lies directly under the root.
    const size_t slash = keyPath.rfind(u'\\');
    if (slash == std::u16string::npos) {
        RegDeleteKeyA(RootKey(root), Ansi(keyPath).c_str());
        return;
    }
    KeyHolder parent;
    if (RegOpenKeyExA(RootKey(root), Ansi(keyPath.substr(0, slash)).c_str(), 0, KEY_ALL_ACCESS, parent.Out()) !=
        ERROR_SUCCESS)
        return;
    RegDeleteKeyA(parent.get(), Ansi(keyPath.substr(slash + 1)).c_str());
}

// Leaves the token open in g_privilegeToken for ResetBackupRestorePrivileges, so the two calls
// belong together. Error numbers 13801 to 13804 tell which step failed.
void EnableBackupRestorePrivileges()
{
    const std::u16string source = u"CCSysRegistry:setBackupAndRestorePriviliges";
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        throw RaisedError(13801, source, u"Opening process token failed.");
    // TOKEN_PRIVILEGES declares room for one entry only; this struct has the same layout with two,
    // and count must match the entries filled in.
    struct {
        DWORD count;
        LUID_AND_ATTRIBUTES entries[2];
    } list{};
    list.count = 2;
    if (!LookupPrivilegeValueA(nullptr, "SeRestorePrivilege", &list.entries[0].Luid)) {
        // The token is not in the global yet, so each failing step has to close it itself.
        CloseHandle(token);
        throw RaisedError(13802, source, u"Looking up restore privilege failed.");
    }
    if (!LookupPrivilegeValueA(nullptr, "SeBackupPrivilege", &list.entries[1].Luid)) {
        CloseHandle(token);
        throw RaisedError(13803, source, u"Looking up backup privilege failed.");
    }
    list.entries[0].Attributes = SE_PRIVILEGE_ENABLED;
    list.entries[1].Attributes = SE_PRIVILEGE_ENABLED;
    if (!AdjustTokenPrivileges(token, FALSE, reinterpret_cast<const TOKEN_PRIVILEGES*>(&list), sizeof(list), nullptr,
                               nullptr)) {
        CloseHandle(token);
        throw RaisedError(13804, source, u"Adjusting new privileges failed.");
    }
    // A second enable without a reset in between would otherwise leak the earlier token.
    if (g_privilegeToken)
        CloseHandle(g_privilegeToken);
    g_privilegeToken = token;
}

void ResetBackupRestorePrivileges()
{
    HANDLE token = g_privilegeToken;
    // Cleared before anything can raise, so the closed handle is not used again. A reset without a
    // preceding enable finds no token and raises 13805.
    g_privilegeToken = nullptr;
    // TRUE disables all privileges of the token, not just the two enabled before.
    const BOOL ok = token && AdjustTokenPrivileges(token, TRUE, nullptr, 0, nullptr, nullptr);
    if (token)
        CloseHandle(token);
    if (!ok)
        throw RaisedError(13805, u"CCSysRegistry:resetBackupAndRestorePriviliges", u"Resetting new privileges failed.");
}

// Replaces the key's contents with those of the file, creating the key if it is missing. Raised
// errors become false, so false can also mean that the restore worked but the privileges could not
// be reset.
bool RestoreKeyFromFile(DWORD root, const std::u16string& keyPath, const std::u16string& fileName)
{
    KeyHolder key;
    try {
        EnableBackupRestorePrivileges();
        const std::string path = Ansi(keyPath);
        LSTATUS e = RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_ALL_ACCESS, key.Out());
        // Only a missing key is created. Other open errors skip the restore but still reach the
        // reset below.
        if (e == ERROR_FILE_NOT_FOUND)
            e = RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
        bool restored = false;
        if (e == ERROR_SUCCESS)
            restored = RegRestoreKeyA(key.get(), Ansi(fileName).c_str(), REG_FORCE_RESTORE) == ERROR_SUCCESS;
        // Closed by hand so that the key opened under the privileges is gone before they are
        // reset.
        key.Close();
        ResetBackupRestorePrivileges();
        return restored;
    } catch (const RaisedError&) {
        return false;
    }
}

} // namespace zem::launcher
