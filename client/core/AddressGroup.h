#pragma once
// Server groups: a named connection set of up to 64 address-book entries
// (one per connection slot), connected together, optionally after dialling a
// dial-up entry. Slots are positions: an emptied slot is not closed up.
//
// Stored form: the values "item%02d" (item00 .. item99, item100 ...) of the
// key addressbook2, each the group's fields joined by line feeds: name,
// dial-up entry, number, then the 64 slot texts.
//
// Not locked: loaded, saved, edited and read on the GUI thread.

#include "client/core/Address1.h"
#include "client/core/AddressBook1.h"

#include <string>
#include <utility>
#include <vector>

class CAddressGroup {
public:
    static constexpr int kItemCount = 64;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const std::string& GetDialupEntry() const { return m_dialup; }
    void SetDialupEntry(const std::string& entry) { m_dialup = entry; }

    // Slots outside 0..63 read as empty and are never written.
    std::string GetItem(int slot) const;
    void SetItem(int slot, const std::string& name);
    void ClearItem(int slot) { SetItem(slot, std::string()); }
    // Empties every slot holding exactly that name.
    void RemoveItem(const std::string& name);
    void RenameItem(const std::string& oldName, const std::string& newName);

    // 64 records in slot order: the first book entry of each slot's name,
    // else a default record.
    void ResolveServers(const CAddressBook1& book, std::vector<CAddress1>& out) const;

    std::string ToText() const;
    void FromText(const std::string& text);
    bool NameLess(const CAddressGroup& other) const { return m_name < other.m_name; }

private:
    std::string m_name;
    int m_number = 0;
    std::string m_dialup;
    std::string m_items[kItemCount];
};

class CAddressGroupList {
public:
    int GetCount() const { return static_cast<int>(m_groups.size()); }
    // Out of range throws std::out_of_range: callers check the count.
    CAddressGroup& GetAt(int index) { return m_groups.at(CheckedIndex(index)); }
    const CAddressGroup& GetAt(int index) const { return m_groups.at(CheckedIndex(index)); }
    void SetAt(const CAddressGroup& group, int index) { m_groups.at(CheckedIndex(index)) = group; }
    void Add(const CAddressGroup& group) { m_groups.push_back(group); }
    // An index outside 0..count appends.
    void InsertAt(const CAddressGroup& group, int index);
    // An index outside the list changes nothing.
    void RemoveAt(int index);
    void RemoveAll() { m_groups.clear(); }
    int FindByName(const std::string& name) const;
    void Sort();

    void RemoveServer(const std::string& name);
    // Every slot naming oldName takes newName; answers those slots as
    // (group index, slot).
    std::vector<std::pair<int, int>> RenameServer(const std::string& oldName, const std::string& newName);
    // With no groups yet: one group per book entry, named after it, the entry
    // in slot 0. Returns the number of groups.
    int CreateFromAddressBook(const CAddressBook1& book);

    // Every readable "item%02d" value in order up to the first missing one;
    // a value that is not a string is skipped.
    void Load();
    // Replaces the whole key; in storage mode 3 only for an administrator
    // (for anyone else nothing is written, which is not a failure). False
    // when the key or a group could not be written.
    bool Save() const;

private:
    static size_t CheckedIndex(int index) { return index < 0 ? size_t(-1) : size_t(index); }

    std::vector<CAddressGroup> m_groups;
};
