#include "client/ui/app/MainDisplay.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/CameraState.h"
#include "client/core/CameraStateView.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplaySurface.h"
#include "client/display/DisplayWidget.h"
#include "framework/RegionalSettings.h"

#include <bit>

namespace {

constexpr int kConnections = 64;
constexpr int kCameras = kCamerasPerConnection;

} // namespace

// Subscribed to every camera's picture list with the camera's number as
// cookie: a decoded picture draws the camera's cells on its video thread.
class CMainDisplay::CPictureCallback final : public ICallback {
public:
    explicit CPictureCallback(CDisplaySurface* surface) : m_surface(surface) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ICallback) {
            *out = static_cast<ICallback*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Owned by the display, which unsubscribes before it lets go.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnNotify(IUnknown*, INT64 cookie, UINT64, INT64) override
    {
        m_surface->OnCameraPicture(static_cast<int>(cookie));
        return S_OK;
    }

private:
    CDisplaySurface* m_surface;
};

CMainDisplay::CMainDisplay(CAppcCore* core, QWidget* parent) : m_pCore(core)
{
    m_pFactory = std::make_unique<CDisplayFactory>();
    m_pSurface = std::make_unique<CDisplaySurface>("display", m_pFactory.get());
    std::string patterns;
    GetDisplayIniPath(patterns, false);
    if (m_pSurface->LoadPatterns(patterns) == 0) {
        GetDisplayIniPath(patterns, true);
        m_pSurface->LoadPatterns(patterns);
    }
    m_pCallback = std::make_unique<CPictureCallback>(m_pSurface.get());
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    m_pWidget = std::make_unique<CDisplayWidget>(*m_pSurface, parent);
    m_pWidget->hide();
    Bind(true);
    m_pSurface->SetShown(true);
    m_pSurface->SetEnabled(true);
}

CMainDisplay::~CMainDisplay()
{
    Bind(false);
    for (int c = 0; c < kConnections; ++c)
        RemoveViews(c);
    m_pWidget.reset();
    m_pWindow.reset();
}

void CMainDisplay::Bind(bool on)
{
    if (!m_pCore)
        return;
    CAppcCoreNetwork* network = m_pCore->GetNetwork();
    for (int c = 0; c < kConnections; ++c) {
        CAppcCoreConnection* connection = network->GetConnection(c);
        if (!connection)
            continue;
        INotifyMessage* state = connection->GetStatus()->GetStateNotify().GetNotifyMessage();
        const LPARAM lParam = static_cast<LPARAM>(c);
        if (on)
            state->Add(m_pWindow->GetSafeHwnd(), kMsgConnectionState, 0, lParam);
        else
            state->Remove(m_pWindow->GetSafeHwnd(), kMsgConnectionState, 0, lParam);
        for (int i = 0; i < kCameras; ++i) {
            CAppcCoreVideoCamera* camera = m_pCore->GetCamera(c, i);
            if (!camera)
                continue;
            const int number = c * kCameras + i;
            if (on) {
                m_pSurface->SetCameraBuffer(number, camera->GetPictureBuffer());
                m_pSurface->SetCameraSettings(number, camera->GetSettings());
                camera->GetPictureNotify()->Subscribe(m_pCallback.get(), number);
            } else {
                // Unsubscribing waits for a fire in progress: after it no
                // video thread is inside the callback.
                camera->GetPictureNotify()->Unsubscribe(m_pCallback.get(), number);
                m_pSurface->SetCameraBuffer(number, nullptr);
                m_pSurface->SetCameraSettings(number, nullptr);
            }
        }
    }
}

bool CMainDisplay::Attach(const RECT& rect)
{
    if (IsRectEmpty(&rect)) {
        m_pWidget->hide();
        m_pSurface->AttachWindow(RECT{});
        return false;
    }
    m_pWidget->setGeometry(ToQRect(rect));
    m_pWidget->show();
    // The widget attaches itself on a resize; a move alone keeps the surface.
    m_pSurface->AttachWindow(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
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
    if (connection < 0 || connection >= kConnections)
        return;
    if (state != CConnectionStatus::kStateConnected) {
        RemoveViews(connection);
        return;
    }
    CAppcCoreConnection* node = m_pCore->GetNetwork()->GetConnection(connection);
    const DWORD mask = node->GetState()->GetVideo()->GetAvailableCameraMask();
    const int count = mask ? 32 - std::countl_zero(mask) : 0;
    m_pSurface->SetConnectionCameraCount(connection, count);
    m_pSurface->SetConnectionCameraMask(connection, mask);
    if (m_shownConnection < 0 || m_shownConnection == connection) {
        m_shownConnection = connection;
        m_pSurface->SetLayout(0, CDisplayLayout::MakeForConnection(connection, count, mask));
        m_pSurface->SelectLayout(0);
    }
    AddViews(connection);
}

void CMainDisplay::AddViews(int connection)
{
    auto& views = m_views[static_cast<size_t>(connection)];
    if (!views.empty())
        return;
    // A cell on screen is a view of its camera: an active view asks the
    // server for the camera's video in the stream mode that fits its size.
    for (int i = 0; i < kCameras; ++i) {
        const int number = connection * kCameras + i;
        const RECT cell = m_pSurface->GetCellRect(number, 0);
        if (IsRectEmpty(&cell))
            continue;
        CAppcCoreVideoCamera* camera = m_pCore->GetCamera(connection, i);
        views.emplace_back(i, camera->GetState()->GetView()->AddView(TRUE, cell.right - cell.left,
                                                                      cell.bottom - cell.top));
    }
}

void CMainDisplay::RemoveViews(int connection)
{
    auto& views = m_views[static_cast<size_t>(connection)];
    for (const auto& [camera, handle] : views)
        if (CAppcCoreVideoCamera* node = m_pCore->GetCamera(connection, camera))
            node->GetState()->GetView()->RemoveView(handle);
    views.clear();
}
