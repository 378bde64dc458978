#pragma once
// The video connection (the server's port itself) and the per-camera stream
// connections it supervises.
//
// CSocketVideo logs in (message 3, or 31 after the challenge 32), learns the
// server's cameras, inputs, outputs, audio channels and protocol version
// from the reply 4, then takes descriptions, names, masks, the time limit,
// the user state and (without per-camera streams) the media frames.
//
// CSocketVideoStream is one camera's own connection when the server entry's
// speed has the bit 8: it logs in like the video connection, asks for its
// camera's stream (11 and 40) and delivers that camera's frames. Requests
// queued in the camera's send buffer are moved into it only once it has
// logged in, so none reaches a server that has not accepted the stream.
//
// CSocketVideoThread owns both kinds; everything runs on that thread.

#include "client/net/LinkSocket.h"
#include "client/net/SocketBaseBuffer.h"
#include "client/net/VideoMessages.h"
#include "framework/NotifyWnd.h"
#include "framework/WinThread.h"

#include <memory>
#include <optional>
#include <vector>

// Login flags of the video and stream logins (message 3 byte 60, message 31).
DWORD VideoLoginFlags(const ServerEndpoint& address);

class CSocketVideo : public CLinkSocket {
public:
    static constexpr LONG kMsgLogin = 3;
    static constexpr LONG kMsgLoginReply = 4;
    static constexpr LONG kMsgKeepAlive = 10;
    static constexpr LONG kMsgChallengeLogin = 31;
    static constexpr LONG kMsgChallenge = 32;
    static constexpr LONG kMsgTimeLimit = 33;
    static constexpr LONG kLoginLength = 61;

    CSocketVideo(CSocketVideoBuffer& buffer, IConnectionLink& link, IVideoModels& models, CAppProtocols* protocols,
                 std::atomic<DWORD>* badFrames = nullptr);
    ~CSocketVideo() override;

    DWORD GetCameraMask() const { return m_cameraMask; }

protected:
    void SendLogin(bool credentials) override;
    void SendChallengeLogin(const BYTE* challenge) override;
    void OnLoggedIn(const BYTE* reply) override;
    LONG OnChannelMessage(LONG type, const BYTE* body, LONG length) override;

private:
    DWORD m_cameraMask = 0;
    std::atomic<DWORD>* m_pBadFrames;
    [[maybe_unused]] CSocketVideoBuffer& m_buffer;
    IVideoModels& m_models;
};

class CSocketVideoStream : public CMsgSocket {
public:
    enum { kStateNone = 0, kStateConnecting = 1, kStateLoggedIn = 2, kStateFailed = 3 };

    CSocketVideoStream(int camera, IVideoModels& models, std::atomic<DWORD>* badFrames = nullptr);
    ~CSocketVideoStream() override;

    void ConnectTo(const ServerEndpoint& address);
    BOOL IsActive() const { return m_bActive; }
    BOOL IsLoggedIn() const { return m_login.IsLoggedIn(); }
    // UTC FILETIME of construction, then of every message received.
    ULONGLONG GetLastMessageTime() const { return m_lastMessage; }

    LONG OnMessage(LONG type, const BYTE* body, LONG length) override;
    void OnDisconnect(int error) override;

protected:
    void OnConnect(int error) override;

private:
    void OnLoggedIn();

    const int m_camera;
    CLoginExchange m_login;
    BOOL m_bActive = FALSE;
    ULONGLONG m_lastMessage;
    std::atomic<DWORD>* m_pBadFrames;
    ServerEndpoint m_address;
    IVideoModels& m_models;
};

class CSocketVideoThread : public CWinThread, public CNotifyTarget2 {
public:
    static constexpr UINT kStartStreamsMessage = WM_APP + 101;
    static constexpr UINT kDrainMessage = WM_APP + 102;
    static constexpr UINT kDrainCameraMessage = WM_APP + 103;
    static constexpr UINT_PTR kTimerId = 9999;
    static constexpr UINT kTimerPeriod = 2000;
    static constexpr ULONGLONG kStreamSilence = 50000000;  // 5 s in 100 ns units
    static constexpr ULONGLONG kStreamKeepAlive = 10000000; // 1 s

    CSocketVideoThread(const ServerEndpoint& address, CSocketVideoBuffer& buffer, IConnectionLink& link,
                       IVideoModels& models, CAppProtocols* protocols, int timeoutSec, int cameraCount = 32);
    ~CSocketVideoThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Media frames dropped because their lengths disagree (any thread).
    DWORD GetBadFrames() const { return m_badFrames.load(); }

protected:
    BOOL OnThreadMessage(const MSG& msg) override;

private:
    void Tick();
    void StreamPass();
    void DrainCamera(size_t camera);

    ServerEndpoint m_address;
    std::optional<CNotifyWnd2> m_pWnd;
    std::unique_ptr<CSocketVideo> m_pSocket;
    std::vector<std::unique_ptr<CSocketVideoStream>> m_streams;
    CSocketVideoBuffer& m_buffer;
    IConnectionLink& m_link;
    IVideoModels& m_models;
    CAppProtocols* m_pProtocols;
    const int m_timeoutSec;
    const int m_cameraCount;
    std::atomic<DWORD> m_badFrames{0};
};
