#include "client/ui/app/MainDisplay.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlDisplayWidget.h"

CMainDisplay::CMainDisplay(CAppcCore* core, CDisplaySurface& surface, int displayMode, QWidget* parent)
    : m_pCore(core), m_surface(surface)
{
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    m_pWidget = MakeDisplayWindow(m_surface, displayMode, parent);
    m_pWidget->hide();
    Subscribe(true);
}

CMainDisplay::~CMainDisplay()
{
    Subscribe(false);
    // The widget goes first: the surface outlives it and must not be left
    // attached to a window that is gone.
    m_surface.AttachWindow(RECT{});
    m_pWidget.reset();
    m_pWindow.reset();
}

void CMainDisplay::Subscribe(bool on)
{
    if (!m_pCore)
        return;
    CAppcCoreNetwork* network = m_pCore->GetNetwork();
    for (int c = 0; c < network->GetConnectionCount(); ++c) {
        CAppcCoreConnection* connection = network->GetConnection(c);
        if (!connection)
            continue;
        INotifyMessage* state = connection->GetStatus()->GetStateNotify().GetNotifyMessage();
        const LPARAM lParam = static_cast<LPARAM>(c);
        if (on)
            state->Add(m_pWindow->GetSafeHwnd(), kMsgConnectionState, 0, lParam);
        else
            state->Remove(m_pWindow->GetSafeHwnd(), kMsgConnectionState, 0, lParam);
    }
}

bool CMainDisplay::Attach(const RECT& rect)
{
    if (IsRectEmpty(&rect)) {
        m_pWidget->hide();
        m_surface.AttachWindow(RECT{});
        return false;
    }
    m_pWidget->setGeometry(ToQRect(rect));
    m_pWidget->show();
    // The widget attaches itself on a resize; a move alone keeps the surface.
    m_surface.AttachWindow(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    return true;
}

LRESULT CMainDisplay::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgConnectionState)
        OnConnectionState(static_cast<int>(lParam), static_cast<int>(wParam));
    return 0;
}

void CMainDisplay::OnConnectionState(int connection, int state)
{
    if (state != CConnectionStatus::kStateConnected || !m_pCore)
        return;
    if (m_shownConnection >= 0 && m_shownConnection != connection)
        return;
    // A login anew after a loss keeps what the operator has chosen since:
    // only a layout 0 still as it was laid out automatically, and shown,
    // follows the server's cameras again.
    if (m_shownConnection >= 0 &&
        (!m_autoLayout || m_surface.GetCurrentLayoutIndex() != 0 || m_surface.GetLayout(0) != *m_autoLayout))
        return;
    const std::optional<CDisplayLayout> layout = CAppcGuiDisplay::MakeConnectionLayout(m_pCore, connection);
    if (!layout)
        return;
    m_shownConnection = connection;
    m_autoLayout = *layout;
    // The display node tells the cameras of the new cells that they are on
    // screen when the cell map changes.
    m_surface.SetLayout(0, *layout);
    m_surface.SelectLayout(0);
}
