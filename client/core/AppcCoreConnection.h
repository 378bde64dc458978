#pragma once
// One connection slot ("connection%03d") and its state node ("state"), which
// holds everything the server link fills: the connection status and the
// inout, video and audio nodes. The slot owns the two send queues and the
// control and video socket threads of its link; the state node gives those
// threads the status and the models (through IConnectionLink,
// IControlModels and IVideoModels).

#include "client/core/AppObject.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/ConnectionModels.h"
#include "client/core/ConnectionRetry.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/UserState.h"
#include "client/net/AppProtocols.h"
#include "client/net/ConnectionStatusLink.h"
#include "client/net/SocketBaseBuffer.h"
#include "framework/NotifyWnd.h"
#include "framework/WinThread.h"
#include "platform/sync/CriticalSection.h"

#include <initializer_list>
#include <memory>

struct CNetworkEventRecord;
class CAppcCore;
class CAppcCoreConnection;
class CAppcCoreNetwork;

class CAppcCoreConnectionState : public CAppNode {
public:
    CAppcCoreConnectionState(CAppcCoreConnection* connection, CAppEnvironment* environment);
    ~CAppcCoreConnectionState() override;

    // The children's result reduced to its lowest bit.
    BOOL Load(const WCHAR* path) override { return CAppNode::Load(path) & 1; }
    BOOL Save(const WCHAR* path) override { return CAppNode::Save(path) & 1; }

    CUserState* GetUserState() { return &m_userState; }
    CConnectionStatus* GetStatus() { return &m_status; }
    CAppcCoreInout* GetInout() { return m_pInout.get(); }
    CAppcCoreVideo* GetVideo() { return m_pVideo.get(); }
    CAppcCoreAudio* GetAudio() { return m_pAudio.get(); }
    // Registries of protocol plug-ins; the socket threads create their
    // handlers from the second.
    CAppProtocols* GetProtocols1() { return &m_protocols1; }
    CAppProtocols* GetProtocols2() { return &m_protocols2; }

    // GUI thread, when both channels have logged in: the inout, video and
    // audio nodes send their first requests, and user state A starts at 0.
    void OnConnected();

    // What the socket threads of the link call (their own threads).
    IConnectionLink& GetLink() { return m_link; }
    IVideoModels& GetVideoModels() { return m_videoModels; }

private:
    CUserState m_userState;
    CConnectionStatus m_status;
    std::unique_ptr<CAppcCoreInout> m_pInout;
    std::unique_ptr<CAppcCoreVideo> m_pVideo;
    std::unique_ptr<CAppcCoreAudio> m_pAudio;
    CConnectionControlModels m_controlModels;
    CConnectionVideoModels m_videoModels;
    CConnectionStatusLink m_link;
    CAppProtocols m_protocols1;
    CAppProtocols m_protocols2;
};

// The slot reacts to its status on the GUI thread, through its hidden
// window: the status's state notifier posts kMsgState (wParam the new state),
// its watchdog notifier kMsgWatchdog, and timer kReconnectTimer ticks every
// 5 s. The reactions:
//   idle       cameras' stream connections 0
//   connected  available cameras' stream connections 2, then the login
//              requests: the nodes' first requests and user state A = 0;
//              video 11 {1} (or, with speed bit 8, the video thread starts
//              the cameras' own streams); control 36 {1}; control 41
//              {1, 0, 0} above version 9; the last state time stamped
//   failed     available cameras' stream connections 3
// With speed bit 8 each camera's stream socket keeps its own stream state.
//   watchdog   a channel went silent: both threads stopped, the state reset
//              (idle); the reconnect tick starts a new link
//   tick       the retry's decision first, then the freshness flags
class CAppcCoreConnection : public CAppNode, public IConnectionRetryTarget, private CNotifyTarget2 {
public:
    // Connect modes: an address-book entry, or a record built from an
    // outside event.
    static constexpr int kModeBook = 0;
    static constexpr int kModeEvent = 1;
    static constexpr UINT kMsgState = WM_APP + 101;
    static constexpr UINT kMsgWatchdog = WM_APP + 102;
    static constexpr UINT_PTR kReconnectTimer = 108;
    static constexpr UINT kReconnectPeriod = 5000;
    // Speed bit: every camera has its own stream connection.
    static constexpr DWORD kSpeedCameraStreams = 0x08;

    CAppcCoreConnection(int index, CAppcCoreNetwork* network, CAppEnvironment* environment);
    ~CAppcCoreConnection() override;

    // The status learns the slot's index, the window subscribes to the
    // status's state and watchdog notifiers and the reconnect timer starts;
    // always 1. Uninit undoes it in reverse.
    BOOL Init() override;
    BOOL Uninit() override;

    int GetIndex() const { return m_index; }
    CAppcCoreNetwork* GetNetwork() const { return m_pNetwork; }
    CAppcCore* GetCore() const;
    CAppcCoreConnectionState* GetState() { return &m_state; }
    CConnectionStatus* GetStatus() override { return m_state.GetStatus(); }

