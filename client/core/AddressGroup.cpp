/*
 * Holds server groups in memory and converts them to registry text values and back. Slots refer to
 * servers by name, so a server renamed or removed in the address book has to go through
 * RenameServer or RemoveServer too, or the groups keep naming the old entry. ResolveServers turns
 * the names into records only when asked. Save and Load choose the hive by storage mode and meet
 * in ToText and FromText, whose field order must match.
 */
#include "client/core/AddressGroup.h"

#include "client/core/FormatInt.h"
#include "framework/LogWrapper.h"
#include "framework/SettingsRoot.h"

#include <algorithm>
#include <cstdio>

namespace {

// The width is a minimum: 7 gives item07, 100 gives item100. Load and Save both depend on these
// names.
std::string ItemValueName(int n)
{
    char name[32];
    std::snprintf(name, sizeof(name), "item%02d", n);
    return name;
}

// Only the path is used; the hive reported by GetSettingsRoot is dropped, because Load and Save
// take theirs from GetAddressBookHive.
std::string GroupsKeyPath()
{
    HKEY hive = nullptr;
    std::string path;
    GetSettingsRoot(hive, path);
    return path + "\\" + kAddressGroupsKey;
}

// The longest group text read back, terminating zero included.
constexpr DWORD kMaxGroupTextBytes = 4096;

} // namespace

std::string CAddressGroup::GetItem(int slot) const
{
    if (slot < 0 || slot >= kItemCount)
        return std::string();
    return m_items[slot];
}

void CAddressGroup::SetItem(int slot, const std::string& name)
{
    if (slot < 0 || slot >= kItemCount)
        return;
    m_items[slot] = name;
}

void CAddressGroup::RemoveItem(const std::string& name)
{
    for (std::string& item : m_items)
        if (item == name)
            item.clear();
}

void CAddressGroup::RenameItem(const std::string& oldName, const std::string& newName)
{
    for (std::string& item : m_items)
        if (item == oldName)
            item = newName;
}

void CAddressGroup::ResolveServers(const CAddressBook1& book, std::vector<CAddress1>& out) const
{
    out.clear();
    out.reserve(kItemCount);
    for (const std::string& item : m_items) {
        // A fresh record for each slot keeps one lookup's data out of the next, and adding it even
        // after a miss keeps out[i] aligned with slot i.
        CAddress1 record;
        book.GetByName(item, record);
        out.push_back(record);
    }
}

// Writes 67 fields joined by 66 line feeds, empty slots included, so each slot keeps its position.
// A line feed inside a name would shift every field after it.
std::string CAddressGroup::ToText() const
{
    std::string text = m_name;
    text += '\n';
    text += m_dialup;
    text += '\n';
    text += FormatInt(m_number);
    for (const std::string& item : m_items) {
        text += '\n';
        text += item;
    }
    return text;
}

void CAddressGroup::FromText(const std::string& text)
{
    m_name.clear();
    m_dialup.clear();
    const std::vector<std::string> fields = SplitFields(text, '\n');
    size_t next = 0;
    if (next < fields.size())
        m_name = fields[next++];
    if (next < fields.size())
        m_dialup = fields[next++];
    // When the text ends before this field, m_number keeps its old value, which is 0 in the new
    // group Load passes in.
    if (next < fields.size())
        m_number = ParseIntText(fields[next++]);
    for (int slot = 0; slot < kItemCount; ++slot)
        m_items[slot] = next < fields.size() ? fields[next++] : std::string();
}

void CAddressGroupList::InsertAt(const CAddressGroup& group, int index)
{
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_groups.insert(m_groups.begin() + index, group);
}

void CAddressGroupList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_groups.erase(m_groups.begin() + index);
}

int CAddressGroupList::FindByName(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_groups[i].GetName() == name)
            return i;
    return -1;
}

void CAddressGroupList::Sort()
{
    // Groups with equal names keep their relative order. The comparison is case-sensitive, so
    // "Zeta" sorts before "alpha".
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const CAddressGroup& a, const CAddressGroup& b) { return a.NameLess(b); });
}

void CAddressGroupList::RemoveServer(const std::string& name)
{
    for (CAddressGroup& group : m_groups)
        group.RemoveItem(name);
}

std::vector<std::pair<int, int>> CAddressGroupList::RenameServer(const std::string& oldName,
                                                                 const std::string& newName)
{
    // If group 0 holds oldName in slots 0 and 2, the answer is (0,0), (0,2). The indexes are valid
    // only until the list is reordered or resized.
    std::vector<std::pair<int, int>> renamed;
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (int slot = 0; slot < CAddressGroup::kItemCount; ++slot)
            if (m_groups[g].GetItem(slot) == oldName) {
                m_groups[g].SetItem(slot, newName);
                renamed.emplace_back(static_cast<int>(g), slot);
            }
    return renamed;
}

int CAddressGroupList::CreateFromAddressBook(const CAddressBook1& book)
{
    if (!m_groups.empty())
        return GetCount();
    for (int i = 0; i < book.GetCount(); ++i) {
        CAddressGroup group;
        group.SetName(book.GetAt(i).m_name);
        group.SetItem(0, book.GetAt(i).m_name);
        m_groups.push_back(group);
    }
    return book.GetCount();
}

void CAddressGroupList::Load()
{
    m_groups.clear();
    const HKEY hive = GetAddressBookHive(ReadSettingsKeyMode());
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, GroupsKeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Every group that was saved comes back (the list has no count limit);
    // a value that is not text is skipped, not the end of the list.
    std::vector<char> buffer(kMaxGroupTextBytes);
    for (int n = 0; n >= 0; ++n) {
        DWORD type = 0;
        // The query overwrites size with the value's length, so it is reset on every round. A
        // value longer than 4096 bytes fails with ERROR_MORE_DATA and is skipped below.
        DWORD size = kMaxGroupTextBytes;
        const LSTATUS status = RegQueryValueExA(key, ItemValueName(n).c_str(), nullptr, &type,
                                                reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (status == ERROR_FILE_NOT_FOUND)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            GetAppLog().LogAlwaysF("Address groups: value item%02d skipped, not a readable group", n);
            continue;
        }
        // Registry strings may be stored without a terminating zero, so the text ends at the first
        // zero or after size bytes, whichever comes first.
        const std::string text(buffer.data(), std::find(buffer.data(), buffer.data() + size, '\0'));
        CAddressGroup group;
        group.FromText(text);
        m_groups.push_back(group);
    }
    RegCloseKey(key);
}

bool CAddressGroupList::Save() const
{
    const int mode = ReadSettingsKeyMode();
    if (!CanWriteAddressBook(mode))
        return true;
    const HKEY hive = GetAddressBookHive(mode);
    HKEY key = nullptr;
    if (RegCreateKeyExA(hive, GroupsKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // Empties the key but keeps it open. Without this, saving 3 groups over 5 would leave item03
    // and item04 behind, and Load would bring them back.
    RegDeleteTreeA(key, nullptr);
    bool written = true;
    for (int n = 0; n < GetCount(); ++n) {
        const std::string text = m_groups[n].ToText();
        // The write stands before "&& written" so that one failed group does not keep the later
        // ones from being written.
        written = RegSetValueExA(key, ItemValueName(n).c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS &&
                  written;
    }
    RegCloseKey(key);
    return written;
}
