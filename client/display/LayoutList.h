#pragma once
// The operator's saved layouts, in the order the layout list dialog gives
// them, and the cursor of the sequencer that plays them one after another.
//
// Storage: group "layouts" (or prefix + ".layouts") holds "count" (0..99);
// each layout i is the group ".layout%02d" below it, pattern index included.
// In the registry that is the key layouts with subkeys layout00, layout01...
// A stored count outside 0..99 is refused: the list keeps its size and its
// layouts are read again from their groups.
//
// Threads: every operation takes the list's own lock, so the dialog (GUI
// thread) and the sequencer may use it side by side.

#include "client/display/DisplayLayout.h"
#include "framework/BaseObject.h"
#include "platform/sync/CriticalSection.h"

#include <string>
#include <vector>

class CLayoutList : public CBaseObject {
public:
    static constexpr int kMaxLayouts = 99;

    CLayoutList() = default;

    // A copy of layout index; CDisplayLayout(0, 0) for an index out of range.
    CDisplayLayout GetLayout(int index) const;
    std::vector<CDisplayLayout> GetLayouts() const;
    int GetCount() const;
    // Replaces the list (only the first 99 are kept: no more can be stored)
    // and puts the cursor back on the first layout.
    void SetLayouts(const std::vector<CDisplayLayout>& layouts);
    // False when the list is empty; else copies the layout at the cursor and
    // moves the cursor on, back to the first after the last.
    bool NextLayout(CDisplayLayout& layout);

    // Loads or saves (by the store's mode) below prefix + ".layouts", or
    // "layouts" for an empty prefix. Reading puts the cursor on the first.
    void Exchange(CStorage& store, const std::string& prefix);

    // CBaseObject: the list below the bare name "layouts".
    std::string GetName() const override;
    std::string GetDescription() const override;
    void Exchange(CStorage& store) override;

private:
    mutable CCriticalSection m_lock;
    // Guarded by m_lock:
    std::vector<CDisplayLayout> m_layouts;
    int m_cursor = 0; // the layout NextLayout gives next
};
