#pragma once
// A list of narrow (ANSI) strings that several threads may share: every
// operation takes the list's lock.

#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

#include <string>
#include <vector>

class CLockedStringList {
public:
    // Grows the list to index + 1 entries when shorter (new entries empty),
    // then stores the text there. A negative index does nothing (false).
    bool SetAt(int index, const std::string& text);
    // A copy of the string at index, or the empty string outside the list.
    void GetAt(std::string* out, int index) const;
    int GetCount() const;
    void RemoveAll();

private:
    mutable CCriticalSection m_lock;
    std::vector<std::string> m_items; // guarded by m_lock
};
