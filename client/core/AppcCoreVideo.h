#pragma once
// The video node ("video") of a connection and its 32 camera nodes
// ("camera000".."camera031"). A camera node is where everything about one
// camera of one server meets: its settings and run-time state, the entry of
// its live video, its decoded pictures and the requests that tell the
// server what its views need.
//
// The live-video road through a camera node:
//   socket thread  OnMediaFrame: message 14 -> frame (pooled allocator)
//                  -> key-frame filter -> the bound video thread's queue,
//                  tagged with the camera's decode hook
//   video thread   the hook decodes into the camera's picture buffer
//                  (GetPictureBuffer), then fires the frame list (code: the
//                  CFrameInfo's address, value: the encoded frame) and the
//                  picture list (no arguments)
//   display        subscribes to GetPictureNotify and, on each fire (on the
//                  video thread), reads the newest picture from
//                  GetPictureBuffer under LockRead/Unlock: GetLayout for the
//                  size, GetPlaneY/U/V and the strides for the planes. The
//                  planes are valid only while the read lock is held. A text
//                  shown on the camera (ShowTextFrame) arrives the same way
//                  and reads as GetCaption.
//
// Threads: construction, Init, Uninit, Load, Save, OnConnected, Reset and
// the windows' messages run on the GUI thread; OnMediaFrame on the
// connection's video socket thread; the decode hook and the lists on the
// camera's video thread. The fixed tree may be walked from any thread. The
// socket threads must be stopped before Uninit, and the video threads
// before the tree is destroyed (the core does both).

#include "client/core/AppObject.h"
#include "client/core/CameraSettings.h"
#include "client/core/CameraState.h"
#include "client/core/CameraValues.h"
#include "client/dome/DomeControl.h"
#include "client/dome/DomeState.h"
#include "client/media/CameraBuffer.h"
#include "client/media/FrameHeaderInfo.h"
#include "client/media/FrameSequencer.h"
#include "client/media/KeyFrameFilter.h"
#include "client/media/VideoThread.h"
#include "client/net/MediaFrame.h"
#include "client/net/SocketBaseBuffer.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"
#include "framework/interfaces/LocalRecording.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>

class CAppcCoreConnection;
class CAppcCoreVideo;
struct IFrameAllocator;
struct IFrameQueueEx;

