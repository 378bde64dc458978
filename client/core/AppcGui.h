#pragma once
// The gui node ("gui"): the part of the object tree that belongs to the
// operator's screen. It owns the sound and display nodes (its two children,
// in that order), the main dialog object, the per-monitor lists of display
// surfaces, spot-monitor sequences and windows, the main window's input and
// output button settings, the regional settings, the dome control input and
// the GUI-thread task scheduler. It follows the main surface's selection so
// that the dome control input always drives the selected camera's dome.
//
// The main dialog and the video windows of further monitors are widgets: the
// node makes them through the factory the program installs
// (AppcGuiFactory.h), and the dome control input through its own factory
// (DomeControlInput.h). Without factories there is no main dialog and no
// dome input, and every step that would use them is skipped.
//
// Threads: everything runs on the GUI thread; the per-monitor lists and
// counters take no lock. The button and regional settings take their own
// locks and may be read from any thread.

#include "client/core/AppObject.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/AppcGuiFactory.h"
#include "client/core/AppcGuiSound.h"
#include "client/core/DomeControlInput.h"
#include "client/core/IoButtonSettings.h"
#include "client/core/RegionalSettings.h"
#include "framework/ComPtr.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"

#include <memory>
#include <string>
#include <vector>

class CAppc;
class CAppcCore;
class CDisplaySurface;
class CSpotMonitor;
class CTaskSchedulerWnd;

class CAppcGui : public CAppNode, private CNotifyTarget2 {
public:
    static constexpr UINT kTimerId = 108;
    static constexpr UINT kTimerPeriodMs = 1000;
    static constexpr UINT kMsgSelection = WM_APP + 103;
    static constexpr UINT kMsgCellMap = WM_APP + 104;

    CAppcGui(CAppc* root, CAppEnvironment* environment);
    ~CAppcGui() override;

    // Window, children, the main dialog object, the main surface's
    // subscriptions and timer 108; the children's result.
    BOOL Init() override;
    BOOL Uninit() override;
    // The default pass: the dome bindings and the regional choices; a
    // settings set's pass: the buttons. Then the children; their result.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    CAppc* GetRoot() { return m_pRoot; }
    // Runs the main dialog modally: the program's main loop. 1 when it has
    // closed (at once without a main dialog).
    BOOL RunMainDialog();
    // Called once by the main dialog while it initialises: starts the sound
    // and display nodes and builds the per-monitor lists; the AND of the two
    // starts.
    BOOL CreateMonitors();
    // Called when the main window is destroyed: the timer stops, then the
    // display and the sound nodes; the AND of their results.
    BOOL Stop();
    CAppcGuiDisplay* GetDisplay() { return m_pDisplay.get(); }
    CAppcGuiSound* GetSound() { return m_pSound.get(); }
    // From Init to Uninit; null otherwise and without a factory.
    IMainDialog* GetMainDialog() { return m_pMainDialog.get(); }
    // Null without a dome control.
    IDomeControlInput* GetDomeControlInput() { return m_pDomeInput.get(); }

    int GetMonitorCount() const { return m_monitorCount; }
    int GetSurfaceCount() const { return static_cast<int>(m_surfaces.size()); }
    // Null for an index outside the lists and for a monitor without window.
    CDisplaySurface* GetSurface(int monitor) const;
    IAppcGuiWindow* GetMonitorWindow(int monitor) const;
    CDisplaySurface* GetActiveSurface() const { return GetSurface(m_activeMonitor); }
    int GetActiveMonitor() const { return m_activeMonitor; }
    // Fires the active-monitor notifier when the index changes.
    void SetActiveMonitor(int monitor);
    CNotify& GetActiveMonitorNotify() { return m_activeMonitorNotify; }
    // The spot monitor's surface and sequence ("display.spot_monitor.monitor"
    // of [ZEMC]), or the display node's own when that monitor has none.
    CDisplaySurface* GetSpotSurface() const;
    CSpotMonitor* GetSpotSettings() const;

    CIoButtonSettings& GetButtonSettings() { return m_buttons; }
    CRegionalSettings& GetRegionalSettings() { return m_regional; }
    // The main window subscribes its model callbacks with this queue so that
    // they run on the GUI thread.
    CTaskSchedulerWnd* GetTaskScheduler() { return m_pScheduler.Get(); }

    // The selected cell's camera becomes the dome control input's dome, and
    // its cell the input's video rectangle.
    void UpdateDomeTarget();

    // The window's messages (public for the tests that drive them).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The main surface's selection and cell-map notifiers.
    void SetSurfaceTargets(bool add);
    CAppcCore* Core();
    void ClearMonitors();
    // Every spot-monitor sequence of the lists, in list order.
    void TickSpotMonitors();

    CAppc* m_pRoot;
    CAppcCore* m_pCore = nullptr;
    std::shared_ptr<IAppcGuiFactory> m_pFactory;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    std::unique_ptr<CAppcGuiSound> m_pSound;
    std::unique_ptr<CAppcGuiDisplay> m_pDisplay;
    std::unique_ptr<IMainDialog> m_pMainDialog;
    CIoButtonSettings m_buttons;
    std::unique_ptr<IDomeControlInput> m_pDomeInput;
    CRegionalSettings m_regional;
    TComPtr<CTaskSchedulerWnd> m_pScheduler;
    int m_spotMonitor = 0;
    int m_monitorCount = 0;
    int m_activeMonitor = 0;
    CNotify m_activeMonitorNotify;
    // One entry per monitor in the order the system enumerates them; entry 0
    // is the main window. A monitor without a video window has null entries.
    std::vector<CSpotMonitor*> m_spots;
    std::vector<CDisplaySurface*> m_surfaces;
    std::vector<IAppcGuiWindow*> m_windows;
    // The dome input's surface subscriptions are in place.
    bool m_bSubscribed = false;
};
