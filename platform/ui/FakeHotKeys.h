#pragma once
// A hot-key back end for tests: keys are held in a set, another program's
// keys can be taken in advance, and Press plays a key press.
//
// GUI thread only, like the real one.

#include "platform/ui/HotKey.h"

#include <set>
#include <utility>

class CFakeHotKeyBackend final : public IHotKeyBackend {
public:
    DWORD Grab(UINT modifiers, UINT virtualKey) override;
    void Ungrab(UINT modifiers, UINT virtualKey) override;
    void SetPressHandler(PressHandler handler) override { m_handler = std::move(handler); }

    // Another program holds the key: Grab fails with 1409.
    void TakeByOther(UINT modifiers, UINT virtualKey) { m_others.insert({modifiers, virtualKey}); }
    // Without a display: every Grab fails with 1459.
    void SetNoDisplay(bool none) { m_noDisplay = none; }
    // A press: true when this process holds the key (the handler ran), false
    // when it went on to the focused window.
    bool Press(UINT modifiers, UINT virtualKey);
    bool Holds(UINT modifiers, UINT virtualKey) const { return m_held.count({modifiers, virtualKey}) != 0; }
    size_t HeldCount() const { return m_held.size(); }

private:
    std::set<std::pair<UINT, UINT>> m_held;
    std::set<std::pair<UINT, UINT>> m_others;
    PressHandler m_handler;
    bool m_noDisplay = false;
};
