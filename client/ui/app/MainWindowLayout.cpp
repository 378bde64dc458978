#include "client/ui/app/MainWindowLayout.h"

#include "framework/MonitorList.h"
#include "framework/RegStorage.h"
#include "framework/SystemUtil.h"

#include <QSizeGrip>
#include <QWidget>

#include <algorithm>

namespace {

int ValidMode(int mode)
{
    return mode == CMainWindowLayout::kNormal || mode == CMainWindowLayout::kFullscreen ||
                   mode == CMainWindowLayout::kPreview
               ? mode
               : CMainWindowLayout::kNormal;
}

// Preview needs a task bar to come back from a small window; without one
// (the client is the shell) it stays full-screen.
int ModeForDesktop(int mode)
{
    return mode == CMainWindowLayout::kPreview && !IsTaskbarPresent() ? CMainWindowLayout::kFullscreen : mode;
}

const char* const kMenuValues[3] = {"menu_0", "menu_1", "menu_2"};

} // namespace

CMainWindowLayout::CMainWindowLayout() = default;
CMainWindowLayout::~CMainWindowLayout() = default;

void CMainWindowLayout::SetParts(IMainMenuPart* menu, QWidget* panel, IButtonBoxPart* tools, IButtonBoxPart* inputs,
                                 IButtonBoxPart* outputs, IButtonBoxPart* division)
{
    m_mainMenu = menu;
    m_panel2 = panel;
    m_toolsBox = tools;
    m_inputsBox = inputs;
    m_outputsBox = outputs;
    m_divisionBox = division;
}

BOOL CMainWindowLayout::IsMenuShown(int mode) const
{
    return mode >= 0 && mode < 3 ? m_menuShown[static_cast<size_t>(mode)] : FALSE;
}

int CMainWindowLayout::GetButtonsMode() const
{
    return m_panelStrip ? m_panelStrip->GetWatchViewMode() : m_buttons;
}

void CMainWindowLayout::Load()
{
    CRegStorage store(kRegistryKey);
    int value = 0;
    if (store.ReadInt("left", &value))
        m_windowRect.left = value;
    if (store.ReadInt("top", &value))
        m_windowRect.top = value;
    if (store.ReadInt("right", &value))
        m_windowRect.right = value;
    if (store.ReadInt("bottom", &value))
        m_windowRect.bottom = value;
    store.ReadInt("mode", &m_mode);
    store.ReadBool("on_top", &m_onTop);
    for (size_t i = 0; i < m_menuShown.size(); ++i)
        store.ReadBool(kMenuValues[i], &m_menuShown[i]);
    store.ReadInt("buttons", &m_buttons);
    if (m_panelStrip)
        m_panelStrip->SetWatchViewMode(m_buttons);
    m_mode = ModeForDesktop(ValidMode(m_mode));

    // A rectangle stored on a monitor that is gone comes back on the nearest
    // one, with its size.
    RECT placed = m_windowRect;
    FitRectToMonitor(placed);
    m_windowRect = placed;
    if (m_mainWindow && !m_mainWindow->isMaximized())
        m_mainWindow->setGeometry(ToQRect(m_windowRect));
}

void CMainWindowLayout::Save()
{
    if (m_mainWindow) {
        // The restored rectangle, also while the window is maximised.
        const QRect normal = m_mainWindow->isMaximized() || m_mainWindow->isFullScreen()
                                 ? m_mainWindow->normalGeometry()
                                 : m_mainWindow->geometry();
        if (normal.isValid() && !normal.isEmpty())
            m_windowRect = FromQRect(normal);
    }
    CRegStorage store(kRegistryKey);
    store.WriteInt("left", m_windowRect.left);
    store.WriteInt("top", m_windowRect.top);
    store.WriteInt("right", m_windowRect.right);
    store.WriteInt("bottom", m_windowRect.bottom);
    store.WriteInt("mode", m_mode);
    store.WriteBool("on_top", m_onTop);
    for (size_t i = 0; i < m_menuShown.size(); ++i)
        store.WriteBool(kMenuValues[i], m_menuShown[i]);
    store.WriteInt("buttons", GetButtonsMode());
}

void CMainWindowLayout::SetActive(BOOL active)
{
    m_active = active;
    if (active)
        ApplyMode(m_mode);
}

void CMainWindowLayout::SetMode(int mode)
{
    m_mode = ModeForDesktop(ValidMode(mode));
    ApplyMode(m_mode);
}

void CMainWindowLayout::SetOnTop(BOOL onTop)
{
    m_onTop = onTop;
    // Stay on top acts in Preview only; the other modes fill the screen.
    if (m_mode == kPreview)
        ApplyWindowFlags(m_mode);
}

void CMainWindowLayout::SetMenuShown(BOOL shown)
{
    m_menuShown[static_cast<size_t>(m_mode)] = shown;
    if (m_mainMenu)
        m_mainMenu->SetShown(shown);
}

void CMainWindowLayout::UpdateNow()
{
    if (!m_active)
        return;
    if (m_panelStrip)
        m_panelStrip->SetWatchViewMode(m_panelStrip->GetWatchViewMode());
    Relayout();
    m_lastMode = m_mode;
    m_layoutValid = TRUE;
}

void CMainWindowLayout::OnTimerTick()
{
    if (m_layoutValid)
        return;
    UpdateNow();
    m_layoutValid = TRUE;
}

