/*
 * Keeps the ordered list of servers in the registry as values numbered from Address0, with
 * CRegSerialize moving one record at a time. Load reads up to the first missing number, replaces
 * passwords stored as typed, and adds the default entries in memory while the stored version is
 * old. Save removes the entry values, writes the list again from 0 and then stores the version,
 * which ends the merging. The lock here covers just the default source, not the records.
 */
#include "client/core/AddressBook1.h"
#include "client/core/ServerLoginKeys.h"

#include "framework/LogWrapper.h"
#include "framework/Md5.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "platform/sys/Privileges.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sourceLock;
CAddressBook1::DefaultEntrySource g_defaultSource; // guarded by g_sourceLock

std::string ValueName(int n)
{
    // Room for the longest result: 7 letters, up to 11 characters of a 32-bit int and the
    // terminator make 19.
    char name[32];
    std::snprintf(name, sizeof(name), "Address%d", n);
    return name;
}

std::string BookKeyPath()
{
    // Only the path is used from this call; the hive comes from GetAddressBookHive, which picks it
    // by mode.
    HKEY hive = nullptr;
    std::string path;
    GetSettingsRoot(hive, path);
    return path + "\\" + kAddressBookKey;
}

// "Address" followed by a canonical decimal number.
bool IsEntryValueName(const char* name)
{
    const std::string text(name);
    // The bare word "Address" is refused, as at least one digit must follow. Leading zeros pass,
    // so Address007 counts as an entry and Save removes it too.
    if (text.size() <= 7 || text.compare(0, 7, "Address") != 0)
        return false;
    for (size_t i = 7; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

DWORD ReadVersion()
{
    CRegStorage root;
    DWORD version = 0;
    // A store without the value counts as version 0, the lowest there is.
    return root.ReadDword("Version", &version) ? version : 0;
}

void WriteVersion()
{
    CRegStorage root;
    root.WriteDword("Version", kAddressBookVersion);
}

} // namespace

HKEY GetAddressBookHive(int mode) { return (mode == 1 || mode == 2) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Mode 3 is the one mode that asks for an administrator. Load checks this before it rewrites a
// password, Save before it touches the book.
bool CanWriteAddressBook(int mode) { return mode != 3 || IsUserAnAdmin(); }

template <class T>
typename CRegSerialize<T>::Result CRegSerialize<T>::Read(HKEY hive, const std::string& keyPath,
                                                         const std::string& valueName)
{
    Close();
    // Read access only: a user who may not change the machine's hive still
    // reads the book kept there.
    if (RegOpenKeyExA(hive, keyPath.c_str(), 0, KEY_READ, &m_hKey) != ERROR_SUCCESS) {
        m_hKey = nullptr;
        return Result::Missing;
    }
    // An image larger than this buffer makes the query fail with a status other than "not found",
    // so it ends as Unreadable.
    std::vector<BYTE> buffer(CAddressBook1::kMaxImageBytes);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buffer.size());
    const LSTATUS status = RegQueryValueExA(m_hKey, valueName.c_str(), nullptr, &type, buffer.data(), &size);
    Close();
    // The difference matters to Load: Missing ends its walk over the numbers, while Unreadable
    // skips just this one.
    if (status == ERROR_FILE_NOT_FOUND)
        return Result::Missing;
    if (status != ERROR_SUCCESS || type != REG_BINARY)
        return Result::Unreadable;
    return m_pRecord->LoadImage(buffer.data(), size) ? Result::Ok : Result::Unreadable;
}

template <class T>
bool CRegSerialize<T>::Write(HKEY hive, const std::string& keyPath, const std::string& valueName)
{
    Close();
    // The key is created only when it cannot be opened, so the first save of a new book works
    // without a separate set-up step.
    if (RegOpenKeyExA(hive, keyPath.c_str(), 0, KEY_ALL_ACCESS, &m_hKey) != ERROR_SUCCESS &&
        RegCreateKeyExA(hive, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr) !=
            ERROR_SUCCESS) {
        m_hKey = nullptr;
        return false;
    }
    std::vector<BYTE> image;
    image.reserve(4096);
    m_pRecord->SaveImage(image);
    const LSTATUS status = RegSetValueExA(m_hKey, valueName.c_str(), 0, REG_BINARY, image.data(),
                                         static_cast<DWORD>(image.size()));
    Close();
    return status == ERROR_SUCCESS;
}

template <class T>
void CRegSerialize<T>::Close()
{
    if (m_hKey)
        RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

// The member bodies are in this source file, so a further record type needs its own line here to
// link.
template class CRegSerialize<CAddress1>;

void CAddressBook1::SetDefaultEntrySource(DefaultEntrySource source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_defaultSource = std::move(source);
}

void CAddressBook1::InsertAt(const CAddress1& record, int index)
{
    // Any index outside the list means the end: with 3 records, both -1 and 7 insert at 3.
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_records.insert(m_records.begin() + index, record);
}

void CAddressBook1::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_records.erase(m_records.begin() + index);
}

int CAddressBook1::FindByName(const std::string& name) const
{
    // The match is exact, case included, and the first of several equal names wins.
    for (int i = 0; i < GetCount(); ++i)
        if (m_records[i].m_name == name)
            return i;
    return -1;
}

BOOL CAddressBook1::GetByName(const std::string& name, CAddress1& out) const
{
    const int index = FindByName(name);
    if (index < 0)
        return FALSE;
    out = m_records[index];
    return TRUE;
}

void CAddressBook1::Sort()
{
    // Stable, so records with equal names keep their order. Names compare byte by byte, which puts
    // "Zeta" before "alpha".
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const CAddress1& a, const CAddress1& b) { return a.NameLess(b); });
}

