#pragma once
// CWatchCamera: the panel strip's overview of every camera and every sound
// channel of every connection. Items 0..2047 are the cameras (connection x
// 32 + camera), items 2048..4095 the sound channels (2048 + connection x 32
// + channel). A tile is shown while the server offers its source; it is red
// while the source has no signal or its server no longer answers, brighter
// while the main window shows the camera (or the channel is being listened
// to), and carries the motion (or sound) icon while there is motion (sound).
//
// The models' notices arrive as posted messages on the window's own message
// window, so every handler runs on the GUI thread. A notice for a camera or
// channel that does not exist is ignored.
//
// A click on a camera selects it on the main surface and enlarges it, or,
// on layout 2, puts it into position 0; a click on a sound channel switches
// listening to it on or off at its server.
//
// GUI thread only.

#include "client/display/CellMap.h"
#include "controls/WatchBase.h"
#include "platform/msg/Window.h"

#include <array>
#include <string>
#include <vector>

class CAppc;
class CAppcCore;
class CAppcGui;
class CDisplaySurface;
struct INotifyMessage;

class CWatchCamera : public CWatchBase, private IMessageHandler {
    Q_OBJECT

public:
    static constexpr int kConnections = 64;
    static constexpr int kPerConnection = 32;
    static constexpr int kSoundBase = 2048;
    // The notices (wParam, lParam: connection, camera or channel).
    static constexpr UINT kMsgCameraName = WM_APP + 100;
    static constexpr UINT kMsgChannelName = WM_APP + 101;
    static constexpr UINT kMsgCameraState = WM_APP + 102;
    static constexpr UINT kMsgChannelState = WM_APP + 103;
    static constexpr UINT kMsgSelection = WM_APP + 104;  // wParam: the selected camera
    static constexpr UINT kMsgCells = WM_APP + 105;
    static constexpr UINT kMsgChannelActive = WM_APP + 106;
    // The state word's bits.
    static constexpr int kCameraNoSignal = 1, kCameraMotion = 2, kCameraRecording = 4, kCameraNoResponse = 8;
    static constexpr int kSoundOn = 1, kSoundRecording = 2, kSoundNoResponse = 4;

    CWatchCamera();
    ~CWatchCamera() override;

    // Keeps the application's gui node and core, makes the window a child of
    // parent, labels the items, takes the sources' present state and
    // registers with the models. FALSE without an application or a parent.
    BOOL CreateWatchWindow(CAppc* app, QWidget* parent);
    using CWatchBase::CreateWatchWindow;
    // Every state word 0 (no group connected).
    void ClearItemStates();
    // Labels every item from the current language's texts: kind and caption
    // ("C%02d " / "S%02d "); the names the servers gave stay.
    void FillItemNames();

    HWND GetSafeHwnd() const { return m_window.GetSafeHwnd(); }
    // How many model targets the window is registered with.
    size_t GetRegistrationCount() const { return m_targets.size(); }

    static int CameraItem(int connection, int camera) { return connection * kPerConnection + camera; }
    static int SoundItem(int connection, int channel) { return kSoundBase + connection * kPerConnection + channel; }
    // The text with its first integer conversion (%d, %02d...) replaced by
    // number; any other % is kept as it stands (user texts come from
    // language libraries and are never used as a format).
    static std::string FormatNumber(const std::string& text, int number);

    // A camera is brought into the main window, a sound channel switched
    // on or off for listening.
    void OnItemClick(int index) override;
    // "C%02d"/"S%02d", the name and the server, then the state's texts.
    std::string GetItemTooltip(int index) override;

private:
    struct Target {
        INotifyMessage* source;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void BuildTargets();
    void Register(bool add);
    void OnCameraName(int connection, int camera);
    void OnChannelName(int connection, int channel);
    void OnCameraState(int connection, int camera);
    void OnChannelState(int connection, int channel);
    void OnChannelActive(int connection, int channel);
    void OnCellsChanged();
    // Stores the value; repaints the tile when it changed.
    void SetValue1(int item, int value);
    void SetValue2(int item, int value);
    void SetValue3(int item, int value);
    void SetShown(int item, int shown);
    CDisplaySurface* MainSurface() const;

    CAppc* m_pApp = nullptr;
    CAppcGui* m_pGui = nullptr;
    CAppcCore* m_pCore = nullptr;
    // The main surface's cells as the last notice found them.
    CCellMap m_cellMap{0};
    std::vector<Target> m_targets;
    bool m_registered = false;
    // Last member: destroyed first, so no notice reaches a half-destroyed
    // window.
    CMessageWindow m_window{this};
};