    // Any thread. The message is queued only while the slot is connected;
    // 0 (nothing queued) otherwise or when the queue is full.
    //
    // The connected test and the append are one step under the send lock,
    // and the link's reset takes the same lock to reset the status and empty
    // both queues. Without that, a command tested against the old link could
    // be appended after a reconnect had emptied the queues and reach the new
    // server. Lock order: send lock, then the status's lock, then the send
    // buffer's lock; a direct subscriber of the status must therefore never
    // send (the node reacts to its status through its window).
    BOOL SendControl(LONG type, const void* body, LONG length);
    BOOL SendVideo(LONG type, const void* body, LONG length);
    // The same with a body of little-endian u32 words, as the servers read
    // most bodies.
    BOOL SendControlWords(LONG type, std::initializer_list<DWORD> words);
    BOOL SendVideoWords(LONG type, std::initializer_list<DWORD> words);
    // Video message 50 {command, 0, value, 0, 0}; only servers above
    // protocol version 9 know it.
    BOOL SendUserCommand(DWORD command, DWORD value);
    // Control message 46 {a, b, 0, 0}; only servers above version 34.
    BOOL SendControl46(DWORD a, DWORD b);
    // The same rule for a camera's own queue (its stream connection).
    BOOL SendCamera(CSocketBaseBuffer& queue, LONG type, const void* body, LONG length)
    {
        return SendOn(queue, type, body, length);
    }
    BOOL SendCameraWords(CSocketBaseBuffer& queue, LONG type, std::initializer_list<DWORD> words);

    CSocketControlBuffer& GetControlBuffer() { return m_controlBuffer; }
    CSocketVideoBuffer& GetVideoBuffer() { return m_videoBuffer; }
    CConnectionRetry& GetRetry() { return m_retry; }

    // GUI thread. Starts a link to the record's server: any running socket
    // threads are stopped first, the state reset, the status told the server
    // and mode and set connecting, both queues emptied; then the video
    // thread and the control thread are created and started in that order.
    // mode: 0 a book entry, 1 built from an outside event.
    void Connect(const CAddress1& record, int mode) override;
    // GUI thread. Connects a book entry and arms the retry with it; a record
    // without a name does nothing.
    void ConnectTo(const CAddress1& record);
    // GUI thread. Connects the server an outside event came from: login,
    // password and login option from the event, host its sender's address,
    // the event's port; the retry is armed with that record (mode 1).
    void ConnectEventSource(const CNetworkEventRecord& event);
    // The server record ConnectEventSource builds (fresh id; named
    // login@host:port).
    static CAddress1 EventSourceRecord(const CNetworkEventRecord& event);
    BOOL HasLinkThreads() const { return m_pVideoThread || m_pControlThread; }

    // GUI thread. Status back to idle (notified when it was not) and both
    // queues emptied, as one step against the senders.
    void ResetLink();
    // GUI thread. The state node's reset: cameras, audio channels, inputs
    // and outputs back to their initial state, then ResetLink.
    void ResetState();
    // GUI thread. The operator's disconnect: the retry forgets its target
    // first, so the timer can never undo it; then the state is reset.
    void Disconnect();
    // GUI thread. Stops the video socket thread, then the control socket
    // thread, each asked to quit and waited for; no lock is held meanwhile.
    void StopLinkThreads();
    // GUI thread, on the 5-second tick: while connected, the cameras' and
    // audio channels' states are fresh when the server's last state message
    // came less than 6 s before now (tick counts; the difference survives the
    // counter's wrap).
    void RefreshFreshness(DWORD now);

    HWND GetNotifyWindow() const { return m_wnd.GetSafeHwnd(); }
    // Ticks of the reconnect timer handled so far (GUI thread).
    DWORD GetReconnectTicks() const { return m_reconnectTicks; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnStateChanged(int state);
    void OnLoggedIn(BOOL cameraStreams);
    // Every camera's stream connection state, or only the available ones'.
    void SetStreamStates(DWORD state, BOOL availableOnly);
    void OnWatchdog();
    void OnReconnectTick();
    void Unsubscribe();

    BOOL SendOn(CSocketBaseBuffer& buffer, LONG type, const void* body, LONG length);

    int m_index;
    CAppcCoreNetwork* m_pNetwork;
    CNotifyWnd2 m_wnd;
    DWORD m_reconnectTicks = 0;
    CAppcCoreConnectionState m_state;
    CConnectionRetry m_retry;
    CCriticalSection m_sendLock;
    CSocketVideoBuffer m_videoBuffer;
    CSocketControlBuffer m_controlBuffer;
    // The threads refer to the buffers and the state node above, so they
    // are declared after them and stopped before anything is destroyed.
    std::unique_ptr<CWinThread> m_pVideoThread;
    std::unique_ptr<CWinThread> m_pControlThread;
};
