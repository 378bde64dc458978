#include "client/core/AppcCoreConnection.h"

#include "client/core/AppcCoreNetwork.h"
#include "client/core/ServerLoginKeys.h"
#include "client/net/NetworkEventList.h"
#include "client/net/SocketControl.h"
#include "client/net/SocketThreadStop.h"
#include "client/net/SocketVideo.h"
#include "platform/base/Time.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sys/Process.h"

#include <string>
#include <vector>

namespace {

constexpr LONG kVideoUserCommand = 50;
constexpr LONG kControlSelection46 = 46;
constexpr LONG kControlConnected41 = 41;

std::vector<BYTE> LittleEndianWords(std::initializer_list<DWORD> words)
{
    std::vector<BYTE> body;
    body.reserve(words.size() * 4);
    for (DWORD w : words)
        for (int shift = 0; shift < 32; shift += 8)
            body.push_back(static_cast<BYTE>(w >> shift));
    return body;
}

} // namespace

CAppcCoreConnectionState::CAppcCoreConnectionState(CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(connection, environment, u"state"),
      m_pInout(std::make_unique<CAppcCoreInout>(this, connection, environment)),
      m_pVideo(std::make_unique<CAppcCoreVideo>(this, connection, environment)),
      m_pAudio(std::make_unique<CAppcCoreAudio>(this, connection, environment)),
      m_controlModels(*this), m_videoModels(*this), m_link(m_status, &m_controlModels)
{
    m_children.Add(m_pInout.get());
    m_children.Add(m_pVideo.get());
    m_children.Add(m_pAudio.get());
}

void CAppcCoreConnectionState::OnConnected()
{
    m_pVideo->OnConnected();
    m_pAudio->OnConnected();
    m_pInout->OnConnected();
    m_userState.SetA(0);
}

CAppcCoreConnectionState::~CAppcCoreConnectionState()
{
    m_children.Clear();
    m_pAudio.reset();
    m_pVideo.reset();
    m_pInout.reset();
}

CAppcCoreConnection::CAppcCoreConnection(int index, CAppcCoreNetwork* network, CAppEnvironment* environment)
    : CAppNode(network, environment, NumberedNodeName("connection", index)), m_index(index), m_pNetwork(network),
      m_wnd(this), m_state(this, environment)
{
    m_children.Add(&m_state);
}

CAppcCoreConnection::~CAppcCoreConnection()
{
    // Nothing of the window reaches the slot any more, whether or not it
    // was uninitialised.
    Unsubscribe();
    m_wnd.SetTarget(nullptr);
    StopLinkThreads();
    m_children.Clear();
}

BOOL CAppcCoreConnection::Init()
{
    m_state.Init();
    CConnectionStatus* status = GetStatus();
    status->SetConnectionIndex(m_index);
    const HWND hwnd = m_wnd.GetSafeHwnd();
    status->GetStateNotify().GetNotifyMessage()->Add(hwnd, kMsgState, 0, 0);
    status->GetWatchdogNotify().GetNotifyMessage()->Add(hwnd, kMsgWatchdog, 0, 0);
    if (hwnd)
        SetTimer(hwnd, kReconnectTimer, kReconnectPeriod, nullptr);
    m_bInitialized = TRUE;
    return TRUE;
}

BOOL CAppcCoreConnection::Uninit()
{
    m_bInitialized = FALSE;
    Unsubscribe();
    m_state.Uninit();
    return TRUE;
}

void CAppcCoreConnection::Unsubscribe()
{
    const HWND hwnd = m_wnd.GetSafeHwnd();
    if (hwnd)
        KillTimer(hwnd, kReconnectTimer);
    CConnectionStatus* status = GetStatus();
    status->GetWatchdogNotify().GetNotifyMessage()->Remove(hwnd, kMsgWatchdog, 0, 0);
    status->GetStateNotify().GetNotifyMessage()->Remove(hwnd, kMsgState, 0, 0);
}

LRESULT CAppcCoreConnection::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case kMsgState: OnStateChanged(static_cast<int>(wParam)); break;
    case kMsgWatchdog: OnWatchdog(); break;
    case WM_TIMER:
        if (wParam == kReconnectTimer)
            OnReconnectTick();
        break;
    default: break;
    }
    return 0;
}

