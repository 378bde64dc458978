#pragma once
// CZEMCTools: the tools column at the left edge of the main window in
// Normal mode: eight command buttons (recording, connection, address book,
// archives, dome control panel, browse photos, e-map, input alarm list)
// from (6, 10) down, 2 pixels apart. A click is the main window's command
// of the button's id, exactly as the menu's entry of the same id.
//
// The buttons are children of the main window and belong to it; the box
// only places, shows and hides them. It starts hidden: the window layout
// shows it in Normal mode.
//
// GUI thread only.

#include "controls/CustomButtonBox.h"
#include "platform/ui/GdiTypes.h"

#include <QPointer>

#include <array>
#include <functional>

class CCustomButton;
class QWidget;

class CZEMCTools : public CCustomButtonBox {
public:
    static constexpr int kButtonCount = 8;
    static constexpr int kOriginX = 6;
    static constexpr int kOriginY = 10;
    static constexpr int kSpacing = 2;
    static constexpr COLORREF kBackground = RGB(0x4E, 0x53, 0x56);

    struct Tool {
        UINT id;      // the main window's command
        UINT icon;
        UINT tooltip; // text id
    };
    static const std::array<Tool, kButtonCount> kTools;

    // Receives the command id of a clicked button.
    using CommandFunction = std::function<void(UINT id)>;

    CZEMCTools() = default;
    ~CZEMCTools() override;

    // Makes the eight buttons on the parent in table order, hidden, with
    // icon, background and tooltip, and lays the column out.
    void Init(QWidget* parent, CommandFunction command);
    // The tooltips from the current texts (again when the language changes).
    void SetTooltips();
    // The recording button: off shows 141; while recording it is checked
    // and shows 142 and 144 by turns (blink: the second picture).
    void ShowRecording(BOOL recording, BOOL blink);

    // Null before Init and for an index or id that is not a tool.
    CCustomButton* GetButton(int index) const;
    CCustomButton* FindButton(UINT id) const;

private:
    std::array<QPointer<CCustomButton>, kButtonCount> m_buttons{};
    CommandFunction m_command;
};