void CMainWindowLayout::ShowFurniture(BOOL shown)
{
    for (IButtonBoxPart* box : {m_toolsBox, m_inputsBox, m_outputsBox, m_divisionBox})
        if (box)
            box->Show(shown);
    for (QWidget* window : {m_mainPanel, m_panel2, m_cornerButton})
        if (window)
            window->setVisible(shown != FALSE);
    if (m_panelStrip && m_panelStrip->GetWindow())
        m_panelStrip->GetWindow()->setVisible(shown != FALSE);
}

void CMainWindowLayout::ApplyWindowFlags(int mode)
{
    if (!m_mainWindow)
        return;
    // The window draws its own chrome in every mode; only Preview may stay
    // above the other windows.
    Qt::WindowFlags flags = m_mainWindow->windowFlags() | Qt::FramelessWindowHint;
    flags.setFlag(Qt::WindowStaysOnTopHint, mode == kPreview && m_onTop);
    if (flags == m_mainWindow->windowFlags())
        return;
    // Changing the flags hides a shown window: show it again as it was.
    const bool visible = m_mainWindow->isVisible();
    m_mainWindow->setWindowFlags(flags);
    if (visible)
        m_mainWindow->show();
}

void CMainWindowLayout::ApplyMode(int mode)
{
    ShowFurniture(mode == kNormal);
    ApplyWindowFlags(mode);
    if (m_mainWindow) {
        // Preview is the one mode with a sizing frame: a grip in the corner.
        if (mode == kPreview && !m_grip)
            m_grip = new QSizeGrip(m_mainWindow);
        if (m_grip) {
            m_grip->setVisible(mode == kPreview);
            m_grip->move(m_mainWindow->width() - m_grip->width(), m_mainWindow->height() - m_grip->height());
        }
        if (mode == kPreview) {
            if (m_mainWindow->isMaximized())
                m_mainWindow->showNormal();
            m_mainWindow->setGeometry(ToQRect(m_windowRect));
        } else {
            // Maximised over the whole monitor of the restored rectangle; the
            // geometry is set as well, for desktops without a window manager
            // (a kiosk, a virtual display) that would ignore the state.
            CMonitorList monitors;
            monitors.MoveWindowToMonitor(m_mainWindow, MonitorFromRectNearest(m_windowRect), TRUE);
            if (m_mainWindow->isVisible())
                m_mainWindow->showMaximized();
            else
                m_mainWindow->setWindowState(m_mainWindow->windowState() | Qt::WindowMaximized);
        }
    }
    if (m_mainMenu)
        m_mainMenu->SetShown(m_menuShown[static_cast<size_t>(mode)]);
    Invalidate();
}

RECT CMainWindowLayout::ComputeVideoRect(const RECT& client, int mode, int stripHeight)
{
    RECT video = client;
    if (mode != kNormal)
        return video;
    video.left += kVideoLeft;
    video.top += kVideoTop;
    video.right -= kVideoRight;
    video.bottom -= kVideoBottom + stripHeight;
    return video;
}

void CMainWindowLayout::Relayout()
{
    if (!m_mainWindow)
        return;
    ++m_layoutCount;
    // The menu bar takes the top of the window, as a window's menu does.
    const int menuHeight = m_mainMenu ? m_mainMenu->GetHeight() : 0;
    const RECT client{0, menuHeight, m_mainWindow->width(), m_mainWindow->height()};
    QWidget* strip = m_panelStrip ? m_panelStrip->GetWindow() : nullptr;
    int stripHeight = 0;
    // The menu bar lies inside the client area here: the furniture keeps
    // its places below it.
    const int top = client.top;
    if (m_divisionBox)
        m_divisionBox->SetOrigin(POINT{kDivisionOrigin.x, kDivisionOrigin.y + top});
    RECT video = ComputeVideoRect(client, m_mode, 0);
    // With many cameras the division box grows a second column: the video
    // area starts right of it, so that nothing of the box lies over a cell.
    if (m_mode == kNormal && m_divisionBox && m_divisionBox->GetRight() > 0)
        video.left = std::max<LONG>(video.left, m_divisionBox->GetRight() + kVideoGapLeft);
    if (m_mode == kNormal && strip) {
        stripHeight = m_panelStrip->GetPreferredHeight(video.right - video.left);
        video.bottom -= stripHeight;
        strip->setGeometry(video.left - 2, video.bottom, (video.right - video.left) + 4, stripHeight);
    }
    m_videoRect = video;
    m_surfaceAttached = m_attach ? m_attach(video) : FALSE;

    const int width = client.right - client.left;
    if (m_cornerButton)
        m_cornerButton->setGeometry(client.right - kCornerButtonSize, client.bottom - kCornerButtonSize,
                                    kCornerButtonSize, kCornerButtonSize);
    if (m_toolsBox)
        m_toolsBox->SetOrigin(POINT{kToolsOrigin.x, kToolsOrigin.y + top});
    if (m_inputsBox)
        m_inputsBox->SetOrigin(POINT{width - kRightColumn, kInputsTop + top});
    if (m_outputsBox)
        m_outputsBox->SetOrigin(POINT{width - kRightColumn, kOutputsTop + top});
    if (m_mainPanel)
        m_mainPanel->move(width - kRightColumn, kMainPanelTop + top);
    if (m_grip)
        m_grip->move(m_mainWindow->width() - m_grip->width(), m_mainWindow->height() - m_grip->height());
    m_mainWindow->update();
}
