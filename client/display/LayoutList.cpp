/*
 * Keeps display layouts in memory, hands out copies of them and passes them through a store.
 * Whatever touches the list or its cursor holds one lock throughout, so a replacement or load is
 * not seen half done. SetLayouts and a reading Exchange fill the list, which NextLayout then walks
 * in a circle.
 */
#include "client/display/LayoutList.h"

#include "framework/Storage.h"

#include <algorithm>
#include <cstdio>

CDisplayLayout CLayoutList::GetLayout(int index) const
{
    CAutoLock lock(m_lock);
    if (index < 0 || index >= static_cast<int>(m_layouts.size()))
        return CDisplayLayout(0, 0);
    return m_layouts[static_cast<size_t>(index)];
}

std::vector<CDisplayLayout> CLayoutList::GetLayouts() const
{
    CAutoLock lock(m_lock);
    return m_layouts;
}

int CLayoutList::GetCount() const
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_layouts.size());
}

void CLayoutList::SetLayouts(const std::vector<CDisplayLayout>& layouts)
{
    CAutoLock lock(m_lock);
    // Saving writes a count of at most 99: layouts beyond it would be lost
    // at the next start without a word, so the list never holds them.
    const size_t kept = std::min(layouts.size(), static_cast<size_t>(kMaxLayouts));
    m_layouts.assign(layouts.begin(), layouts.begin() + static_cast<std::ptrdiff_t>(kept));
    m_cursor = 0;
}

bool CLayoutList::NextLayout(CDisplayLayout& layout)
{
    CAutoLock lock(m_lock);
    if (m_layouts.empty())
        return false;
    const int count = static_cast<int>(m_layouts.size());
    if (m_cursor < 0 || m_cursor >= count)
        m_cursor = 0;
    layout = m_layouts[static_cast<size_t>(m_cursor)];
    // With three layouts and the cursor at 2, the third is handed out and (2 + 1) % 3 gives 0.
    m_cursor = (m_cursor + 1) % count;
    return true;
}

void CLayoutList::Exchange(CStorage& store, const std::string& prefix)
{
    CAutoLock lock(m_lock);
    const std::string group = prefix.empty() ? GetName() : prefix + "." + GetName();
    store.SetName(group);
    int count = static_cast<int>(m_layouts.size());
    store.ExchangeInt("count", count, 0, kMaxLayouts, "Count");
    // When writing, count still equals the size and nothing changes; when reading, surplus layouts
    // go and blank ones are added for the loop to fill.
    m_layouts.resize(static_cast<size_t>(count), CDisplayLayout(0, 0));
    for (int i = 0; i < count; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, ".layout%02d", i);
        // Built from group each time: prefix "a" and i = 3 give "a.layouts.layout03".
        store.SetName(group + name);
        m_layouts[static_cast<size_t>(i)].Exchange(store, true);
    }
    // A save leaves the cursor alone, so the sequence continues undisturbed.
    if (!store.IsWriting())
        m_cursor = 0;
}

std::string CLayoutList::GetName() const
{
    return "layouts";
}

std::string CLayoutList::GetDescription() const
{
    return "Layouts.";
}

void CLayoutList::Exchange(CStorage& store)
{
    Exchange(store, std::string());
}
