#pragma once
// Remembers where the user left a panel: the window's normal (restored)
// rectangle and its show state, as five REG_DWORD values under a key below
// the current settings root. A restored rectangle is pulled onto the nearest
// of the monitors present now, so a panel saved on a monitor that has since
// gone comes back visible. Coordinates are screen coordinates; negative ones
// (monitors left of or above the primary) are stored as their 32-bit
// patterns.
//
// GUI thread only.

#include "framework/RegStorage.h"

#include <string>

class QWidget;

// Show commands of a placement.
inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOWMINIMIZED = 2;
inline constexpr UINT SW_SHOWMAXIMIZED = 3;

class CWndPlacement {
public:
    explicit CWndPlacement(QWidget* window) : m_window(window) {}

    // When set, Load applies the stored show command; else the window is
    // left hidden (show command 0) and the caller shows it.
    void SetRestoreShowCommand(BOOL on) { m_restoreShowCmd = on; }

    // Writes "pos_l", "pos_r", "pos_t", "pos_b", "show_cmd"; true only when
    // all five were written.
    bool Save(IStorageWrite& store) const;
    // Reads the five values; only when all five are there is the window
    // moved (onto the nearest monitor) and shown as stored. True then.
    bool Load(IStorageRead& store) const;
    bool SaveToRegistry(const std::string& key) const;
    bool LoadFromRegistry(const std::string& key) const;

private:
    QWidget* m_window;
    BOOL m_restoreShowCmd = 0;
};
