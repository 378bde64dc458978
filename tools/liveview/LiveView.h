#pragma once
// The live view: the client core connected to one recording server, its
// cameras shown in a display surface in a real window. It stands in for the
// operator client's main window until that exists, and is the end-to-end
// check of the video path: socket thread -> camera node -> video thread ->
// picture buffer -> display surface -> window.
//
// Threads: built, run and destroyed on the GUI thread (the QApplication's).
// The picture callback runs on the video threads; it draws through the
// surface (which posts the repaint to the GUI thread) and, once every shown
// camera has had a picture, posts the "all shown" step to the GUI thread.

#include "client/core/AddressBook1.h"
#include "client/display/CameraDisplaySettings.h"
#include "client/display/CameraView.h"
#include "client/media/CodecLibraries.h"
#include "client/media/FrameAllocator.h"
#include "framework/NotifyWnd.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>
#include <QObject>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAppcCore;
struct ICameraBuffer;
class CAppcCoreConnection;
class CAppcHolder;
class CDisplayFactory;
class CDisplaySurface;
struct CAppEnvironment;

// A connection's error number as the user reads it: the system's text for it
// and the number, "error N" alone for a number without a text, "no error"
// for 0.
std::string ConnectionErrorText(int error);

struct LiveViewOptions {
    CAddress1 server;       // host, port (the video port), login and password
    int cameras = 16;       // cameras 0..cameras-1 of the server are shown
    int width = 1280;       // the window's client size
    int height = 960;
    bool sound = false;         // the server's audio plays
    int microphone = -1;        // >= 0: the microphone talks to this camera once connected
    int displayMode = -1;       // 0..6: the display mode, in its window form; -1: the GDI window
};

class CLiveView final : private CNotifyTarget2 {
public:
    explicit CLiveView(const LiveViewOptions& options);
    ~CLiveView();
    CLiveView(const CLiveView&) = delete;
    CLiveView& operator=(const CLiveView&) = delete;

    // Builds and initialises the client core, lays the cameras out, shows
    // the window and starts the connection. False when the core could not
    // be set up (the reason is printed).
    bool Start();

    // Called once on the GUI thread when every shown camera has drawn a
    // picture into its cell.
    void SetAllShownHandler(std::function<void()> handler) { m_allShown = std::move(handler); }
    // Called on the video thread after a camera (connection x 32 + index)
    // drew a new picture. Set before Start: the video threads read it
    // without a lock.
    void SetPictureHandler(std::function<void(int camera)> handler) { m_picture = std::move(handler); }
    // The surface the cameras are shown in (null before Start), and a shown
    // camera's picture buffer (index in the connection; null outside).
    CDisplaySurface* GetSurface() const { return m_pSurface.get(); }
    ICameraBuffer* GetCameraBuffer(int index) const;
    // The cameras that have not drawn a picture yet.
    std::vector<int> GetMissingCameras() const;
    // Paints the window now and returns what it shows: the window as the
    // display server has it (fromDisplay true), or the widget's own
    // rendering when the platform cannot read windows back.
    QImage Screenshot(bool* fromDisplay = nullptr);
    // Each shown camera with its cell, in window coordinates.
    std::vector<std::pair<int, RECT>> GetCells() const;
    // The connection's state (CConnectionStatus::kState...) and error.
    int GetConnectionState() const;
    int GetConnectionError() const;

private:
    class CPictureCallback;
    class CCameraNameCaption;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnConnectionState(int state);
    // The server named the camera (index in the connection) or renamed it.
    void OnCameraName(int index);
    // Each shown camera's picture buffer and picture list to the surface
    // (and back).
    void BindCameras(CAppcCore* core);
    void UnbindCameras(CAppcCore* core);
    // A view of each shown camera for its cell, while connected.
    void AddViews(CAppcCore* core);
    void RemoveViews(CAppcCore* core);
    // Video threads.
    void OnPicture(int camera);
    void Stop();

    LiveViewOptions m_options;
    DWORD m_cameraMask = 0;
    // The program's frame pool and codec modules outlive the tree: the tree's
    // Uninit stops the video threads, which hand their frames back and stop
    // calling the codecs.
    CFrameAllocator m_allocator;
    CCodecLibraries m_codecs;
    std::unique_ptr<CAppEnvironment> m_pEnvironment;
    std::unique_ptr<CAppcHolder> m_pHolder;
    // The cameras' captions; bound to the surface, so they outlive it.
    std::vector<std::unique_ptr<CCameraNameCaption>> m_captions;
    std::unique_ptr<CDisplayFactory> m_pFactory;
    std::unique_ptr<CDisplaySurface> m_pSurface;
    std::unique_ptr<QWidget> m_pWidget;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    std::vector<std::unique_ptr<CPictureCallback>> m_callbacks;
    std::vector<UINT64> m_views; // the cameras' view handles, camera order
    CAppcCoreConnection* m_pConnection = nullptr;
    bool m_started = false;
    // The shown cameras' picture buffers, set before the first picture.
    std::array<ICameraBuffer*, kCamerasPerConnection> m_buffers{};
    // Written by the video threads:
    std::array<std::atomic<bool>, kCamerasPerConnection> m_shown{};
    std::atomic<int> m_shownCount{0};
    // A QObject living on the GUI thread: the video thread's "all shown"
    // post goes to it and dies with it.
    QObject m_guiContext;
    std::function<void()> m_allShown;
    std::function<void(int)> m_picture;
};