void CAddressBook1::Load()
{
    m_records.clear();
    const int mode = ReadSettingsKeyMode();
    const HKEY hive = GetAddressBookHive(mode);
    const std::string keyPath = BookKeyPath();
    // Each value is read into a fresh record: a value that cannot be read is
    // skipped and never repeats the entry before it.
    for (int n = 0; n >= 0; ++n) {
        CAddress1 record;
        CRegSerialize<CAddress1> reader(&record);
        const auto result = reader.Read(hive, keyPath, ValueName(n));
        // The first gap ends the book: with Address0, Address1 and Address3 stored, two entries
        // are loaded.
        if (result == CRegSerialize<CAddress1>::Result::Missing)
            break;
        if (result == CRegSerialize<CAddress1>::Result::Unreadable) {
            GetAppLog().LogAlwaysF("Address book: value Address%d skipped, not a readable entry", n);
            continue;
        }
        // A password older versions kept as typed is replaced by its digest
        // at once; this session keeps it in memory for the logins that need
        // it as typed.
        if (!record.m_password.empty() && !IsPasswordDigestRecord(record.m_password) && CanWriteAddressBook(mode)) {
            // SaveImage makes the digest while writing, so storing the record again is enough, and
            // the password in memory stays as typed.
            CAddress1 kept = record;
            if (!CRegSerialize<CAddress1>(&kept).Write(hive, keyPath, ValueName(n)))
                GetAppLog().LogAlwaysF("Address book: value Address%d could not be rewritten with its digest", n);
        }
        m_records.push_back(record);
    }
    // The passwords found as typed stay usable for the credential login
    // once the book holds only their digests.
    KeepServerLoginPasswords(m_records, false);
    // The version is not written here, so the defaults are merged again at each Load until a Save
    // stores it.
    if (ReadVersion() < kAddressBookVersion)
        MergeDefaults();
}

void CAddressBook1::MergeDefaults()
{
    DefaultEntrySource source;
    {
        // The source is copied under the lock and called outside it, so a source that itself calls
        // SetDefaultEntrySource does not deadlock.
        std::lock_guard<std::mutex> lock(g_sourceLock);
        source = g_defaultSource;
    }
    if (!source)
        return;
    std::vector<CAddress1> defaults;
    for (int number = 7; number <= 10; ++number) {
        std::string text;
        if (!source(number, text))
            continue;
        CAddress1 record;
        // FromText leaves the id alone, so the one made here stays with the entry.
        UuidCreate(&record.m_id);
        record.FromText(text);
        if (record.m_name.empty() || ContainsName(record.m_name))
            continue;
        // ContainsName sees only the book, which does not hold this round's defaults yet. Names
        // repeated among them are caught here, and the lowest number wins.
        bool duplicate = false;
        for (const CAddress1& d : defaults)
            duplicate = duplicate || d.m_name == record.m_name;
        if (!duplicate)
            defaults.push_back(record);
    }
    m_records.insert(m_records.end(), defaults.begin(), defaults.end());
}

bool CAddressBook1::Save() const
{
    // Even when the book itself is not this user's to write: the kept
    // passwords are the user's own.
    KeepServerLoginPasswords(m_records, true);
    const int mode = ReadSettingsKeyMode();
    // A book this user may not write counts as success, and neither entries nor version are
    // touched.
    if (!CanWriteAddressBook(mode))
        return true;
    const HKEY hive = GetAddressBookHive(mode);
    const std::string keyPath = BookKeyPath();

    // Every entry value goes, not only the run from 0 up to the first gap: an
    // entry left behind a gap would come back once the book grows again.
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        std::vector<std::string> names;
        char name[kRegMaxValueName + 1];
        for (DWORD i = 0;; ++i) {
            // The call overwrites the size with the length of the name found, so it must be set
            // again each round or a longer name would no longer fit.
            DWORD nameSize = sizeof(name);
            if (RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            if (IsEntryValueName(name))
                names.emplace_back(name);
        }
        // Deleting waits until the enumeration is over, because removing a value shifts the
        // indexes of those after it and some would be skipped.
        for (const std::string& n : names)
            RegDeleteValueA(key, n.c_str());
        RegCloseKey(key);
    }
    bool written = true;
    for (int n = 0; n < GetCount(); ++n) {
        // The writer takes a pointer it could also load into, and the records are const in this
        // method, so it gets a copy.
        CAddress1 record = m_records[n];
        CRegSerialize<CAddress1> writer(&record);
        // Write stands before the && so that it runs for every record even after one has failed;
        // the result still reports the failure.
        written = writer.Write(hive, keyPath, ValueName(n)) && written;
    }
    // Once this is stored, Load stops merging, so a default entry the user has deleted does not
    // come back.
    WriteVersion();
    return written;
}
