#pragma once
// CPanelManager1: the main window's panel strip. It is the library's strip
// (band bitmap 676, caption, status line, pop-up messages) with the camera
// watch window laid out in it, made from the application object.
//
// The watch window comes from a factory, so that the program puts the
// camera watch window there and tests a watch window of their own; without
// a factory the strip makes the camera watch window. A factory that makes
// nothing leaves a strip without a watch window (its preferred height is 0).
//
// GUI thread only.

#include "controls/PanelManager.h"

#include <functional>
#include <memory>

class CAppc;
class CWatchBase;
class CWatchCamera;

class CPanelManager1 : public CPanelManager {
    Q_OBJECT

public:
    static constexpr UINT kBandBitmap = 676;  // IDB_PANEL_BAND

    // Makes the watch window as a child of parent (its creation done), or
    // null.
    using WatchFactory = std::function<std::unique_ptr<CWatchBase>(CAppc* app, QWidget* parent)>;

    CPanelManager1();
    ~CPanelManager1() override;

    // Before Create: the factory of the watch window.
    void SetWatchFactory(WatchFactory factory) { m_watchFactory = std::move(factory); }
    // The strip as a child of parent, its watch window shown and laid out.
    // FALSE without a parent or when called twice.
    BOOL Create(CAppc* app, QWidget* parent);
    using CPanelManager::Create;

    CAppc* GetApp() const { return m_pApp; }
    // The camera watch window, when the watch window is one.
    CWatchCamera* GetWatchCamera() const;
    // The watch window's view mode (0 none, 1 small, 2 large tiles); 0
    // without a watch window.
    void SetWatchViewMode(int mode);
    int GetWatchViewMode() const;

    // The camera watch window made when no factory is set.
    static std::unique_ptr<CWatchBase> MakeCameraWatch(CAppc* app, QWidget* parent);

private:
    CAppc* m_pApp = nullptr;
    WatchFactory m_watchFactory;
    std::unique_ptr<CWatchBase> m_watch;
};
