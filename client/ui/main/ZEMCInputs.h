#pragma once
// CZEMCInputs: the 16 input buttons at the right edge of the main window in
// Normal mode, two per row. Each stands for one alarm input of a connected
// server and shows its state: idle, active, or alarm kept until the operator
// acknowledges it (a click). A double click opens the input's alarm pop-up.
//
// Which input a button stands for comes from the gui node's I/O button
// settings, or, while "multiserver.io.show_first_only" of [ZEMC] in
// zure.ini is set (read at every lookup), input 0 of connection i for
// button i. A button without an input, or whose input the server does not
// have, is hidden and leaves no gap.
//
// The box also carries the client's reaction to an input going off
// (OnInputAlarm): the alarm sound, the pop-up text, the input's camera
// maximised, the alarm layout on the spot monitor (or, when the input asks
// for confirmation, on the main surface once the alarm is reset), and the
// main window's auto-show.
//
// It is subscribed to every input of all 64 connection slots from the
// start, so servers come and go without new subscriptions. The inputs'
// notices arrive as messages posted to the box's hidden window; every
// handler runs on the GUI thread and reads the states through their locked
// getters. A burst of changes gives one refresh two seconds after its last.

#include "client/ui/main/BoxTimer.h"
#include "controls/CustomButtonBox.h"
#include "framework/NotifyWnd.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CAppcCoreInput;
class CAppcHolder;
class CCustomButton;
class CIoButtonSettings;
class CNotify;
class QWidget;
struct ILayoutPictures;

class CZEMCInputs : public CCustomButtonBox, public CNotifyTarget2 {
public:
    static constexpr UINT kMsgAcknowledge = WM_APP + 100;
    static constexpr UINT kMsgActive = WM_APP + 101;
    static constexpr UINT kMsgAlarm = WM_APP + 102;
    static constexpr UINT kMsgChange = WM_APP + 103;
    static constexpr UINT kMsgDetails = WM_APP + 104;
    static constexpr UINT kMsgAlarmReset = WM_APP + 105;
    static constexpr UINT kTimerRefresh = 108;
    static constexpr UINT kRefreshDelayMs = 2000;
    static constexpr int kButtonCount = 16;
    static constexpr int kButtonWidth = 30;
    static constexpr int kButtonHeight = 25;
    static constexpr int kRightColumn = 63;
    static constexpr int kOriginY = 407;
    // Picture states.
    static constexpr int kIdle = 0;
    static constexpr int kActive = 1;
    static constexpr int kKept = 2;
    static constexpr const char* kShowFirstOnlyKey = "multiserver.io.show_first_only";

    // The input a button stands for: connection slot and input number, or
    // -1 and -1 for none.
    struct Target {
        int connection = -1;
        int input = -1;
        bool IsValid() const { return connection >= 0 && input >= 0; }
        friend bool operator==(const Target&, const Target&) = default;
    };

    CZEMCInputs() = default;
    ~CZEMCInputs() override;

    // Makes the 16 buttons on the main window, subscribes to every input of
    // the holder's tree and refreshes. pictures may be null (no pictures).
    void Init(QWidget* mainDialog, CAppcHolder* holder, ILayoutPictures* pictures);
    // The refresh two seconds from now (a running one starts again).
    void StartRefreshTimer();
    // Every button from the mapping and the inputs' states.
    void Refresh();
    // The reaction to input j of connection c going on or off; TRUE when it
    // switched to the alarm layout.
    BOOL OnInputAlarm(int connection, int input);

    // The mapping in use (the ini value read now).
    Target GetInputForButton(int button);
    // The button that shows the input, or -1.
    int FindInputButton(int connection, int input);
    // The mapping itself: settings, or input 0 of connection `button`.
    static Target MapButton(CIoButtonSettings& settings, bool showFirstOnly, int button);
    // With showFirstOnly the button of the connection whatever the input
    // (-1 past the 16 buttons); else the first enabled button bound to the
    // input, or -1.
    static int FindButton(CIoButtonSettings& settings, bool showFirstOnly, int connection, int input);
    static bool IsShowFirstOnly();

    // The main window's parts the reaction uses.
    void SetPopupFunction(std::function<void(const std::string&)> popup) { m_popup = std::move(popup); }
    // Input id (connection x 32 + input) in alarm or no longer.
    void SetAutoShowFunction(std::function<void(int, BOOL)> autoShow) { m_autoShow = std::move(autoShow); }
    // Seams: the alarm sound, the input's pop-up, the refresh timer.
    void SetSoundFunctions(std::function<void(const std::string&, BOOL)> play, std::function<void()> stop);
    void SetInputDialogFunction(std::function<void(int, int)> open) { m_openDialog = std::move(open); }
    void SetTimerFunction(BoxTimerFunction timer) { m_timer = std::move(timer); }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND GetSafeHwnd() const { return m_pWindow ? m_pWindow->GetSafeHwnd() : nullptr; }
    CCustomButton* GetButton(int button) const;
    // The state whose picture the button shows (-1 before any).
    int GetPictureState(int button) const;
    int GetRefreshCount() const { return m_refreshCount; }

private:
    CAppcCoreInput* InputNode(const Target& target);
    void Subscribe(bool add);
    void SetPicture(int button, int state);
    void UpdateButton(int connection, int input);
    void Acknowledge(int button);
    void ShowAlarmLayout(int connection, int input);
    void OpenDetails(int button);

    CAppcHolder* m_holder = nullptr;
    CIoButtonSettings* m_settings = nullptr;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    QWidget* m_mainDialog = nullptr;
    ILayoutPictures* m_pictures = nullptr;
    std::array<QPointer<CCustomButton>, kButtonCount> m_buttons{};
    std::array<int, kButtonCount> m_pictureStates{};
    std::function<void(const std::string&)> m_popup;
    std::function<void(int, BOOL)> m_autoShow;
    std::function<void(const std::string&, BOOL)> m_play;
    std::function<void()> m_stop;
    std::function<void(int, int)> m_openDialog;
    BoxTimerFunction m_timer = WindowBoxTimer();
    int m_refreshCount = 0;
};
