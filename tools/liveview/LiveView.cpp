#include "tools/liveview/LiveView.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiSound.h"
#include "client/core/CameraState.h"
#include "client/core/CameraStateView.h"
#include "client/core/MediaVideoThreads.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/DisplayWidget.h"
#include "client/display/GlDisplayWidget.h"
#include "client/media/FrameSequencer.h"
#include "framework/RegionalSettings.h"
#include "platform/sys/ErrorText.h"
#include "platform/ui/GdiTypes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace {

constexpr UINT kMsgConnectionState = WM_APP + 101;
// wParam: the camera's index in the connection.
constexpr UINT kMsgCameraName = WM_APP + 102;
// The connection slot the server is shown from.
constexpr int kConnection = 0;

} // namespace

// The caption of a camera: the name its server gave it (read from the
// camera's state, which locks itself, so a video thread may read it while
// the socket thread renames the camera), else its number.
class CLiveView::CCameraNameCaption final : public ICameraDisplaySettings {
public:
    CCameraNameCaption(CCameraState* state, int index) : m_state(state), m_index(index) {}
    std::string GetText() override
    {
        std::string name = m_state->GetName();
        return name.empty() ? "Camera " + std::to_string(m_index + 1) : name;
    }
    int GetTextColor() override { return 3; }
    DWORD GetFlags() override { return 1; } // number and name
    int GetPictureFormat() override { return 0; }
    BOOL GetFisheye() override { return FALSE; }
    BOOL GetFisheyeInvert() override { return FALSE; }

private:
    CCameraState* m_state;
    int m_index;
};

// Subscribed to one camera's picture list: draws the camera's cells on the
// video thread that decoded the picture.
class CLiveView::CPictureCallback final : public ICallback {
public:
    CPictureCallback(CLiveView* view, int camera) : m_view(view), m_camera(camera) {}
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
    // Owned by the live view, which unsubscribes before it lets go.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
    {
        m_view->OnPicture(m_camera);
        return S_OK;
    }
    int Camera() const { return m_camera; }

private:
    CLiveView* m_view;
    int m_camera;
};

CLiveView::CLiveView(const LiveViewOptions& options) : m_options(options)
{
    m_options.cameras = std::clamp(m_options.cameras, 1, kCamerasPerConnection);
    m_cameraMask = m_options.cameras == kCamerasPerConnection ? 0xFFFFFFFFu : (1u << m_options.cameras) - 1;
}

CLiveView::~CLiveView()
{
    Stop();
    m_pHolder.reset();
}

bool CLiveView::Start()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetPrimaryScreenSize(screen->size().width(), screen->size().height());

    // The codec modules from the program's libs folder, as the client loads
    // them at start.
    m_codecs.Load();
    std::string missing;
    if (!CheckCodecLibraries(m_codecs, missing)) {
        std::fprintf(stderr, "liveview: %s\n", missing.c_str());
        return false;
    }
    InitFrameMemoryLimit();
    // The core's video threads decode into the camera nodes' picture buffers.
    InstallMediaVideoThreads();
    m_pEnvironment = std::make_unique<CAppEnvironment>();
    m_pEnvironment->pFrameAllocator = &m_allocator;
    m_pHolder = std::make_unique<CAppcHolder>(m_pEnvironment.get());
    if (!m_pHolder->Init()) {
        std::fprintf(stderr, "liveview: the client core could not be initialised\n");
        return false;
    }
    m_started = true;
    CAppcCore* core = m_pHolder->GetAppc()->GetCore();
    m_pConnection = core->GetNetwork()->GetConnection(kConnection);

    m_pFactory = std::make_unique<CDisplayFactory>();
    if (m_options.displayMode >= 0)
        m_pFactory->SetMode(m_options.displayMode);
    m_pSurface = std::make_unique<CDisplaySurface>("liveview", m_pFactory.get());
    std::string patterns;
    GetDisplayIniPath(patterns, true);
    if (m_pSurface->LoadPatterns(patterns) == 0) {
        std::fprintf(stderr, "liveview: no screen divisions in %s\n", patterns.c_str());
        return false;
    }
    // The connection's and the cameras' changes arrive as posted messages.
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    BindCameras(core);
    m_pSurface->SetConnectionCameraMask(kConnection, m_cameraMask);
    m_pSurface->SetLayout(0, CDisplayLayout::MakeForConnection(kConnection, m_options.cameras, m_cameraMask));
    m_pSurface->SetShown(true);
    m_pSurface->SetEnabled(true);

    if (m_options.displayMode >= 0)
        m_pWidget = MakeDisplayWindow(*m_pSurface, m_options.displayMode);
    else
        m_pWidget = std::make_unique<CDisplayWidget>(*m_pSurface);
    m_pWidget->setWindowTitle(QStringLiteral("ZEM live view - %1:%2")
                                  .arg(QString::fromStdString(m_options.server.m_host),
                                       QString::fromStdString(m_options.server.m_port)));
    m_pWidget->resize(m_options.width, m_options.height);
    m_pWidget->show();

    // The connection's state changes arrive as posted messages.
    m_pConnection->GetStatus()->GetStateNotify().GetNotifyMessage()->Add(m_pWindow->GetSafeHwnd(),
                                                                         kMsgConnectionState, 0, 0);
    if (m_options.sound || m_options.microphone >= 0) {
        // The sound node plays the selected slot's audio (slot 0 until one
        // is chosen) and records the microphone for the selection.
        m_pHolder->GetAppc()->GetGui()->GetSound()->Start();
        core->GetNetwork()->GetModel()->SetSelectedSlot(kConnection);
    }
    // As a server of the address book: a dropped link is retried.
    m_pConnection->ConnectTo(m_options.server);
    return true;
}

