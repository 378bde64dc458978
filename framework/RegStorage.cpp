/*
 * Stores typed values in the Windows registry below a hive and root path that can be exchanged.
 * The opening methods set the path members and end in Reopen, which replaces the one open key that
 * value reads and writes use. Reads pass through QueryRaw, which refuses anything longer than the
 * caller's buffer, and the typed readers add their own checks of type and length. Numbers are laid
 * out byte by byte with GetLe and PutLe, and the wide-string methods convert to and from ANSI
 * text. Listing and deleting whole keys work by path with handles of their own, so they do not
 * need the store's key to be open.
 */
#include "framework/RegStorage.h"

#include "framework/Buffer.h"
#include "framework/CheckedRecord.h"
#include "framework/InterfaceIds.h"
#include "framework/LogWrapper.h"
#include "framework/SettingsRoot.h"
#include "framework/StringW.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/WString.h"

#include <cstring>
#include <vector>

namespace {

// KEY_WOW64_32KEY selects the 32-bit registry view, so 32-bit and 64-bit programs that use it meet
// the same keys.
constexpr REGSAM kFullAccess = KEY_ALL_ACCESS | KEY_WOW64_32KEY;
constexpr DWORD kMaxSubkeyNameBytes = 1000;
// The extra byte is for the terminating zero, which RegEnumValueA needs room for but does not
// count in the returned size.
constexpr DWORD kMaxValueNameBytes = kRegMaxValueName + 1;

// An empty subkey yields the root without a trailing backslash: "A" and "" give "A", "A" and "B"
// give "A\B".
std::string JoinPath(const std::string& root, const std::string& subkey)
{
    return subkey.empty() ? root : root + "\\" + subkey;
}

// Deletes every subkey of hive\path, depth first. A key that cannot be
// opened has nothing to delete; a subkey that cannot be deleted is skipped.
bool DeleteSubkeys(HKEY hive, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, path.c_str(), 0, kFullAccess, &key) != ERROR_SUCCESS)
        return true;
    bool ok = true;
    std::vector<char> name(kMaxSubkeyNameBytes);
    // Deleting moves the later subkeys down, so the index stays put after a success and advances
    // only past a key that would not go. With a, b, c and b undeletable: a goes at 0, b fails at
    // 0, c goes at 1, and the next call at 1 ends the loop with false.
    for (DWORD index = 0;;) {
        // The call overwrites size with the length of the name found, so it must be set to the
        // full capacity again for each round.
        DWORD size = kMaxSubkeyNameBytes;
        if (RegEnumKeyExA(key, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::string child(name.data(), size);
        // The recursion comes first because RegDeleteKeyA refuses a key that still has subkeys.
        // The child's values need no separate step; they go with the key.
        if (!DeleteSubkeys(hive, path + "\\" + child))
            ok = false;
        if (RegDeleteKeyA(key, child.c_str()) != ERROR_SUCCESS) {
            ok = false;
            ++index;
        }
    }
    RegCloseKey(key);
    return ok;
}

// Uses the same index rule as DeleteSubkeys. A key that cannot be opened counts as success.
bool DeleteValues(HKEY hive, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, path.c_str(), 0, kFullAccess, &key) != ERROR_SUCCESS)
        return true;
    bool ok = true;
    std::vector<char> name(kMaxValueNameBytes);
    for (DWORD index = 0;;) {
        DWORD size = kMaxValueNameBytes;
        if (RegEnumValueA(key, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The unnamed default value is listed with size 0 and is deleted through the empty name.
        if (RegDeleteValueA(key, std::string(name.data(), size).c_str()) != ERROR_SUCCESS) {
            ok = false;
            ++index;
        }
    }
    RegCloseKey(key);
    return ok;
}

} // namespace

// A constructor cannot return the result of opening; callers who need it ask IsOpen. OpenKey
// creates a missing key, so even a store meant for reading leaves one behind where the user may
// write.
CRegStorage::CRegStorage(const std::string& subkey)
{
    GetSettingsRoot(m_hRootHive, m_rootPath);
    OpenKey(subkey.c_str());
}

