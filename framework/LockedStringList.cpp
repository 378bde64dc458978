/*
 * Keeps strings by index under one lock, growing on write and answering reads outside the list
 * with an empty string.
 */
#include "framework/LockedStringList.h"

bool CLockedStringList::SetAt(int index, const std::string& text)
{
    if (index < 0)
        return false;
    CAutoLock lock(m_lock);
    // Writing index 5 into an empty list makes six entries, the first five empty.
    if (m_items.size() <= static_cast<size_t>(index))
        m_items.resize(static_cast<size_t>(index) + 1);
    m_items[static_cast<size_t>(index)] = text;
    return true;
}

void CLockedStringList::GetAt(std::string* out, int index) const
{
    if (!out)
        return;
    // The text is copied while the lock is held, so a concurrent resize cannot invalidate it.
    CAutoLock lock(m_lock);
    if (index >= 0 && static_cast<size_t>(index) < m_items.size())
        *out = m_items[static_cast<size_t>(index)];
    else
        out->clear();
}

int CLockedStringList::GetCount() const
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_items.size());
}

void CLockedStringList::RemoveAll()
{
    CAutoLock lock(m_lock);
    m_items.clear();
}