void CLiveView::BindCameras(CAppcCore* core)
{
    for (int i = 0; i < m_options.cameras; ++i) {
        const int number = kConnection * kCamerasPerConnection + i;
        CAppcCoreVideoCamera* camera = core->GetCamera(kConnection, i);
        m_buffers[static_cast<size_t>(i)] = camera->GetPictureBuffer();
        m_pSurface->SetCameraBuffer(number, camera->GetPictureBuffer());
        auto callback = std::make_unique<CPictureCallback>(this, number);
        camera->GetPictureNotify()->Subscribe(callback.get(), number);
        m_callbacks.push_back(std::move(callback));
        m_captions.push_back(std::make_unique<CCameraNameCaption>(camera->GetState(), i));
        m_pSurface->SetCameraSettings(number, m_captions.back().get());
        camera->GetState()->GetNameNotify().GetNotifyMessage()->Add(m_pWindow->GetSafeHwnd(), kMsgCameraName,
                                                                   static_cast<WPARAM>(i), 0);
    }
}

void CLiveView::OnCameraName(int index)
{
    if (index < 0 || index >= m_options.cameras)
        return;
    // The caption reads the new name on its next draw: redraw the camera's
    // cells now, over the picture they have.
    m_pSurface->OnCameraPicture(kConnection * kCamerasPerConnection + index);
}

void CLiveView::AddViews(CAppcCore* core)
{
    if (!m_views.empty())
        return;
    // A cell on screen is a view of its camera: a camera whose view turns
    // active asks the server for its video, in the stream mode that fits the
    // cell's size. Added once the server has told which cameras it has, as
    // the display does when cameras enter the screen.
    for (int i = 0; i < m_options.cameras; ++i) {
        const RECT cell = m_pSurface->GetCellRect(kConnection * kCamerasPerConnection + i, 0);
        m_views.push_back(core->GetCamera(kConnection, i)->GetState()->GetView()->AddView(
            TRUE, cell.right - cell.left, cell.bottom - cell.top));
    }
}

void CLiveView::RemoveViews(CAppcCore* core)
{
    for (size_t i = 0; i < m_views.size(); ++i)
        core->GetCamera(kConnection, static_cast<int>(i))->GetState()->GetView()->RemoveView(m_views[i]);
    m_views.clear();
}

void CLiveView::UnbindCameras(CAppcCore* core)
{
    for (size_t i = 0; i < m_callbacks.size(); ++i) {
        CAppcCoreVideoCamera* camera = core->GetCamera(kConnection, static_cast<int>(i));
        camera->GetPictureNotify()->Unsubscribe(m_callbacks[i].get(), m_callbacks[i]->Camera());
        camera->GetState()->GetNameNotify().GetNotifyMessage()->Remove(m_pWindow->GetSafeHwnd(), kMsgCameraName,
                                                                      static_cast<WPARAM>(i), 0);
        m_pSurface->SetCameraBuffer(m_callbacks[i]->Camera(), nullptr);
        m_pSurface->SetCameraSettings(m_callbacks[i]->Camera(), nullptr);
    }
    m_callbacks.clear();
}

void CLiveView::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    if (m_pWindow)
        m_pConnection->GetStatus()->GetStateNotify().GetNotifyMessage()->Remove(m_pWindow->GetSafeHwnd(),
                                                                                kMsgConnectionState, 0, 0);
    // No more frames, then no more decodes: after Uninit no video thread
    // runs, so nothing calls into the surface any more.
    m_pConnection->Disconnect();
    m_pHolder->Uninit();
    CAppcCore* core = m_pHolder->GetAppc()->GetCore();
    RemoveViews(core);
    if (m_pSurface)
        UnbindCameras(core);
    m_pWidget.reset();
    m_pWindow.reset();
}

