#pragma once
// The menus of the main window: CMainMenu, the menu bar (template 367),
// which the operator may hide per display mode, and CVideoCellMenu, the
// pop-up of a video cell (template 377) opened by a right click on the
// main window's video area or on a further monitor's video window. Both
// only fill and mark a plain menu model (MenuModel.h) from the live state
// (IMenuState); every id they make ends in the main dialog's command table.
//
// GUI thread only.

#include "client/ui/main/MenuModel.h"
#include "platform/base/Types.h"

#include <functional>
#include <vector>

class CDisplaySurface;
class IMenuState;
class QWidget;

// Command ids the menus carry and the ranges they make.
namespace MenuId {
inline constexpr UINT kMinimize = 32773;
inline constexpr UINT kExit = 32774;
inline constexpr UINT kCellExit = 32836;
inline constexpr UINT kSnapshot = 32791;
inline constexpr UINT kModeNormal = 32792;
inline constexpr UINT kModeFullscreen = 32793;
inline constexpr UINT kModePreview = 32794;
inline constexpr UINT kStayOnTop = 32795;
inline constexpr UINT kShowMenu = 32824;
inline constexpr UINT kVerifyWatermark = 32892;
inline constexpr UINT kAbout = 32893;
inline constexpr UINT kHelp = 33059;
inline constexpr UINT kExtExtraTool = 33083;
inline constexpr UINT kExtViewTool = 33085;
inline constexpr UINT kExtEdit = 33086;
inline constexpr UINT kProgramUpdate = 33089;
inline constexpr UINT kCameraPopup = 22000;
inline constexpr UINT kAspectDefault = 34003;
inline constexpr UINT kRemoteArchive = 49000;     // + connection
inline constexpr UINT kConnectionLayout = 51000;  // + connection
inline constexpr UINT kSurfaceLayout = 51100;     // + layout of the surface
inline constexpr UINT kSavedLayout = 51200;       // + saved layout
inline constexpr UINT kSoundChannel = 52000;      // + 32 connection + channel
inline constexpr UINT kOutputSwitch = 55000;      // + 32 connection + output
inline constexpr UINT kSetCamera = 58000;         // + camera id
} // namespace MenuId

// Texts of the cell menu's entries.
inline constexpr UINT IDS_MENU_OUT = 11300;
inline constexpr UINT IDS_MENU_CAM = 11304;
inline constexpr UINT IDS_MENU_SND = 11306;

// The templates as the program carries them.
std::vector<CMenuItem> LoadMainMenuTemplate();
CMenuItem LoadCellMenuTemplate();

// Where the menu bar goes: the window's menu is replaced (null: none).
class IMenuBarView {
public:
    virtual ~IMenuBarView() = default;
    virtual void SetMenu(const std::vector<CMenuItem>* menu) = 0;
};

class CMainMenu {
public:
    static constexpr int kMaxSavedLayouts = 100;

    // The layout and pattern pictures are made here once: later changes of
    // the pattern file do not reach them.
    explicit CMainMenu(IMenuState* state);

    void SetWindow(IMenuBarView* view) { m_pView = view; }
    // The template the bar is built from (a language's copy may differ
    // from the program's own in layout).
    void SetTemplate(std::vector<CMenuItem> menu) { m_template = std::move(menu); }
    // Commands for which this answers false are offered grayed.
    void SetCommandFilter(std::function<bool(UINT id)> enabled) { m_enabled = std::move(enabled); }
    // Builds the bar when shown and sets it on the window, or removes it.
    // Nothing before a window is set.
    void Build();
    void SetShown(BOOL shown);
    void ToggleShown();
    BOOL IsShown() const { return m_shown; }
    // The bar as the last Build made it (empty when hidden).
    const std::vector<CMenuItem>& GetMenu() const { return m_menu; }
    // The bar for the current state, without setting it.
    std::vector<CMenuItem> MakeMenu();

private:
    IMenuState* m_pState;
    IMenuBarView* m_pView = nullptr;
    BOOL m_shown = FALSE;
    std::vector<CMenuItem> m_template = LoadMainMenuTemplate();
    std::function<bool(UINT id)> m_enabled;
    std::vector<CMenuItem> m_menu;
    std::vector<QImage> m_layoutPictures;
    std::vector<QImage> m_patternPictures;
};

class CVideoCellMenu {
public:
    CVideoCellMenu(IMenuState* state, CDisplaySurface* surface);

    void SetMode(int mode) { m_mode = mode; }
    void SetOnTop(BOOL onTop) { m_onTop = onTop; }
    void SetMenuShown(BOOL shown) { m_menuShown = shown; }

    // The pop-up for the current state.
    CMenuItem Build();
    // Builds the pop-up, shows it at the screen position for the owner and
    // answers the chosen command (0 when none was chosen).
    UINT Track(QWidget* owner, int x, int y);

private:
    IMenuState* m_pState;
    CDisplaySurface* m_pSurface;
    int m_mode = 0;
    BOOL m_onTop = FALSE;
    BOOL m_menuShown = FALSE;
    std::vector<QImage> m_layoutPictures;
};
