/*
 * Implements the list as a vector of borrowed pointers, with GetAt, SetAt and RemoveAt sharing
 * Valid as their index check. IsEqual and CopyFrom reach the other list only through its
 * interface, so it may be of another class.
 */
#include "framework/StringList.h"

#include <string_view>

int CStringListTmp::GetCount()
{
    return static_cast<int>(m_items.size());
}

const WCHAR* CStringListTmp::GetAt(int index)
{
    return Valid(index) ? m_items[static_cast<size_t>(index)] : u"";
}

BOOL CStringListTmp::IsEqual(IStringList* other)
{
    if (!other || other->GetCount() != GetCount())
        return FALSE;
    for (int i = 0; i < GetCount(); ++i) {
        const WCHAR* a = GetAt(i);
        const WCHAR* b = other->GetAt(i);
        // A string view must not be built from null, so nulls are settled here first.
        if (!a || !b) {
            if (a != b)
                return FALSE;
            continue;
        }
        if (std::u16string_view(a) != std::u16string_view(b))
            return FALSE;
    }
    return TRUE;
}

void CStringListTmp::CopyFrom(IStringList* source)
{
    // Copying from itself must stop here, or the clear below would empty the source before it is
    // read.
    if (source == static_cast<IStringList*>(this))
        return;
    m_items.clear();
    if (!source)
        return;
    const int n = source->GetCount();
    for (int i = 0; i < n; ++i)
        m_items.push_back(source->GetAt(i));
}

void CStringListTmp::Clear()
{
    m_items.clear();
}

void CStringListTmp::Add(const WCHAR* text)
{
    m_items.push_back(text);
}

void CStringListTmp::SetAt(int index, const WCHAR* text)
{
    if (Valid(index))
        m_items[static_cast<size_t>(index)] = text;
}

void CStringListTmp::RemoveAt(int index)
{
    if (Valid(index))
        m_items.erase(m_items.begin() + index);
}

HRESULT CStringListTmp::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IStringList, static_cast<IStringList*>(this)}});
}
