/*
 * Searches, prunes, lists and grays menus held as nested vectors of items. The static makers build
 * the items, and the free functions walk a vector in order, calling themselves on a pop-up's
 * children. No index is kept between calls, so a walk sees the items as they are at that moment.
 */
#include "client/ui/main/MenuModel.h"

#include <algorithm>

CMenuItem CMenuItem::Command(UINT id, std::string text)
{
    CMenuItem item;
    item.id = id;
    item.text = std::move(text);
    return item;
}

CMenuItem CMenuItem::Separator()
{
    CMenuItem item;
    item.kind = Kind::Separator;
    return item;
}

CMenuItem CMenuItem::Popup(std::string text, std::vector<CMenuItem> children)
{
    CMenuItem item;
    item.kind = Kind::Popup;
    item.text = std::move(text);
    item.children = std::move(children);
    return item;
}

CMenuItem* FindMenuItem(std::vector<CMenuItem>& items, UINT id)
{
    for (auto& item : items) {
        // The kind is tested too, because separators and pop-ups keep the default id 0. The result
        // points into the vector, so adding or erasing items there can leave it dangling.
        if (item.kind == CMenuItem::Kind::Command && item.id == id)
            return &item;
        if (item.IsPopup())
            if (auto* found = FindMenuItem(item.children, id))
                return found;
    }
    return nullptr;
}

const CMenuItem* FindMenuItem(const std::vector<CMenuItem>& items, UINT id)
{
    return FindMenuItem(const_cast<std::vector<CMenuItem>&>(items), id);
}

bool DeleteMenuItem(std::vector<CMenuItem>& items, UINT id)
{
    bool removed = false;
    // The recursive call stands left of the || so that it still runs for later pop-ups after one
    // removal. A pop-up emptied this way stays in the menu.
    for (auto& item : items)
        if (item.IsPopup())
            removed = DeleteMenuItem(item.children, id) || removed;
    const auto old = items.size();
    std::erase_if(items, [id](const CMenuItem& item) {
        return item.kind == CMenuItem::Kind::Command && item.id == id;
    });
    return removed || items.size() != old;
}

std::vector<UINT> MenuCommandIds(const std::vector<CMenuItem>& items)
{
    std::vector<UINT> ids;
    for (const auto& item : items) {
        if (item.kind == CMenuItem::Kind::Command)
            ids.push_back(item.id);
        else if (item.IsPopup()) {
            auto inner = MenuCommandIds(item.children);
            ids.insert(ids.end(), inner.begin(), inner.end());
        }
    }
    return ids;
}

CMenuItem* MenuPopupAt(std::vector<CMenuItem>& items, size_t position)
{
    if (position >= items.size() || !items[position].IsPopup())
        return nullptr;
    return &items[position];
}

void GrayMenuItems(std::vector<CMenuItem>& items, const std::function<bool(UINT id)>& enabled)
{
    // Items are only switched off here: one grayed earlier stays gray even if enabled now answers
    // true.
    for (auto& item : items) {
        if (item.IsPopup())
            GrayMenuItems(item.children, enabled);
        else if (item.kind == CMenuItem::Kind::Command && item.id != 0 && !enabled(item.id))
            item.enabled = false;
    }
}