class CAppcCoreVideoCamera : public CAppNode, private CNotifyTarget2, private IVideoCamera,
                             private IDomeCommandSender {
public:
    // Messages of the camera's window, posted by its view model and stream state.
    static constexpr UINT kMsgStreamMode = WM_APP + 101;
    static constexpr UINT kMsgSize = WM_APP + 102;
    static constexpr UINT kMsgActive = WM_APP + 103;
    static constexpr UINT kMsgStreamConnection = WM_APP + 104;
    // Resizes of the views within this delay give one picture-size request.
    static constexpr UINT kSizeTimer = 9999;
    static constexpr UINT kSizeDelayMs = 1000;

    // Camera requests and the other messages a camera sends.
    static constexpr LONG kVideoRequestInfo = 5;
    static constexpr LONG kRequestQuality = 25;
    static constexpr LONG kRequestLocalRecord = 34;
    static constexpr LONG kRequestVideoWanted = 40;
    static constexpr LONG kRequestServer = 41;
    static constexpr LONG kRequestCodec = 42;
    static constexpr LONG kRequestQualityEx = 43;
    static constexpr LONG kRequestPictureSize = 44;
    static constexpr LONG kRequestFrameRate = 45;
    static constexpr LONG kControlDomeCommand = 24;
    static constexpr LONG kControlCameraSwitch = 48;
    static constexpr LONG kControlCameraInfo = 60;

    CAppcCoreVideoCamera(int number, CAppcCoreVideo* video, CAppcCoreConnection* connection,
                         CAppEnvironment* environment);
    ~CAppcCoreVideoCamera() override;

    // Answers IUnknown and IAppObject with this node.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    // Window, recording callback, video-thread binding and the window
    // targets of the view model and stream state.
    BOOL Init() override;
    BOOL Uninit() override;
    // A set's path is remembered by the settings; the default pass does nothing.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    int GetCameraNumber() const { return m_number; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }
    CAppcCoreVideo* GetVideo() const { return m_pVideo; }
    CCameraSettings* GetSettings() { return m_pSettings.get(); }
    CCameraState* GetState() { return m_pState.get(); }
    CCameraValues* GetValues() { return m_pValues.get(); }
    CCameraValues* GetCameraValues() { return m_pValues.get(); }
    CFrameSequencer* GetRecordingSequencer() { return m_pSequencer.get(); }
    // The camera's dome device and its state, made with the node and deleted
    // with it (the device first).
    CDomeControl* GetDomeDevice() { return m_pDome.get(); }
    CDomeState* GetDomeState() { return m_pDomeState.get(); }
    IFrameQueueEx* GetFrameQueue() const { return m_pFrameQueue.load(std::memory_order_acquire); }
    // The camera's own queue of requests for its stream connection.
    CSocketBaseBuffer& GetSendQueue() { return m_sendQueue; }

    // The decoded pictures, for the display (see the top of this file).
    CEncodedFrameBuffer* GetPictureBuffer() override { return m_pPictureBuffer.get(); }
    // Fired on the video thread after each decoded picture, no arguments.
    CNotifyCallback* GetPictureNotify() override { return &m_pictureList; }
    // Fired on the video thread after each decoded picture, code = the
    // CFrameInfo's address, value = the encoded frame.
    CNotifyCallback* GetFrameNotify() override { return &m_frameList; }
    // Fired on the control thread for each analytics event of the camera.
    CNotifyCallbackEx* GetAnalyticsNotify() { return &m_analyticsList; }

    // Binds the camera to a video thread's queue (null: frames are dropped).
    // Init binds it to the queue the core chooses; tools and tests that run
    // without a core bind their own.
    void BindFrameQueue(IFrameQueueEx* queue) { m_pFrameQueue.store(queue, std::memory_order_release); }

    // Socket thread. One media frame of this camera: see the .cpp.
    void OnMediaFrame(const MediaFrameInfo& frame);
    // The same from a message-14 body; a body that is no frame or whose
    // extra data does not fit its payload is dropped.
    void OnMediaFrame(const BYTE* body, LONG length);

    // Any thread. Shows "[ text ]" in the camera's picture: a text frame
    // (type 4 for a non-zero kind, 3 for 0) through the video thread. The
    // next network frame must be a key frame.
    void ShowTextFrame(int kind, const std::string& text);
    // The text last shown, for diagnostics and tests.
    std::string GetLastText(int* kind = nullptr) const;

    // GUI thread, after the control login, for an available camera: the
    // settings read the remembered key, then SendInitialRequests.
    void OnConnected();
    // GUI thread, on the connection's reset: values, state, the dome device,
    // the server's caption, the pictures and the camera's request queue; the
    // next frame must be a key frame.
    void Reset();

    // Camera requests. Each reads the protocol version at the moment of
    // sending; a camera without connection sends nothing and changes nothing.
    void SendInitialRequests();
    // Through the camera's stream connection when the server entry asks for
    // one (speed bit 0x08), else on the video connection.
    BOOL SendCameraRequest(LONG type, const void* body, LONG length);
    // The same with a body of little-endian 32-bit words.
    BOOL SendCameraRequest(LONG type, std::initializer_list<DWORD> words);
    void SendVideoWanted(DWORD on);
    void SendQuality(int kquality, int dquality);
    void SendServer(int server);
    void SendCodec(int codec);
    void SendFrameRate(int fps);
    void SendSizeCode(int sizeCode);
    void SendPictureSize(int width, int height);
    void ApplyStreamMode();
    void SendLocalRecord(DWORD value);
    // Any thread (the dome device's sender). Control message 24 {u16 camera,
    // u16 code, the six parameters as little-endian doubles}; the command
    // counts as pending on the dome state while it is queued. Without a
    // connection nothing is sent or counted.
    BOOL SendDomeCommand(const DomeCommandRecord& command) override;
    BOOL SendCameraSwitch(DWORD on);
    // After a change of the views' active flag and after the stream login.
    void UpdateVideoWanted();

    // The window's messages (public for the tests that drive them).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Writes the decoded frames of a camera flagged for local recording into
    // the media archive; subscribed to the frame list by Init.
    class CALLBACK_1 final : public ICallback {
    public:
        CALLBACK_1() = default;
        HRESULT QueryInterface(REFIID iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        // Video thread: value = the encoded frame.
        HRESULT OnNotify(IUnknown* object, INT64 cookie, UINT64 code, INT64 value) override;

        void Bind(CAppcCoreVideoCamera* camera, ILocalRecordArchive* archive);
        int GetLastIndex() const { return m_lastIndex; }

    private:
        int m_lastIndex = -1;
        ILocalRecordArchive* m_pArchive = nullptr;
        CAppcCoreVideoCamera* m_pCamera = nullptr;
    };
    CALLBACK_1& GetRecordingCallback() { return m_recording; }

private:
    DWORD ProtocolVersion();
    DWORD Camera() const { return static_cast<DWORD>(m_number); }
    // The server entry asks for a stream connection per camera.
    bool HasOwnStream();
    void SetWindowTargets(bool add);
    // The stream parameters of the views' stream mode, from the settings.
    CStreamParams WantedStreamParams();
    // Quality, server, codec, size and frame rate, in that order.
    void SendStreamParams(const CStreamParams& params);
    void OnStreamModeChanged();
    void OnStreamConnection(DWORD state);
    // Pushes into the bound queue under the frame lock; clears the pass
    // flag when the queue is full and network sync is on.
    void PushFrame(IFrame* frame, bool filter);

    int m_number;
    CAppcCoreVideo* m_pVideo;
    CAppcCoreConnection* m_pConnection;
    IFrameAllocator* m_pAllocator;
    BOOL m_bNetworkSync;
    std::unique_ptr<CCameraState> m_pState;
    std::unique_ptr<CCameraValues> m_pValues;
    std::unique_ptr<CCameraSettings> m_pSettings;
    std::unique_ptr<CEncodedFrameBuffer> m_pPictureBuffer;
    std::unique_ptr<CFrameSequencer> m_pSequencer;
    std::unique_ptr<CDomeState> m_pDomeState;
    std::unique_ptr<CDomeControl> m_pDome;
    CSocketBaseBuffer m_sendQueue;
    CNotifyCallback m_pictureList;
    CNotifyCallback m_frameList;
    CNotifyCallbackEx m_analyticsList;
    CALLBACK_1 m_recording;
    // The tag of this camera's queue entries: the video thread decodes
    // through it into the picture buffer and fires the two lists.
    CVideoThreadClient m_decodeHook{this};
    std::atomic<IFrameQueueEx*> m_pFrameQueue{nullptr};
    std::unique_ptr<CNotifyWnd2> m_pWindow;

    // The socket thread feeds frames while the GUI thread may show a text
    // or reset the camera: both touch the filter's pass flag.
    mutable CCriticalSection m_frameLock;
    CKeyFrameFilter m_filter;       // guarded by m_frameLock
    CFrameHeaderInfo m_headerInfo;  // socket thread only
    int m_lastTextKind = 0;         // guarded by m_frameLock
    std::string m_lastText;         // guarded by m_frameLock
};

class CAppcCoreVideo : public CAppNode, private CNotifyTarget2 {
public:
    static constexpr int kCameraCount = 32;
    static constexpr UINT kWantedMaskTimer = 9999;
    static constexpr UINT kWantedMaskDelayMs = 1500;
    static constexpr LONG kVideoRequestStart = 11;
    static constexpr LONG kVideoWantedMask = 13;
    static constexpr LONG kControlCameraService = 77;

    CAppcCoreVideo(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment);
    ~CAppcCoreVideo() override;

    BOOL Init() override;
    BOOL Uninit() override;

    int GetCameraCount() const { return kCameraCount; }
    // Null for an index outside 0..31.
    CAppcCoreVideoCamera* GetCamera(int index);
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }

    // GUI thread, after the control login: control 77 {1, 1, 0, 0} from
    // protocol version 39, then every camera's OnConnected.
    void OnConnected();
    // Every camera's Reset.
    void Reset();
    void ResetCameras() { Reset(); }
    // Camera i's available flag = bit i (the video login reply).
    void SetAvailableMask(DWORD mask);
    DWORD GetAvailableCameraMask();
    int GetAvailableCameraCount();
    // Video message 11 {value}; FALSE when nothing was queued.
    BOOL SendVideoMessage11(DWORD value);
    // Older servers learn the wanted cameras as one mask: each call restarts
    // the timer, so changes of several cameras go out together.
    void StartWantedMaskTimer();
    void SendWantedMask();

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CAppcCoreConnection* m_pConnection;
    std::array<std::unique_ptr<CAppcCoreVideoCamera>, kCameraCount> m_cameras;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
};
