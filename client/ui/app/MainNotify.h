#pragma once
// CMainNotify: what the main window does when the object tree reports an
// alarm, a pushed event, a connection, group or dial-up state, a language
// change, a user prompt or the display program taking a monitor. The main
// dialog reads the tree into the plain records below (INotifyModel) and
// carries the decisions out through INotifySink; the decisions themselves
// live here, so they are tested with a fake tree and a recording sink.
//
// Bounds: a camera or input number comes from the network (a camera-state
// message, a pushed event's 16-bit parameter); it is checked against 0..31
// and the connection against 0..63 before it names anything. A record the
// model does not have (a connection or camera that no longer exists) does
// nothing.
//
// GUI thread only, like the dialog that owns it; the model reads the tree's
// locked getters.

#include "client/net/NetworkEventList.h"
#include "platform/base/Types.h"

#include <array>
#include <string>
#include <vector>

namespace notify_text {
inline constexpr UINT kConnectingTo = 130;     // "Connecting to %s@%s:%s"
inline constexpr UINT kProgress = 5203;        // "Repairing database - loaded %d items.\r\n Please wait ..."
inline constexpr UINT kDisplayOff = 4300;      // "Display was turned off. Double click to restore."
inline constexpr UINT kDisplayRestored = 4301; // "Display restored."
inline constexpr UINT kConnected = 10902;      // "Connected"
inline constexpr UINT kDialConnecting = 11360; // "Dial-up connecting..."
inline constexpr UINT kDialOpening = 11361;    // "Dial-up opening port..."
inline constexpr UINT kDialDialing = 11362;    // "Dial-up dialing..."
inline constexpr UINT kDialAuthenticating = 11363; // "Dial-up authenticating..."
inline constexpr UINT kTimeLimit = 13000;      // "This server has a connection time limit set. ..."
inline constexpr UINT kExpired = 13002;        // "Connection has expired ! ..."
inline constexpr UINT kSignalLost = 13003;     // "Video signal lost"
inline constexpr UINT kMotion = 13396;         // "%s : Motion detected on camera C%d \r\n"
} // namespace notify_text

// The pop-up caption of the main window.
inline constexpr const char* kPopupTitle = "Zemora-C";

// One camera as the handlers see it.
struct NotifyCamera {
    std::string name;
    std::string serverName;
    BOOL motion = FALSE;
    BOOL signal = TRUE;
    // The camera's reactions ("motion_sound", "min_motion_notify", ...).
    BOOL motionSound = FALSE;
    std::string motionPath;
    BOOL motionNotify = FALSE;
    BOOL motionShow = FALSE;
    BOOL nosignalSound = FALSE;
    std::string nosignalPath;
    BOOL nosignalNotify = FALSE;
    BOOL nosignalShow = FALSE;
    BOOL analyticsNotify = FALSE;
    BOOL analyticsShow = FALSE;
};

// One connection slot as the handlers see it.
struct NotifyConnection {
    std::string name; // the address's
    std::string user;
    std::string host;
    std::string port;
    int error = 0;
    std::string remoteText;
    int timeLimit = 0; // seconds, 0: none
};

// The event receiver's reactions to a pushed event.
struct EventReactions {
    BOOL show = FALSE;
    BOOL notify = FALSE;
    BOOL sound = FALSE;
    std::string soundPath;
    BOOL connect = FALSE;
};

// What the display program's message and the main window's state say.
struct DisplayProgramCheck {
    bool programRunning = false; // the plain display program runs
    DWORD programProcessId = 0;
    DWORD senderProcessId = 0;   // who posted the message
    int videoWindows = 1;        // monitors that have a video window, the main one included
    int nearestMonitor = -1;     // the monitor nearest to the main window
    LPARAM lParam = 0;           // monitor in the low 16 bits, taken when the high 16 bits are not 0
};

class INotifyModel {
public:
    virtual ~INotifyModel() = default;
    // False when the slot or camera does not exist.
    virtual bool GetCamera(int connection, int camera, NotifyCamera& out) = 0;
    virtual bool GetConnection(int connection, NotifyConnection& out) = 0;
    // The network model's state: 1 a group is connected, 2 none.
    virtual int GetGroupState() = 0;
    virtual bool IsSpotMonitorEnabled() = 0;
    // Moves the pushed events not handled yet, oldest first, to out.
    virtual void FetchEvents(std::vector<CNetworkEventRecord>& out) = 0;
    virtual EventReactions GetEventReactions() = 0;
    // The slot serving the event's server, -1 when none.
    virtual int FindConnection(const CNetworkEventRecord& event) = 0;
    // The selected cell shows the camera id in view 0.
    virtual bool IsSelectedCamera(int cameraId) = 0;
    // The current local time as a FILETIME.
    virtual ULONGLONG Now() = 0;
    // The dialer's error text.
    virtual std::string GetDialErrorText() = 0;
    // The user state's value of a connection.
    virtual DWORD GetUserStateValue(int connection) = 0;
    // The regional settings' language index.
    virtual int GetLanguageSetting() = 0;
};

