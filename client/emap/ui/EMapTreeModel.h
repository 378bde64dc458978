#pragma once
// What the e-map tree lists, apart from the tree widget: the entries of a
// document in insertion order (each with its parent entry), the decision
// that a state change needs a rebuild, and the tip texts of the tree and the
// canvas.
//
// Live mode lists only available items: a plan that is not available hides
// its whole subtree, and the root too. The editor lists everything.
//
// GUI thread only (reads items).

#include "client/emap/EMapItem.h"

#include <string>
#include <vector>

namespace EMAP {

class CEMapDoc;

struct EMapTreeEntry {
    CEMapItem* item = nullptr;
    int parent = -1; // index of the parent's entry, -1 at the top level
    bool bold = false; // plans
};

// Empty for an inactive document.
std::vector<EMapTreeEntry> BuildTreeEntries(const CEMapDoc& doc, BOOL editor);

// A state change of an item that has (or has not) an entry: true when the
// tree must be rebuilt because the item's visibility no longer matches.
bool TreeNeedsRebuild(bool hasEntry, DWORD state, BOOL editor);

// The tree's tip of an alarmed or marked item: name, and " \r\n " and the
// status text when there is one; empty otherwise. maxBytes counts the
// terminating zero of the tip buffer.
std::string TreeInfoTip(const CEMapItem& item, size_t maxBytes);
// The canvas's tip: name + " " + status text, cut to 79 bytes; empty for an
// item without a name.
std::string CanvasToolTip(const CEMapItem& item);

} // namespace EMAP