// The state in wParam is the one that was notified; the status may have
// moved on since. The reactions are made in the order of the notifications,
// so the stream states end with the latest one, and every request of the
// login is refused by the send gate when the link is no longer connected.
// The speed is read from the status's record, which a reset empties: idle
// therefore clears every camera's stream state also on a slot with its own
// camera streams, whose sockets have gone with the video thread.
void CAppcCoreConnection::OnStateChanged(int state)
{
    CConnectionStatus* status = GetStatus();
    const BOOL cameraStreams = (status->GetAddress().m_speed & kSpeedCameraStreams) != 0 ? TRUE : FALSE;
    switch (state) {
    case CConnectionStatus::kStateIdle:
        if (!cameraStreams)
            SetStreamStates(0, FALSE);
        break;
    case CConnectionStatus::kStateConnected:
        if (!cameraStreams)
            SetStreamStates(2, TRUE);
        m_retry.OnLoggedIn();
        OnLoggedIn(cameraStreams);
        break;
    case CConnectionStatus::kStateFailed:
        if (!cameraStreams)
            SetStreamStates(3, TRUE);
        // One channel failed (a refused login, a drop): the link is gone, so
        // the other channel is closed as well instead of staying logged in
        // until the reconnect tick, or for ever after a refusal that is not
        // retried. The status keeps its error for the tick to judge; a slot
        // that has moved on since the notification is left alone.
        if (status->GetState() == CConnectionStatus::kStateFailed)
            StopLinkThreads();
        break;
    default: break;
    }
}

void CAppcCoreConnection::OnLoggedIn(BOOL cameraStreams)
{
    m_state.OnConnected();
    if (cameraStreams) {
        if (m_pVideoThread)
            PostThreadMessage(m_pVideoThread->m_nThreadID, CSocketVideoThread::kStartStreamsMessage, 0, 0);
    } else {
        m_state.GetVideo()->SendVideoMessage11(1);
    }
    m_state.GetAudio()->SendControl36(1);
    CConnectionStatus* status = GetStatus();
    if (status->GetProtocolVersion() > 9)
        SendControlWords(kControlConnected41, {1, 0, 0});
    status->SetLastStateTime(GetTickCount());
}

void CAppcCoreConnection::SetStreamStates(DWORD state, BOOL availableOnly)
{
    CAppcCoreVideo* video = m_state.GetVideo();
    for (int i = 0; i < video->GetCameraCount(); ++i) {
        CCameraState* camera = video->GetCamera(i)->GetState();
        if (!availableOnly || camera->IsAvailable())
            camera->GetStreamState()->SetConnectionState(state);
    }
}

void CAppcCoreConnection::OnWatchdog()
{
    if (GetStatus()->BothAlive())
        return;
    StopLinkThreads();
    ResetState();
}

void CAppcCoreConnection::OnReconnectTick()
{
    ++m_reconnectTicks;
    m_retry.OnTimer();
    RefreshFreshness(GetTickCount());
}

CAppcCore* CAppcCoreConnection::GetCore() const { return m_pNetwork ? m_pNetwork->GetCore() : nullptr; }

BOOL CAppcCoreConnection::SendControl(LONG type, const void* body, LONG length)
{
    return SendOn(m_controlBuffer, type, body, length);
}

BOOL CAppcCoreConnection::SendVideo(LONG type, const void* body, LONG length)
{
    return SendOn(m_videoBuffer, type, body, length);
}

BOOL CAppcCoreConnection::SendOn(CSocketBaseBuffer& buffer, LONG type, const void* body, LONG length)
{
    CAutoLock lock(m_sendLock);
    if (GetStatus()->GetState() != CConnectionStatus::kStateConnected)
        return FALSE;
    return buffer.Append(type, body, length) ? TRUE : FALSE;
}

BOOL CAppcCoreConnection::SendControlWords(LONG type, std::initializer_list<DWORD> words)
{
    const std::vector<BYTE> body = LittleEndianWords(words);
    return SendControl(type, body.data(), static_cast<LONG>(body.size()));
}

BOOL CAppcCoreConnection::SendVideoWords(LONG type, std::initializer_list<DWORD> words)
{
    const std::vector<BYTE> body = LittleEndianWords(words);
    return SendVideo(type, body.data(), static_cast<LONG>(body.size()));
}

BOOL CAppcCoreConnection::SendCameraWords(CSocketBaseBuffer& queue, LONG type, std::initializer_list<DWORD> words)
{
    const std::vector<BYTE> body = LittleEndianWords(words);
    return SendCamera(queue, type, body.data(), static_cast<LONG>(body.size()));
}

BOOL CAppcCoreConnection::SendUserCommand(DWORD command, DWORD value)
{
    if (GetStatus()->GetProtocolVersion() <= 9)
        return FALSE;
    return SendVideoWords(kVideoUserCommand, {command, 0, value, 0, 0});
}

