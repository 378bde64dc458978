/*
 * Flattens a document's plans and objects into a list of rows, depth first, tells when that list
 * is out of date and builds the tip texts, all without a widget.
 */
#include "client/emap/ui/EMapTreeModel.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/ui/EMapGeometry.h"

namespace EMAP {
namespace {

void AddNode(std::vector<EMapTreeEntry>& out, CEMapItemNode* node, int parent, BOOL editor)
{
    out.push_back({node, parent, true});
    // Taken right after the push and passed down as an index, because the recursion can make the
    // vector reallocate.
    const int self = static_cast<int>(out.size()) - 1;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEMapItem* child = node->GetChild(i);
        if (!IsItemShown(child->GetState(), editor))
            continue;
        if (child->IsNode())
            AddNode(out, static_cast<CEMapItemNode*>(child), self, editor);
        else
            out.push_back({child, self, false});
    }
}

} // namespace

std::vector<EMapTreeEntry> BuildTreeEntries(const CEMapDoc& doc, BOOL editor)
{
    std::vector<EMapTreeEntry> out;
    CEMapItemNode* root = doc.GetRoot();
    if (!doc.IsActive() || !root || !IsItemShown(root->GetState(), editor))
        return out;
    AddNode(out, root, -1, editor);
    return out;
}

bool TreeNeedsRebuild(bool hasEntry, DWORD state, BOOL editor)
{
    // The editor lists every item whatever its state.
    if (editor)
        return !hasEntry;
    // True for a listed item that lost its available bit and for an unlisted one that gained it.
    return hasEntry != ((state & kDrawAvailable) != 0);
}

std::string TreeInfoTip(const CEMapItem& item, size_t maxBytes)
{
    if (!(item.GetState() & (kDrawAlarm | kDrawErrorMark)) || maxBytes == 0)
        return {};
    std::string tip = item.GetName();
    if (!item.GetStatusText().empty())
        tip += " \r\n " + item.GetStatusText();
    // With maxBytes 1024 the text keeps at most 1023 bytes. Zero was turned away above, as the
    // subtraction would wrap around.
    if (tip.size() > maxBytes - 1)
        tip.resize(maxBytes - 1);
    return tip;
}

std::string CanvasToolTip(const CEMapItem& item)
{
    if (item.GetName().empty())
        return {};
    std::string tip = item.GetName() + " " + item.GetStatusText();
    if (tip.size() > 79)
        tip.resize(79);
    return tip;
}

} // namespace EMAP