LRESULT CLiveView::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == kMsgConnectionState)
        OnConnectionState(static_cast<int>(wParam));
    else if (message == kMsgCameraName)
        OnCameraName(static_cast<int>(wParam));
    return 0;
}

void CLiveView::OnConnectionState(int state)
{
    if (state == CConnectionStatus::kStateConnected) {
        std::printf("liveview: connected to %s:%s\n", m_options.server.m_host.c_str(), m_options.server.m_port.c_str());
        // The slot's login told the server that the display is in use; the
        // cameras' views now ask for their video.
        AddViews(m_pHolder->GetAppc()->GetCore());
        if (m_options.microphone >= 0)
            m_pHolder->GetAppc()->GetCore()->GetNetwork()->GetModel()->SetSelection(1, kConnection,
                                                                                   m_options.microphone);
        std::fflush(stdout);
        return;
    }
    // The cameras left with their server; they come back with the next link.
    RemoveViews(m_pHolder->GetAppc()->GetCore());
    if (state == CConnectionStatus::kStateFailed)
        std::printf("liveview: the connection failed: %s\n",
                    ConnectionErrorText(m_pConnection->GetStatus()->GetError()).c_str());
    std::fflush(stdout);
}

ICameraBuffer* CLiveView::GetCameraBuffer(int index) const
{
    return index >= 0 && index < m_options.cameras ? m_buffers[static_cast<size_t>(index)] : nullptr;
}

void CLiveView::OnPicture(int camera)
{
    m_pSurface->OnCameraPicture(camera);
    if (m_picture)
        m_picture(camera);
    const int index = camera % kCamerasPerConnection;
    if (m_shown[static_cast<size_t>(index)].load())
        return;
    // The list also fires for the texts shown on a camera ("Connecting"):
    // only a decoded picture counts.
    ICameraBuffer* buffer = m_buffers[static_cast<size_t>(index)];
    buffer->LockRead();
    const BITMAPINFOHEADER* layout = buffer->GetLayout();
    const bool picture = layout && layout->biWidth > 0 && layout->biHeight != 0;
    buffer->Unlock();
    if (!picture || m_shown[static_cast<size_t>(index)].exchange(true))
        return;
    if (m_shownCount.fetch_add(1) + 1 != m_options.cameras)
        return;
    // The last camera's first picture: tell the GUI thread.
    QMetaObject::invokeMethod(&m_guiContext, [this] {
        if (m_allShown)
            m_allShown();
    }, Qt::QueuedConnection);
}

std::vector<int> CLiveView::GetMissingCameras() const
{
    std::vector<int> missing;
    for (int i = 0; i < m_options.cameras; ++i)
        if (!m_shown[static_cast<size_t>(i)].load())
            missing.push_back(kConnection * kCamerasPerConnection + i);
    return missing;
}

QImage CLiveView::Screenshot(bool* fromDisplay)
{
    if (fromDisplay)
        *fromDisplay = false;
    if (!m_pWidget)
        return {};
    // Whatever the video threads drew is in the back buffer; paint it all.
    m_pWidget->repaint();
    QCoreApplication::processEvents();
    QImage shot;
    if (QScreen* screen = m_pWidget->screen())
        shot = screen->grabWindow(m_pWidget->winId()).toImage();
    if (!shot.isNull() && shot.size() == m_pWidget->size()) {
        if (fromDisplay)
            *fromDisplay = true;
        return shot;
    }
    return m_pWidget->grab().toImage();
}

std::vector<std::pair<int, RECT>> CLiveView::GetCells() const
{
    std::vector<std::pair<int, RECT>> cells;
    for (int i = 0; i < m_options.cameras; ++i) {
        const int camera = kConnection * kCamerasPerConnection + i;
        cells.emplace_back(camera, m_pSurface->GetCellRect(camera, 0));
    }
    return cells;
}

int CLiveView::GetConnectionState() const
{
    return m_pConnection ? m_pConnection->GetStatus()->GetState() : CConnectionStatus::kStateIdle;
}

int CLiveView::GetConnectionError() const
{
    return m_pConnection ? m_pConnection->GetStatus()->GetError() : 0;
}

std::string ConnectionErrorText(int error)
{
    if (error == 0)
        return "no error";
    std::string text = SystemErrorText(static_cast<DWORD>(error));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const std::string number = "error " + std::to_string(error);
    return text.empty() ? number : text + " (" + number + ")";
}
