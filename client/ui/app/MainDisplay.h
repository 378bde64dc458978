#pragma once
// CMainDisplay: the main window's video area. The display node of the tree
// owns the main monitor's display surface, binds the cameras to it and tells
// them which of them are on screen; this object holds the widget that shows
// that surface inside the main dialog, places it, and fills layout 0 with
// the cameras of the first connection that logs in (and of that connection
// again when it logs in anew while layout 0 is still that automatic one).
//
// Threads: built, used and destroyed on the GUI thread. The surface draws
// under its own lock on the video threads and posts the repaint to the
// widget.

#include "client/display/DisplayLayout.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"
#include "platform/ui/GdiTypes.h"

#include <memory>
#include <optional>

class CAppcCore;
class CDisplaySurface;
class QWidget;

class CMainDisplay final : private CNotifyTarget2 {
public:
    static constexpr UINT kMsgConnectionState = WM_APP + 1;

    // The surface is the display node's and must outlive this object. The
    // display mode chooses the window: the OpenGL one where the mode asks for
    // an OpenGL renderer and OpenGL works, else the plain one.
    CMainDisplay(CAppcCore* core, CDisplaySurface& surface, int displayMode, QWidget* parent);
    ~CMainDisplay();
    CMainDisplay(const CMainDisplay&) = delete;
    CMainDisplay& operator=(const CMainDisplay&) = delete;

    CDisplaySurface* GetSurface() { return &m_surface; }
    QWidget* GetWidget() { return m_pWidget.get(); }
    // Places the widget on rect (parent's client coordinates); an empty
    // rectangle hides it and detaches the surface. True while attached.
    bool Attach(const RECT& rect);
    // The connection shown in layout 0, -1 before the first login.
    int GetShownConnection() const { return m_shownConnection; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnConnectionState(int connection, int state);
    void Subscribe(bool on);

    CAppcCore* m_pCore;
    CDisplaySurface& m_surface;
    std::unique_ptr<QWidget> m_pWidget;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    int m_shownConnection = -1;
    // What the last automatic layout put in layout 0.
    std::optional<CDisplayLayout> m_autoLayout;
};
