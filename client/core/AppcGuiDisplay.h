#pragma once
// The display node ("display"), child of the gui node: where the object tree
// meets the main window's video display. It owns the main window's display
// surface, its renderer factory and the camera preview of the settings
// dialogs, and it
//   - chooses the display type (renderer) from the command line or the
//     registry;
//   - binds every camera of every connection slot to the surface and, through
//     one callback per camera, redraws the camera's cells each time a new
//     picture of it has been decoded;
//   - tells each camera, through one view entry per camera, whether it is on
//     screen, how large its largest cell is and whether it is the selected
//     camera (which asks for the first stream);
//   - follows connection states and the servers' camera descriptions;
//   - keeps the display settings, and per settings set the layouts;
//   - builds the layouts shown when an outside event names a server.
//
// Threads: everything runs on the GUI thread except CALLBACK_1::OnNotify,
// which runs on the video thread that decoded the picture, inside the
// camera's notifier lock. It takes only the camera state's, the surface's
// and the preview's locks. The window messages that carry model changes
// (connection states from the socket threads, surface changes from the GUI
// thread) are handled on the GUI thread, so the view entries are changed
// from there only.

#include "client/core/AppObject.h"
#include "client/core/CameraStateView.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplaySaver.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/LayoutList.h"
#include "client/display/SpotMonitor.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"

#include <memory>
#include <optional>
#include <vector>

class CAppcCore;
class CAppcCoreVideoCamera;
class CAppcGui;
class CCameraPreview;
class CCellMap;
class CDisplayFactory;
class CDisplaySurface;
struct IDisplayFactory;

class CAppcGuiDisplay : public CAppNode, private CNotifyTarget2 {
public:
    static constexpr UINT kTimerId = 108;
    static constexpr UINT kTimerPeriodMs = 1000;
    static constexpr UINT kMsgSurfaceState = WM_APP + 100;
    static constexpr UINT kMsgCurrentLayout = WM_APP + 101;
    static constexpr UINT kMsgConnectionState = WM_APP + 102;
    static constexpr UINT kMsgSelection = WM_APP + 103;
    static constexpr UINT kMsgCellMap = WM_APP + 104;
    static constexpr UINT kMsgCameraDescription = WM_APP + 105;
    static constexpr int kCameraIds = 2048;
    // The registry value of the display type, in the settings root's key.
    static constexpr const char* kDisplayTypeValue = "display\\display_type";

    // One per camera id: redraws the camera's cells when a new picture of it
    // has been decoded. Lives in the node's vector; its count never ends it.
    class CALLBACK_1 final : public ICallback {
    public:
        HRESULT QueryInterface(REFIID iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        // Video thread: the indicator of views 0..4 to the surface (which
        // draws the cells showing them), then the preview.
        HRESULT OnNotify(IUnknown* object, INT64 cookie, UINT64 code, INT64 value) override;

        int m_camera = -1;
        CCameraStateView::Handle m_view = 0;
        CCameraPreview* m_pPreview = nullptr;
        CDisplaySurface* m_pSurface = nullptr;
        CAppcCoreVideoCamera* m_pCamera = nullptr;
    };

    CAppcGuiDisplay(CAppcGui* gui, CAppEnvironment* environment);
    ~CAppcGuiDisplay() override;

    BOOL Init() override;
    BOOL Uninit() override;
    // Default pass: the surface's settings and the display type; a settings
    // set: the layouts.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    CAppcGui* GetGui() { return m_pGui; }
    // From CAppcGui::CreateMonitors: shows the surface, blanked by the
    // display saver when the client runs as the shell and may not show video
    // there; 1.
    BOOL Start();
    // 1; nothing else.
    BOOL Stop() { return TRUE; }
    // Null before Init and after Uninit.
    CDisplaySurface* GetSurface() { return m_pSurface.get(); }
    IDisplayFactory* GetDisplayFactory();
    // The camera preview of the settings dialogs; null before Init and
    // after Uninit.
    CCameraPreview* GetCameraPreview() { return m_pPreview.get(); }
    CDisplaySaver* GetDisplaySaver() { return &m_saver; }
    CSpotMonitor* GetSpotMonitor() { return &m_spotMonitor; }
    CDisplaySequencer* GetSequencer() { return &m_sequencer; }
    CLayoutList* GetLayoutList() { return &m_layoutList; }
    // The interface a module offers for the layout pictures, or null.
    void* GetModuleInterface() { return m_pModuleInterface; }
    // The "display" option, -1 without one.
    int GetCommandLineDisplayType() const { return m_commandLineDisplayType; }

    // An outside event names a server: all servers' cameras when
    // "server_events.show_all_servers" of [ZEMC] is not 0, else that
    // server's.
    void ShowServerEventCameras(int connection);
    // The connection's available cameras replace layout 0 of the spot
    // surface.
    void ShowServerCameras(int connection);
    // The automatic layout of one connection, the one way every window makes
    // it: the connection's available cameras in camera order, in the pattern
    // for their number. Nothing for a slot that does not exist.
    static std::optional<CDisplayLayout> MakeConnectionLayout(CAppcCore* core, int connection);
    // Every slot's available cameras, in slot and camera order, replace
    // layout 0 of the spot surface; cells past the last camera are empty.
    void ShowAllServersCameras();
    // Tells every camera that left or entered the screen its largest cell
    // size, then follows the selection.
    void SyncDisplayedCameras();
    // The selected camera's view asks for the first stream; with the network
    // model's toggle option the selected server plays its audio.
    void SyncSelection();

    // The window's messages (public for the tests that drive them).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The factory's mode: the command line's, else the stored choice.
    void ApplyDisplayType();
    void OnConnectionState(int state, int slot);
    void ReportCameraView(int camera, int width, int height);
    // The camera node of an id, null for ids that name none.
    CAppcCoreVideoCamera* CameraOf(int camera);
    CCameraStateView* ViewModelOf(int camera);
    void BindCameras(bool bind);
    void SetWindowTargets(bool add);

    CAppcGui* m_pGui;
    int m_commandLineDisplayType = -1;
    CAppcCore* m_pCore = nullptr;
    void* m_pModuleInterface = nullptr;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    int m_lastCamera = 0;
    int m_lastView = 0;
    std::unique_ptr<CCellMap> m_pShownCells;
    CDisplaySaver m_saver;
    CLayoutList m_layoutList;
    CDisplaySequencer m_sequencer;
    CSpotMonitor m_spotMonitor;
    std::unique_ptr<CDisplayFactory> m_pFactory;
    std::unique_ptr<CDisplaySurface> m_pSurface;
    std::unique_ptr<CCameraPreview> m_pPreview;
    std::vector<CALLBACK_1> m_callbacks;
};