BOOL CAppcCoreConnection::SendControl46(DWORD a, DWORD b)
{
    if (GetStatus()->GetProtocolVersion() <= 34)
        return FALSE;
    return SendControlWords(kControlSelection46, {a, b, 0, 0});
}

void CAppcCoreConnection::ResetLink()
{
    CAutoLock lock(m_sendLock);
    GetStatus()->Reset();
    m_videoBuffer.Clear();
    m_controlBuffer.Clear();
}

void CAppcCoreConnection::ResetState()
{
    m_state.GetVideo()->Reset();
    m_state.GetAudio()->Reset();
    m_state.GetInout()->Reset();
    ResetLink();
}

void CAppcCoreConnection::Disconnect()
{
    m_retry.Clear();
    const bool linked = HasLinkThreads();
    StopLinkThreads();
    ResetState();
    if (linked)
        ReleaseFreeHeapMemory();
}

void CAppcCoreConnection::StopLinkThreads()
{
    if (m_pVideoThread)
        StopSocketThread(std::move(m_pVideoThread));
    if (m_pControlThread)
        StopSocketThread(std::move(m_pControlThread));
}

namespace {

ServerEndpoint EndpointOf(const CAddress1& record)
{
    ServerEndpoint endpoint;
    endpoint.host = record.m_host;
    endpoint.port = record.m_port;
    endpoint.user = record.m_login;
    endpoint.password = ServerLoginPassword(record);
    endpoint.loginOption = record.m_loginOption;
    endpoint.speed = static_cast<int>(record.m_speed);
    return endpoint;
}

} // namespace

void CAppcCoreConnection::Connect(const CAddress1& record, int mode)
{
    const bool linked = HasLinkThreads();
    StopLinkThreads();
    ResetState();
    // The decoders, pictures and buffers of the link just ended were made on
    // its threads and the video threads and are freed into their arenas of
    // the allocator, which keep the pages: a server that restarts every
    // minute would otherwise grow the process by what each new link's
    // blocks do not fit into.
    if (linked)
        ReleaseFreeHeapMemory();
    CConnectionStatus* status = GetStatus();
    status->SetServer(record, mode);
    status->BeginConnecting();

    const ServerEndpoint endpoint = EndpointOf(record);
    const int timeoutSec = CSocketControlThread::SessionTimeout();
    auto video = std::make_unique<CSocketVideoThread>(endpoint, m_videoBuffer, m_state.GetLink(),
                                                      m_state.GetVideoModels(), m_state.GetProtocols2(), timeoutSec);
    auto control =
        std::make_unique<CSocketControlThread>(endpoint, m_controlBuffer, m_state.GetLink(), m_state.GetProtocols2(),
                                              timeoutSec, m_index);
    // A thread that cannot start leaves the slot failed; the reconnect tick
    // tries again.
    if (!video->CreateThread()) {
        status->SetError(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    m_pVideoThread = std::move(video);
    if (!control->CreateThread()) {
        status->SetError(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    m_pControlThread = std::move(control);
}

void CAppcCoreConnection::ConnectTo(const CAddress1& record)
{
    if (record.m_name.empty())
        return;
    Connect(record, kModeBook);
    m_retry.Set(record, kModeBook, this);
}

CAddress1 CAppcCoreConnection::EventSourceRecord(const CNetworkEventRecord& event)
{
    CAddress1 record;
    record.m_id = NewGuid();
    record.m_login = event.login;
    record.m_password = event.password;
    record.m_host = event.senderAddress;
    record.m_port = std::to_string(event.port);
    record.m_loginOption = static_cast<int>(event.loginOption);
    record.m_name = record.m_login + "@" + record.m_host + ":" + record.m_port;
    return record;
}

void CAppcCoreConnection::ConnectEventSource(const CNetworkEventRecord& event)
{
    const CAddress1 record = EventSourceRecord(event);
    Connect(record, kModeEvent);
    m_retry.Set(record, kModeEvent, this);
}

void CAppcCoreConnection::RefreshFreshness(DWORD now)
{
    CConnectionStatus* status = GetStatus();
    if (status->GetState() != CConnectionStatus::kStateConnected)
        return;
    const BOOL fresh = (now - status->GetLastStateTime()) < 6000 ? TRUE : FALSE;
    CAppcCoreVideo* video = m_state.GetVideo();
    for (int i = 0; i < video->GetCameraCount(); ++i)
        video->GetCamera(i)->GetState()->SetStatusCurrent(fresh, TRUE);
    CAppcCoreAudio* audio = m_state.GetAudio();
    for (int i = 0; i < audio->GetChannelCount(); ++i)
        audio->GetChannel(i)->GetState()->SetFresh(fresh);
}
