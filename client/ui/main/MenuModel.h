#pragma once
// A plain menu: the items of the main window's menu bar and of a video
// cell's pop-up as data, built from a template and the live state, then
// rendered once by QtMenu (QMenuBar / QMenu). Builders find items by id,
// never by position, so a template laid out differently (a translated
// copy) still gets its items filled and removed.
//
// Texts are in the process code page, as the user-text service hands them
// out; "\t" separates an accelerator's name. GUI thread only, like every
// menu; a model has no thread of its own.

#include "platform/base/Types.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

struct CMenuItem {
    enum class Kind { Command, Separator, Popup };

    Kind kind = Kind::Command;
    UINT id = 0; // commands only
    std::string text;
    bool checked = false;
    bool enabled = true;
    QImage picture;
    std::vector<CMenuItem> children; // pop-ups only

    static CMenuItem Command(UINT id, std::string text);
    static CMenuItem Separator();
    static CMenuItem Popup(std::string text, std::vector<CMenuItem> children = {});

    bool IsPopup() const { return kind == Kind::Popup; }
    bool IsSeparator() const { return kind == Kind::Separator; }
};

// The item of that command id, searched depth first through pop-ups; null
// when there is none.
CMenuItem* FindMenuItem(std::vector<CMenuItem>& items, UINT id);
const CMenuItem* FindMenuItem(const std::vector<CMenuItem>& items, UINT id);
// Removes every item of that id (depth first); whether one was removed.
bool DeleteMenuItem(std::vector<CMenuItem>& items, UINT id);
// The ids of every command, depth first (what a test compares).
std::vector<UINT> MenuCommandIds(const std::vector<CMenuItem>& items);
// The pop-up at that position, or null when the position holds none.
CMenuItem* MenuPopupAt(std::vector<CMenuItem>& items, size_t position);
// Grays every command for which enabled answers false (depth first).
void GrayMenuItems(std::vector<CMenuItem>& items, const std::function<bool(UINT id)>& enabled);