CRegStorage::CRegStorage(HKEY rootHive, const std::string& rootPath, const std::string& subkey)
    : m_hRootHive(rootHive), m_rootPath(rootPath)
{
    OpenKey(subkey.c_str());
}

CRegStorage::~CRegStorage()
{
    CloseKey();
}

HRESULT CRegStorage::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    // The two interfaces are separate base subobjects with different addresses, so each IID needs
    // its own cast.
    return AnswerQuery(iid, out,
                       {{IID_IStorageRead, static_cast<IStorageRead*>(this)},
                        {IID_IStorageWrite, static_cast<IStorageWrite*>(this)}});
}

void CRegStorage::CloseKey()
{
    if (m_hKey) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

// The old key is closed before the new one is tried, so after a failure the store has no key and
// cannot go on writing to the previous place.
LSTATUS CRegStorage::Reopen(bool create)
{
    CloseKey();
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key if it exists and otherwise creates it along with missing
    // parents.
    LSTATUS rc = create ? RegCreateKeyExA(m_hRootHive, m_fullPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          kFullAccess, nullptr, &key, nullptr)
                        : RegOpenKeyExA(m_hRootHive, m_fullPath.c_str(), 0, kFullAccess, &key);
    // A hive this user may only read (the machine's, for an ordinary user):
    // the settings an administrator keeps there are still read; every write
    // through the key is refused.
    if (rc == ERROR_ACCESS_DENIED)
        rc = RegOpenKeyExA(m_hRootHive, m_fullPath.c_str(), 0, KEY_READ, &key);
    // An absent key is an expected answer when only opening, so this path returns the code without
    // a log entry.
    if (!create) {
        if (rc == ERROR_SUCCESS)
            m_hKey = key;
        return rc;
    }
    if (rc != ERROR_SUCCESS) {
        GetAppLog().LogAlwaysF("CRegStorage: cannot open or create the key %s (error %d)", m_fullPath.c_str(),
                               static_cast<int>(rc));
        return rc;
    }
    m_hKey = key;
    return ERROR_SUCCESS;
}

// The subkey and full path change even if opening fails, so DeleteKey and Clear then act on the
// new path.
BOOL CRegStorage::OpenSubkey(const char* subkey, bool create)
{
    m_subkey = subkey ? subkey : "";
    m_fullPath = JoinPath(m_rootPath, m_subkey);
    return Reopen(create) == ERROR_SUCCESS;
}

BOOL CRegStorage::OpenKey(const char* subkey)
{
    return OpenSubkey(subkey, true);
}

BOOL CRegStorage::OpenExistingKey(const char* subkey)
{
    return OpenSubkey(subkey, false);
}

// The root and subkey are replaced whether or not the key opens. OpenRoot passes m_subkey itself
// as the argument, so it must not be cleared before the assignment.
LSTATUS CRegStorage::OpenKeyAt(HKEY rootHive, const std::string& rootPath, const std::string& subkey)
{
    m_hRootHive = rootHive;
    m_rootPath = rootPath;
    m_subkey = subkey;
    m_fullPath = JoinPath(m_rootPath, m_subkey);
    return Reopen();
}

BOOL CRegStorage::OpenRoot(int mode)
{
    HKEY hive = nullptr;
    std::string path;
    // A mode that does not resolve leaves the root, the path and the open key as they were.
    if (!ResolveSettingsRoot(mode, hive, path))
        return FALSE;
    return OpenKeyAt(hive, path, m_subkey) == ERROR_SUCCESS;
}

bool CRegStorage::ListSubkeys(const std::string& subkey, std::vector<std::string>& names) const
{
    names.clear();
    HKEY key = nullptr;
    const LSTATUS rc =
        RegOpenKeyExA(m_hRootHive, JoinPath(m_rootPath, subkey).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != ERROR_SUCCESS)
        return false;
    bool ok = true;
    std::vector<char> name(kMaxSubkeyNameBytes);
    for (DWORD index = 0;; ++index) {
        DWORD size = kMaxSubkeyNameBytes;
        const LSTATUS e = RegEnumKeyExA(key, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS)
            break;
        // Names gathered before the error stay in the list, so false means that it may be
        // incomplete.
        if (e != ERROR_SUCCESS) {
            ok = false;
            break;
        }
        names.emplace_back(name.data(), size);
    }
    RegCloseKey(key);
    return ok;
}

// The results of the first two steps are not needed: RegDeleteKeyA fails while a subkey remains,
// so its result covers a subkey that was skipped.
bool CRegStorage::DeleteKey()
{
    DeleteSubkeys(m_hRootHive, m_fullPath);
    DeleteValues(m_hRootHive, m_fullPath);
    return RegDeleteKeyA(m_hRootHive, m_fullPath.c_str()) == ERROR_SUCCESS;
}

// The key itself survives, so the store's open handle stays usable afterwards.
bool CRegStorage::Clear()
{
    DeleteSubkeys(m_hRootHive, m_fullPath);
    return DeleteValues(m_hRootHive, m_fullPath);
}

bool CRegStorage::DeleteValue(const char* name)
{
    return m_hKey && RegDeleteValueA(m_hKey, name) == ERROR_SUCCESS;
}

// On failure read is 0 and the type is not set. A value longer than size fails as a whole: 6
// stored bytes do not yield their first 4 to a 4-byte buffer.
bool CRegStorage::QueryRaw(const char* name, void* buffer, DWORD size, DWORD& read, DWORD* type) const
{
    read = 0;
    if (!m_hKey)
        return false;
    DWORD valueType = 0;
    DWORD bytes = size;
    if (RegQueryValueExA(m_hKey, name, nullptr, &valueType, static_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return false;
    // A query without a buffer only reports the size; never take that as data.
    if (bytes > size || (!buffer && bytes))
        return false;
    read = bytes;
    if (type)
        *type = valueType;
    return true;
}

// ---- reads ---------------------------------------------------------------

BOOL CRegStorage::ReadDword(const char* name, DWORD* value)
{
    if (!value)
        return FALSE;
    // Only a REG_DWORD of exactly 4 bytes is a DWORD: a shorter binary value
    // would leave stale bytes in the variable, a longer one would not fit.
    BYTE bytes[4];
    DWORD read = 0, type = 0;
    // The type counts as well as the length, so 4 bytes stored as REG_BINARY are refused. The
    // value is assembled low byte first: 01 02 00 00 reads as 513.
    if (!QueryRaw(name, bytes, sizeof(bytes), read, &type) || type != REG_DWORD || read != sizeof(bytes))
        return FALSE;
    *value = static_cast<DWORD>(GetLe(bytes, 4));
    return TRUE;
}

// Reading into a local leaves the caller's variable unchanged on failure, a pattern the other
// DWORD-based readers share. The bits are kept, so a stored 0xFFFFFFFF comes back as -1.
BOOL CRegStorage::ReadLong(const char* name, LONG* value)
{
    DWORD v = 0;
    if (!value || !ReadDword(name, &v))
        return FALSE;
    *value = static_cast<LONG>(v);
    return TRUE;
}

BOOL CRegStorage::ReadInt(const char* name, int* value)
{
    DWORD v = 0;
    if (!value || !ReadDword(name, &v))
        return FALSE;
    *value = static_cast<int>(v);
    return TRUE;
}

BOOL CRegStorage::ReadUInt(const char* name, UINT* value)
{
    DWORD v = 0;
    if (!value || !ReadDword(name, &v))
        return FALSE;
    *value = v;
    return TRUE;
}

BOOL CRegStorage::ReadBool(const char* name, BOOL* value)
{
    DWORD v = 0;
    if (!value || !ReadDword(name, &v))
        return FALSE;
    *value = v ? TRUE : FALSE;
    return TRUE;
}

// The null count makes ReadBinary insist on exactly 2 bytes. The registry type is not checked
// here, unlike in ReadDword.
BOOL CRegStorage::ReadWord(const char* name, WORD* value)
{
    BYTE bytes[2];
    if (!value || !ReadBinary(name, bytes, sizeof(bytes), nullptr))
        return FALSE;
    *value = static_cast<WORD>(GetLe(bytes, 2));
    return TRUE;
}

// Length alone decides, so any 8-byte value is accepted, a REG_QWORD as well as the REG_BINARY
// that WriteUInt64 stores.
BOOL CRegStorage::ReadUInt64(const char* name, UINT64* value)
{
    BYTE bytes[8];
    if (!value || !ReadBinary(name, bytes, sizeof(bytes), nullptr))
        return FALSE;
    *value = GetLe(bytes, 8);
    return TRUE;
}

BOOL CRegStorage::ReadInt64(const char* name, INT64* value)
{
    UINT64 v = 0;
    if (!value || !ReadUInt64(name, &v))
        return FALSE;
    *value = static_cast<INT64>(v);
    return TRUE;
}

BOOL CRegStorage::ReadBinary(const char* name, void* buffer, DWORD size, DWORD* count)
{
    if (count)
        *count = 0;
    if (!buffer && size)
        return FALSE;
    DWORD read = 0;
    if (!QueryRaw(name, buffer, size, read))
        return FALSE;
    // Without a count a shorter value is refused only after its bytes have reached the buffer, so
    // the contents are meaningful only on TRUE.
    if (!count)
        return read == size;
    *count = read;
    return TRUE;
}

BOOL CRegStorage::ReadBinaryChecked(const char* name, void* buffer, DWORD size, DWORD* count)
{
    if (count)
        *count = 0;
    if (!buffer && size)
        return FALSE;
    // A record is 4 bytes longer than its payload. For a size of 10 up to 14 bytes are read, and
    // without a count exactly 14 must come. Reading into a separate vector keeps the caller's
    // buffer untouched until the record has been accepted.
    std::vector<BYTE> record(static_cast<size_t>(size) + 4);
    DWORD read = 0;
    if (!QueryRaw(name, record.data(), static_cast<DWORD>(record.size()), read))
        return FALSE;
    if (!count && read != record.size())
        return FALSE;
    record.resize(read);
    std::vector<BYTE> payload;
    if (!OpenRegCheckedRecord(record, payload))
        return FALSE;
    if (!payload.empty())
        std::memcpy(buffer, payload.data(), payload.size());
    if (count)
        *count = static_cast<DWORD>(payload.size());
    return TRUE;
}

BOOL CRegStorage::ReadString(const char* name, std::string& value)
{
    std::vector<char> area(kMaxStringBytes, '\0');
    DWORD read = 0, type = 0;
    if (!QueryRaw(name, area.data(), kMaxStringBytes, read, &type) || type != REG_SZ)
        return FALSE;
    // Registry strings need not end in a zero, so the scan is bounded by the bytes read as well.
    // The bytes "ab", zero, "cd" give "ab".
    size_t n = 0;
    while (n < read && n < area.size() && area[n])
        ++n;
    value.assign(area.data(), n);
    return TRUE;
}

// The + 1 stores the terminating zero. ReadString takes 4,096 bytes, so the longest text that
// reads back is 4,095 characters.
BOOL CRegStorage::WriteString(const char* name, const std::string& value)
{
    if (!m_hKey)
        return FALSE;
    return RegSetValueExA(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

BOOL CRegStorage::ReadBstr(const char* name, BSTR* value)
{
    std::string text;
    if (!value || !ReadString(name, text))
        return FALSE;
    const std::u16string wide = AnsiToWide(text);
    BSTR copy = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    // The caller's pointer is set only once the copy exists. An empty string still yields an
    // allocated BSTR, so null here means that memory ran out.
    if (!copy)
        return FALSE;
    *value = copy;
    return TRUE;
}

BOOL CRegStorage::ReadStringW(const char* name, IStringW* value)
{
    if (!value)
        return FALSE;
    BSTR text = nullptr;
    if (!ReadBstr(name, &text))
        return FALSE;
    value->Assign(text);
    SysFreeString(text);
    return TRUE;
}

// Asks for the size first, then reads. If the value grows between the two calls QueryRaw fails; if
// it shrinks, the last SetSize trims the buffer. The buffer may already have been resized when
// FALSE is returned.
BOOL CRegStorage::ReadBuffer(const char* name, IBuffer* buffer)
{
    if (!buffer || !m_hKey)
        return FALSE;
    DWORD size = 0;
    // The size must fit the positive range of LONG, which SetSize takes.
    if (RegQueryValueExA(m_hKey, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size > 0x7FFFFFFFu)
        return FALSE;
    buffer->SetSize(static_cast<LONG>(size));
    // SetSize's outcome is checked through GetSize, so that QueryRaw is not given more room than
    // the buffer has.
    if (buffer->GetSize() != static_cast<LONG>(size))
        return FALSE;
    DWORD read = 0;
    if (!QueryRaw(name, buffer->GetData(), size, read))
        return FALSE;
    buffer->SetSize(static_cast<LONG>(read));
    return TRUE;
}

// ---- writes --------------------------------------------------------------

BOOL CRegStorage::WriteDword(const char* name, DWORD value)
{
    if (!m_hKey)
        return FALSE;
    BYTE bytes[4];
    PutLe(bytes, value, 4);
    return RegSetValueExA(m_hKey, name, 0, REG_DWORD, bytes, sizeof(bytes)) == ERROR_SUCCESS;
}

// The signed value keeps its bits: -1 is stored as 0xFFFFFFFF, which ReadLong turns back into -1.
BOOL CRegStorage::WriteLong(const char* name, LONG value)
{
    return WriteDword(name, static_cast<DWORD>(value));
}

BOOL CRegStorage::WriteInt(const char* name, int value)
{
    return WriteDword(name, static_cast<DWORD>(value));
}

BOOL CRegStorage::WriteUInt(const char* name, UINT value)
{
    return WriteDword(name, value);
}

BOOL CRegStorage::WriteBool(const char* name, BOOL value)
{
    return WriteDword(name, value ? 1u : 0u);
}

// Stored as 2 bytes of REG_BINARY, so it must be read back with ReadWord; ReadDword refuses it.
BOOL CRegStorage::WriteWord(const char* name, WORD value)
{
    BYTE bytes[2];
    PutLe(bytes, value, 2);
    return WriteBinary(name, bytes, sizeof(bytes));
}

BOOL CRegStorage::WriteUInt64(const char* name, UINT64 value)
{
    BYTE bytes[8];
    PutLe(bytes, value, 8);
    return WriteBinary(name, bytes, sizeof(bytes));
}

BOOL CRegStorage::WriteInt64(const char* name, INT64 value)
{
    return WriteUInt64(name, static_cast<UINT64>(value));
}

// Null data is allowed with size 0 and stores an empty value. Other writers rely on the test for
// an open key made here.
BOOL CRegStorage::WriteBinary(const char* name, const void* data, DWORD size)
{
    if (!m_hKey || (!data && size))
        return FALSE;
    return RegSetValueExA(m_hKey, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Pairs with ReadBinaryChecked; a value written by plain WriteBinary lacks the record form
// expected there.
BOOL CRegStorage::WriteBinaryChecked(const char* name, const void* data, DWORD size)
{
    if (!data && size)
        return FALSE;
    const std::vector<BYTE> record =
        MakeRegCheckedRecord(std::span<const BYTE>(static_cast<const BYTE*>(data), size));
    return WriteBinary(name, record.data(), static_cast<DWORD>(record.size()));
}

// A null value is stored as an empty string. The text is kept as ANSI, so characters outside the
// code page do not survive the round trip through ReadBstr.
BOOL CRegStorage::WriteBstr(const char* name, const WCHAR* value)
{
    return WriteString(name, WideToAnsi(std::u16string_view(value ? value : u"", WStrLen(value))));
}

BOOL CRegStorage::WriteStringW(const char* name, IStringW* value)
{
    if (!value)
        return FALSE;
    return WriteBstr(name, value->GetString());
}

BOOL CRegStorage::WriteBuffer(const char* name, IBuffer* buffer)
{
    if (!buffer)
        return FALSE;
    const LONG size = buffer->GetSize();
    // A negative size is written as 0, since the cast to DWORD would otherwise turn -1 into
    // 4,294,967,295 bytes.
    return WriteBinary(name, buffer->GetData(), static_cast<DWORD>(size < 0 ? 0 : size));
}
