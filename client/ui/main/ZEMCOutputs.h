#pragma once
// CZEMCOutputs: the 16 output buttons at the right edge of the main window
// in Normal mode, two per row, above the input buttons. Each stands for one
// relay output of a connected server (the gui node's I/O button settings,
// or output 0 of connection i for button i while
// "multiserver.io.show_first_only" of [ZEMC] is set) and is checked while
// the output is on. A click asks the server to switch the output over; the
// check follows when the server reports the new value, so the button never
// shows a switch the server did not make.
//
// Subscribed to every output of all 64 connection slots from the start;
// the notices arrive as messages posted to the box's hidden window, so
// every handler runs on the GUI thread. A burst of changes gives one
// refresh two seconds after its last.

#include "client/ui/main/BoxTimer.h"
#include "controls/CustomButtonBox.h"
#include "framework/NotifyWnd.h"

#include <QPointer>

#include <array>
#include <memory>

class CAppcCoreOutput;
class CAppcHolder;
class CCustomButton;
class CIoButtonSettings;
class QWidget;
struct ILayoutPictures;

class CZEMCOutputs : public CCustomButtonBox, public CNotifyTarget2 {
public:
    static constexpr UINT kMsgSwitch = WM_APP + 101;
    static constexpr UINT kMsgInfo = WM_APP + 102;
    static constexpr UINT kMsgState = WM_APP + 103;
    static constexpr UINT kTimerRefresh = 108;
    static constexpr UINT kRefreshDelayMs = 2000;
    static constexpr int kButtonCount = 16;
    static constexpr int kButtonWidth = 30;
    static constexpr int kButtonHeight = 25;
    static constexpr int kRightColumn = 63;
    static constexpr int kOriginY = 187;

    struct Target {
        int connection = -1;
        int output = -1;
        bool IsValid() const { return connection >= 0 && output >= 0; }
        friend bool operator==(const Target&, const Target&) = default;
    };

    CZEMCOutputs() = default;
    ~CZEMCOutputs() override;

    void Init(QWidget* parent, CAppcHolder* holder, ILayoutPictures* pictures);
    void StartRefreshTimer();
    void Refresh();

    // The mapping in use (the ini value read now) and the mapping itself.
    Target GetOutputForButton(int button);
    static Target MapButton(CIoButtonSettings& settings, bool showFirstOnly, int button);

    void SetTimerFunction(BoxTimerFunction timer) { m_timer = std::move(timer); }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND GetSafeHwnd() const { return m_pWindow ? m_pWindow->GetSafeHwnd() : nullptr; }
    CCustomButton* GetButton(int button) const;
    int GetRefreshCount() const { return m_refreshCount; }

private:
    CAppcCoreOutput* OutputNode(const Target& target);
    void Subscribe(bool add);
    void Switch(int button);
    void ShowState(int connection, int output);

    CAppcHolder* m_holder = nullptr;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    ILayoutPictures* m_pictures = nullptr;
    CIoButtonSettings* m_settings = nullptr;
    std::array<QPointer<CCustomButton>, kButtonCount> m_buttons{};
    BoxTimerFunction m_timer = WindowBoxTimer();
    int m_refreshCount = 0;
};