class INotifySink {
public:
    virtual ~INotifySink() = default;
    // The main window's pop-up (a balloon while the window is hidden).
    virtual void ShowPopup(const std::string& text) = 0;
    // The panel manager's pop-up queue and status line.
    virtual void AddMessage(const std::string& title, const std::string& text, UINT seconds) = 0;
    virtual void ClearMessages() = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void PlaySound(const std::string& path, BOOL loop) = 0;
    virtual void Beep() = 0;
    // The auto-show sets and the spot monitor.
    virtual void SetCameraAlarm(int cameraId, BOOL active) = 0;
    virtual void SpotCameraEvent(int cameraId, BOOL active) = 0;
    virtual void SetInputAlarm(int inputId, BOOL active) = 0;
    // Selects the camera's cell (view 0) and enlarges it; back to the
    // remembered layout.
    virtual void MaximizeCamera(int cameraId) = 0;
    virtual void RestoreLayout() = 0;
    // Shows the main window and resets the auto-show.
    virtual void ShowWindow() = 0;
    // Connects the event's server; its slot, or -1.
    virtual int ConnectEventServer(const CNetworkEventRecord& event) = 0;
    // The inputs box takes the input's alarm; false when it does not.
    virtual bool InputBoxAlarm(int connection, int input) = 0;
    virtual void ShowServerEventCameras(int connection) = 0;
    virtual void ShowServerCameras(int connection) = 0;
    // The window's furniture.
    virtual void RebuildMenu() = 0;
    virtual void InvalidateLayout() = 0;
    virtual void UpdateLayoutNow() = 0;
    virtual void UpdateGroupCaption() = 0;
    virtual void StartBoxRefreshTimers() = 0;
    virtual void ClearWatchItemStates() = 0;
    virtual void EnableWaitDialog() = 0;
    // The wait dialog: a text, with the dial-up's cancel or without one.
    virtual void ShowWait(const std::string& text, bool dialCancel) = 0;
    virtual void HideWait() = 0;
    virtual void ResetDialer() = 0;
    virtual void ConnectKeptGroup() = 0;
    // Languages: the index and the client's library; true when the
    // library (or the program's own texts for English) is in use.
    virtual int GetLanguageIndex() = 0;
    virtual void SetLanguageIndex(int index) = 0;
    virtual bool LoadLanguage() = 0;
    virtual void RefreshLanguageTexts() = 0;
    // The user prompt of the GUI module: TRUE for yes; a connection's user
    // command.
    virtual BOOL PromptUser(DWORD value) = 0;
    virtual void SendUserCommand(int connection, DWORD command, DWORD value) = 0;
    // The display program took (true) or gave back (false) the monitor.
    virtual void BlankDisplay(bool blank) = 0;
};

class CMainNotify {
public:
    static constexpr int kConnections = 64;
    static constexpr int kCameras = 32;
    static constexpr UINT kTimeLimitSeconds = 15;
    static constexpr UINT kBlankingSeconds = 9999;
    static constexpr int kErrorExpired = 1931;

    CMainNotify(INotifyModel& model, INotifySink& sink) : m_model(model), m_sink(sink) {}

    // The analytics callback: value and the event's four texts in the
    // interface's order.
    void OnAnalytics(int connection, int camera, INT64 value, const std::array<std::string, 4>& texts);
    void OnCameraEvent(int cameraId, BOOL active);
    void SetInputAlarm(int inputId, BOOL active) { m_sink.SetInputAlarm(inputId, active); }
    void OnMotion(int connection, int camera);
    void OnVideoSignal(int connection, int camera);
    // Handles every event not handled yet, once each, in order of arrival.
    void OnPushedEvents();
    void OnPushedEvent(const CNetworkEventRecord& event);
    void OnDisplayBlanking(bool off);
    void OnTimeLimit(int connection);

    void OnConnectionState(int state, int connection);
    void OnGroupState();
    void OnDialProgress(int code);
    void OnDialCancel();
    void OnLanguageChanged();
    void OnUserPrompt(int code, int connection);

    // Whether the display program's message counts, and what it asks.
    static bool DisplayProgramActs(const DisplayProgramCheck& check);
    void OnDisplayProgram(const DisplayProgramCheck& check);

    // The texts, from the current language's formats.
    static std::string MotionText(const std::string& clock, int camera, const NotifyCamera& c);
    static std::string SignalLostText(const std::string& clock, int camera, const NotifyCamera& c);
    static std::string AnalyticsText(const std::array<std::string, 4>& texts, int camera, const NotifyCamera& c);
    static std::string TimeLimitText(int seconds);
    static std::string ConnectingText(const NotifyConnection& c);
    static std::string FailedText(const NotifyConnection& c);
    // The wait dialog's text of a dial-up code, empty for codes without one.
    static std::string DialText(int code, const std::string& errorText);

private:
    static bool IsCamera(int connection, int camera);

    INotifyModel& m_model;
    INotifySink& m_sink;
};
