#pragma once
// The core node ("core"): parent of the system, photos and network nodes. It
// starts and stops the video threads and binds each camera to one of them,
// finds a camera or audio channel by (connection, index) for any thread,
// shows each connection's progress as a text on its cameras and renumbers the
// cameras that record locally.
//
// Init, Uninit, Load, Save and the window's messages run on the GUI thread.
// GetCamera, GetAudioChannel, GetVideoQueue and NotifyCameraDescription may
// be called from any thread: they read only the fixed tree and the thread
// vector, which does not change between Init and Uninit.

#include "client/core/AppObject.h"
#include "client/core/PhotoSettings.h"
#include "client/core/SystemSettings.h"
#include "client/core/VideoThreads.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"
#include "platform/sync/CriticalSection.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAppc;
class CAppcCoreNetwork;
class CAppcCoreVideoCamera;
class CAppcCoreAudioChannel;
struct IFrameQueueEx;

// The global "record" switch of local recording.
class CCoreSettings {
public:
    CCoreSettings() = default;
    CCoreSettings(const CCoreSettings&) = delete;
    CCoreSettings& operator=(const CCoreSettings&) = delete;

    BOOL GetRecord();
    // Fires the change notifier when the value changes.
    void SetRecord(BOOL value);
    // "record" of the settings root key itself.
    void Load();
    void Save();
    CNotify& GetNotify() { return m_notify; }

private:
    CCriticalSection m_lock;
    BOOL m_bRecord = FALSE; // guarded by m_lock
    CNotify m_notify;
};

class CAppcCoreSystem : public CAppNode {
public:
    explicit CAppcCoreSystem(IAppObject* core);
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;
    CSystemSettings& GetSettings() { return m_settings; }

private:
    CSystemSettings m_settings;
};

class CAppcCorePhotos : public CAppNode {
public:
    explicit CAppcCorePhotos(IAppObject* core);
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;
    CPhotoSettings& GetSettings() { return m_settings; }

private:
    CPhotoSettings m_settings;
};

class CAppcCore : public CAppNode, private CNotifyTarget2 {
public:
    static constexpr UINT kTimerId = 108;
    static constexpr UINT kTimerPeriodMs = 1000;
    static constexpr UINT kMsgConnectionState = WM_APP + 100;
    static constexpr UINT kMsgLocalRecording = WM_APP + 101;
    static constexpr UINT kMsgCameraSignal = WM_APP + 102;
    // User texts shown on a connection's cameras.
    static constexpr UINT kTextConnecting = 10901;
    static constexpr UINT kTextConnected = 10902;
    static constexpr UINT kTextError = 10903;
    static constexpr UINT kTextExpired = 10904;

    // Looks up the program's user texts by number; installed at start-up.
    using TextSource = std::function<std::string(UINT id)>;
    static void SetTextSource(TextSource source);

    CAppcCore(CAppc* root, CAppEnvironment* environment);
    ~CAppcCore() override;

    BOOL Init() override;
    BOOL Uninit() override;
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    CAppcCoreNetwork* GetNetwork() { return m_pNetwork.get(); }
    CAppcCoreSystem* GetSystem() { return m_pSystem.get(); }
    CAppcCorePhotos* GetPhotos() { return m_pPhotos.get(); }
    CCoreSettings& GetCoreSettings() { return m_coreSettings; }
    CNotify& GetDescriptionNotify() { return m_descriptionNotify; }

    // Null for a connection outside 0..63 or an index outside 0..31.
    CAppcCoreVideoCamera* GetCamera(int connection, int camera);
    CAppcCoreAudioChannel* GetAudioChannel(int connection, int channel);
    // The queue of video thread (connection + camera) mod the thread count;
    // null without video threads or for negative numbers.
    IFrameQueueEx* GetVideoQueue(int connection, int camera);
    int GetVideoThreadCount() const { return static_cast<int>(m_videoThreads.size()); }
    void NotifyCameraDescription() { m_descriptionNotify.Notify(); }

    // The window's messages (public for the tests that drive them).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Local-recording slots: -1 everywhere, then, while "record" is on, 0, 1,
    // ... over the cameras flagged for it in connection and camera order.
    void RenumberLocalRecordings();
    BOOL IsRenumberPending() const { return m_bRenumberPending; }

private:
    void StartVideoThreads();
    void StopVideoThreads();
    void Subscribe(bool add);
    void ShowTextOnCameras(int connection, int kind, UINT textId);

    CNotify m_descriptionNotify;
    CCoreSettings m_coreSettings;
    std::unique_ptr<CAppcCoreSystem> m_pSystem;
    std::unique_ptr<CAppcCorePhotos> m_pPhotos;
    std::unique_ptr<CAppcCoreNetwork> m_pNetwork;
    BOOL m_bRenumberPending = FALSE;
    std::vector<std::unique_ptr<IVideoThread>> m_videoThreads;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
};

// The client's media-archive folder: value "path" of the key "archives"
// below the client's settings root; empty when missing.
void GetArchivesPath(std::string& out);
