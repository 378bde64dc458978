#pragma once
// The dome action table: the 90 actions that a joystick axis or button, a
// mouse movement or a key can be bound to. An action is named everywhere by
// its index (0..89): bindings store it, the input mapping runs it, the
// chooser returns it and the binding pages show its texts.
//
//   0..34   steering speeds (1..5) and one-shot dome commands
//   35..54  the server-defined user commands 0..19 (dome codes 46..65)
//   55..89  actions of the client itself (layouts, cameras, keys, modes,
//           analog monitors), carried out by the main window
//
// Each user of the table builds its own copy, so a copy made after a change
// of language shows the new language. A copy is used by one thread.

#include "platform/base/Types.h"

#include <string>
#include <vector>

struct DomeCommandEntry {
    std::string name;
    std::string prompt; // empty when the action takes no parameter
};

// Action numbers the input mapping and the client's actions refer to.
namespace dome_action {
inline constexpr int kNone = 0;
inline constexpr int kPan = 1;
inline constexpr int kTilt = 2;
inline constexpr int kZoom = 3;
inline constexpr int kFocus = 4;
inline constexpr int kIris = 5;
inline constexpr int kRecallPosition = 10;
inline constexpr int kSavePosition = 11;
inline constexpr int kFirstUserCommand = 35;
inline constexpr int kLastUserCommand = 54;
inline constexpr int kFirstClientAction = 55;
inline constexpr int kCount = 90;
} // namespace dome_action

class CDomeCommandList {
public:
    CDomeCommandList() = default;

    void Add(DomeCommandEntry entry) { m_entries.push_back(std::move(entry)); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // "None" for an action outside the list.
    void GetName(std::string& out, int action) const;
    // The name, or the name, "___" and the prompt when the action has one;
    // "None" for an action outside the list.
    void GetDisplayText(std::string& out, int action) const;

private:
    const DomeCommandEntry* Find(int action) const;

    std::vector<DomeCommandEntry> m_entries;
};

// Appends the 90 entries in order, each text loaded in the current language
// at this moment; the list is not emptied first.
void BuildDomeCommandList(CDomeCommandList& list);
