#pragma once
// CMainWindowLayout: the main window's display mode (Normal, Fullscreen,
// Preview), the division of its client area between the video area and the
// furniture (button boxes, main panel, panel strip, corner button), and the
// placement that survives a restart (registry key "window" below the client
// settings root).
//
// It owns no window: the main dialog hands it pointers to its parts, and
// any part may be missing (null), which the layout skips. The video area is
// handed to the attach function, which places the display there.
//
// Layouts are coalesced: a size change only marks the layout invalid, and
// the next timer tick of the main dialog lays out once, however many size
// changes came in between.
//
// GUI thread only.

#include "platform/ui/GdiTypes.h"

#include <array>
#include <functional>

class QSizeGrip;
class QWidget;

// The furniture as the layout sees it.
class IMainMenuPart {
public:
    virtual ~IMainMenuPart() = default;
    virtual void SetShown(BOOL shown) = 0;
    // Height the bar takes at the top of the window (0 while hidden).
    virtual int GetHeight() { return 0; }
};
class IButtonBoxPart {
public:
    virtual ~IButtonBoxPart() = default;
    // Shows the enabled buttons, or hides all.
    virtual void Show(BOOL shown) = 0;
    virtual void SetOrigin(POINT origin) = 0;
    // The right edge of its enabled buttons (client coordinates), 0 with
    // none: the video area starts right of the left column's boxes.
    virtual int GetRight() { return 0; }
};
class IPanelStripPart {
public:
    virtual ~IPanelStripPart() = default;
    // Null while the strip's window does not exist.
    virtual QWidget* GetWindow() = 0;
    virtual int GetPreferredHeight(int width) = 0;
    // The camera watch window's button size: 0 none, 1 small, 2 large.
    virtual void SetWatchViewMode(int mode) = 0;
    virtual int GetWatchViewMode() = 0;
};

class CMainWindowLayout {
public:
    enum Mode : int { kNormal = 0, kFullscreen = 1, kPreview = 2 };
    static constexpr const char* kRegistryKey = "window";
    // The Normal mode's margins round the video area (left strip, top, right
    // strip, bottom) and the furniture's places.
    static constexpr int kVideoLeft = 38;
    // The gap between the left column's buttons and the video area; a
    // division box that needs a second column moves the video area right.
    static constexpr int kVideoGapLeft = 3;
    static constexpr int kVideoTop = 8;
    static constexpr int kVideoRight = 70;
    static constexpr int kVideoBottom = 3;
    static constexpr int kCornerButtonSize = 40;
    static constexpr int kRightColumn = 63;
    // The furniture's places in the client area below the menu bar.
    static constexpr POINT kToolsOrigin{6, 10};
    static constexpr POINT kDivisionOrigin{11, 275};
    static constexpr int kOutputsTop = 187;
    static constexpr int kInputsTop = 407;
    static constexpr int kMainPanelTop = 3;

    // Places the display on the video area (client coordinates; empty:
    // detach); answers whether the display is attached.
    using AttachFunction = std::function<bool(const RECT& video)>;

    CMainWindowLayout();
    ~CMainWindowLayout();
    CMainWindowLayout(const CMainWindowLayout&) = delete;
    CMainWindowLayout& operator=(const CMainWindowLayout&) = delete;

    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    void SetAttachFunction(AttachFunction attach) { m_attach = std::move(attach); }
    void SetParts(IMainMenuPart* menu, QWidget* panel, IButtonBoxPart* tools, IButtonBoxPart* inputs,
                  IButtonBoxPart* outputs, IButtonBoxPart* division);
    void SetCornerButton(QWidget* button) { m_cornerButton = button; }
    // The four button boxes alone (any may be null).
    void SetButtonBoxes(IButtonBoxPart* tools, IButtonBoxPart* inputs, IButtonBoxPart* outputs,
                        IButtonBoxPart* division)
    {
        m_toolsBox = tools;
        m_inputsBox = inputs;
        m_outputsBox = outputs;
        m_divisionBox = division;
    }
    void SetMainMenu(IMainMenuPart* menu) { m_mainMenu = menu; }
    void SetPanelStrip(IPanelStripPart* strip) { m_panelStrip = strip; }
    void SetMainPanel(QWidget* panel) { m_mainPanel = panel; }

    // Registry key "window": placement, modes, menu flags, watch buttons.
    void Load();
    void Save();

    void SetActive(BOOL active);
    // 2 becomes 1 when the desktop has no task bar.
    void SetMode(int mode);
    void SetOnTop(BOOL onTop);
    void SetMenuShown(BOOL shown);
    void Invalidate() { m_layoutValid = FALSE; }
    void UpdateNow();
    void OnTimerTick();

    int GetMode() const { return m_mode; }
    int GetLastMode() const { return m_lastMode; }
    BOOL GetOnTop() const { return m_onTop; }
    BOOL IsMenuShown(int mode) const;
    BOOL IsActive() const { return m_active; }
    BOOL IsLayoutValid() const { return m_layoutValid; }
    BOOL IsSurfaceAttached() const { return m_surfaceAttached; }
    RECT GetWindowRect() const { return m_windowRect; }
    RECT GetVideoRect() const { return m_videoRect; }
    int GetButtonsMode() const;
    // How many layouts ran (tests count the coalescing).
    int GetLayoutCount() const { return m_layoutCount; }

    // The video area for a client rectangle in a mode, with the panel strip's
    // height taken off in Normal mode.
    static RECT ComputeVideoRect(const RECT& client, int mode, int stripHeight);

private:
    void ApplyMode(int mode);
    void Relayout();
    void ShowFurniture(BOOL shown);
    void ApplyWindowFlags(int mode);

    BOOL m_active = FALSE;
    BOOL m_layoutValid = TRUE;
    BOOL m_surfaceAttached = FALSE;
    int m_mode = kNormal;
    int m_lastMode = -1;
    BOOL m_onTop = FALSE;
    std::array<BOOL, 3> m_menuShown{TRUE, FALSE, FALSE};
    RECT m_windowRect{200, 200, 600, 500};
    RECT m_videoRect{};
    int m_buttons = 1; // kept when there is no panel strip
    int m_layoutCount = 0;

    QWidget* m_mainWindow = nullptr;
    IMainMenuPart* m_mainMenu = nullptr;
    QWidget* m_panel2 = nullptr;
    IButtonBoxPart* m_toolsBox = nullptr;
    QWidget* m_mainPanel = nullptr;
    IButtonBoxPart* m_inputsBox = nullptr;
    IButtonBoxPart* m_outputsBox = nullptr;
    IButtonBoxPart* m_divisionBox = nullptr;
    IPanelStripPart* m_panelStrip = nullptr;
    QWidget* m_cornerButton = nullptr;
    QSizeGrip* m_grip = nullptr;
    AttachFunction m_attach;
};
