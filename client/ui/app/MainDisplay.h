#pragma once
// CMainDisplay: the main window's video area. It owns the display surface
// of the main monitor with its renderer factory, and the widget that shows
// the surface inside the main dialog; it binds every camera of the tree to
// the surface (picture buffer, caption settings, picture notification) and
// follows the connections: a connection that logs in gets its cameras laid
// out in layout 0 and asks for their video through one view per cell; one
// that drops takes its views away.
//
// Threads: built, used and destroyed on the GUI thread. The picture
// notification runs on the video threads and only tells the surface, which
// draws under its own lock and posts the repaint to the widget.

#include "client/display/CameraView.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"
#include "platform/ui/GdiTypes.h"

#include <array>
#include <memory>
#include <vector>

class CAppcCore;
class CDisplayFactory;
class CDisplaySurface;
class CDisplayWidget;
class QWidget;

class CMainDisplay final : private CNotifyTarget2 {
public:
    static constexpr UINT kMsgConnectionState = WM_APP + 1;

    CMainDisplay(CAppcCore* core, QWidget* parent);
    ~CMainDisplay();
    CMainDisplay(const CMainDisplay&) = delete;
    CMainDisplay& operator=(const CMainDisplay&) = delete;

    CDisplaySurface* GetSurface() { return m_pSurface.get(); }
    CDisplayWidget* GetWidget() { return m_pWidget.get(); }
    // Places the widget on rect (parent's client coordinates); an empty
    // rectangle hides it and detaches the surface. True while attached.
    bool Attach(const RECT& rect);
    // The connection shown in layout 0, -1 before the first login.
    int GetShownConnection() const { return m_shownConnection; }

private:
    class CPictureCallback;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnConnectionState(int connection, int state);
    void AddViews(int connection);
    void RemoveViews(int connection);
    void Bind(bool on);

    CAppcCore* m_pCore;
    std::unique_ptr<CDisplayFactory> m_pFactory;
    std::unique_ptr<CDisplaySurface> m_pSurface;
    std::unique_ptr<CDisplayWidget> m_pWidget;
    std::unique_ptr<CPictureCallback> m_pCallback;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    // The view handles of each connection's cameras on screen.
    std::array<std::vector<std::pair<int, UINT64>>, 64> m_views;
    int m_shownConnection = -1;
};
