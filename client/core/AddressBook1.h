#pragma once
// The address book: the ordered list of the client's servers, owned by the
// network node. Loaded when the tree loads its default settings, saved with
// them and when the address editor is confirmed; the editor works on a copy
// and assigns it back.
//
// Registry: the key AddressBook below the settings root path, one REG_BINARY
// value "Address%d" per entry (consecutive from 0, in list order), in the
// hive the storage mode chooses (modes 0 and 3: the machine's, 1 and 2: the
// user's); the DWORD "Version" (8) in the settings root key itself. The
// machine hive is every local user's to read: the values hold the servers'
// passwords only as their digest records (Md5.h), and a value of an older
// version holding one as typed is rewritten with its digest when loaded. No
// code here logs a record's contents.
//
// Not locked: loaded, saved, edited and read on the GUI thread; other threads
// only ever receive copies of records.

#include "client/core/Address1.h"
#include "platform/reg/Registry.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr const char kAddressBookKey[] = "AddressBook";
inline constexpr const char kAddressGroupsKey[] = "addressbook2";
inline constexpr DWORD kAddressBookVersion = 8;

// The hive of the address book and the groups in storage mode 0..3.
HKEY GetAddressBookHive(int mode);
// Whether the current user may write the address book in that mode.
bool CanWriteAddressBook(int mode);

// Reads and writes one record as a binary registry value.
template <class T>
class CRegSerialize {
public:
    explicit CRegSerialize(T* record) : m_pRecord(record) {}
    virtual ~CRegSerialize() { Close(); }
    CRegSerialize(const CRegSerialize&) = delete;
    CRegSerialize& operator=(const CRegSerialize&) = delete;

    enum class Result { Ok, Missing, Unreadable };

    // Missing: no key or no such value. Unreadable: a value that is not
    // REG_BINARY, longer than 4096 bytes or not a valid image; the record
    // is left as it was.
    Result Read(HKEY hive, const std::string& keyPath, const std::string& valueName);
    bool Write(HKEY hive, const std::string& keyPath, const std::string& valueName);
    void Close();

private:
    T* m_pRecord;
    HKEY m_hKey = nullptr;
};

class CAddressBook1 {
public:
    static constexpr DWORD kMaxImageBytes = 4096;
    // Branding default entries 7..10 in the ";" text form; false when the
    // program has none of that number.
    using DefaultEntrySource = std::function<bool(int number, std::string& text)>;

    CAddressBook1() = default;
    virtual ~CAddressBook1() = default;
    CAddressBook1(const CAddressBook1&) = default;
    CAddressBook1& operator=(const CAddressBook1&) = default;

    void Add(const CAddress1& record) { m_records.push_back(record); }
    // An index outside 0..count appends.
    void InsertAt(const CAddress1& record, int index);
    // An index outside the list changes nothing.
    void RemoveAt(int index);
    void RemoveAll() { m_records.clear(); }
    // Out of range throws std::out_of_range: callers check the count.
    CAddress1& GetAt(int index) { return m_records.at(CheckedIndex(index)); }
    const CAddress1& GetAt(int index) const { return m_records.at(CheckedIndex(index)); }
    void SetAt(const CAddress1& record, int index) { m_records.at(CheckedIndex(index)) = record; }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    int FindByName(const std::string& name) const;
    BOOL GetByName(const std::string& name, CAddress1& out) const;
    bool ContainsName(const std::string& name) const { return FindByName(name) != -1; }
    void Sort();

    // Every readable entry once, in order, up to the first missing value; an
    // unreadable value is skipped. Then, while "Version" is below 8, the
    // branding defaults whose names are new.
    void Load();
    // Replaces every "Address%d" value; in mode 3 only for an administrator
    // (for anyone else nothing is written, which is not a failure). False
    // when an entry could not be written: the caller must not take the
    // stored book for the one it holds.
    bool Save() const;

    // Installed by the program at start-up (the branding texts).
    static void SetDefaultEntrySource(DefaultEntrySource source);

private:
    static size_t CheckedIndex(int index) { return index < 0 ? size_t(-1) : size_t(index); }
    void MergeDefaults();

    std::vector<CAddress1> m_records;
};
