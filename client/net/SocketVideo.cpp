/*
 * Logs the video connection and the per-camera streams in to a server and keeps both going from
 * one thread's timer and message loop. The thread creates the main socket first; its login reply
 * fills the camera mask, and StreamPass opens a stream only for a camera whose bit is set there. A
 * stream that fails or falls silent is deleted in one pass and built again in a later one. Queued
 * requests wake the thread through posted messages, and DrainCamera holds back a camera's requests
 * until its stream has logged in.
 */
#include "client/net/SocketVideo.h"

#include "client/net/LoginMessages.h"
#include "client/net/MessageHeader.h"
#include "platform/base/Time.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Thread.h"

#include <algorithm>

namespace {

// Wall-clock time in 100 ns units. It can step backwards when the system clock is set, which
// StreamPass allows for.
ULONGLONG NowUtc()
{
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return FileTimeToU64(ft);
}

// Both forms are 61 bytes long. Without credentials the body is all zeros; with them byte 60, the
// last one, carries the login flags. These reach at most 0xB0, so the cast to a byte loses
// nothing.
void SendVideoLogin(CMsgSocket& socket, const ServerEndpoint& address, bool credentials)
{
    std::vector<BYTE> body = credentials
                                 ? BuildCredentialLogin(address.user, address.password, CSocketVideo::kLoginLength)
                                 : std::vector<BYTE>(CSocketVideo::kLoginLength, 0);
    if (credentials)
        body[60] = static_cast<BYTE>(VideoLoginFlags(address));
    socket.SendMsg(CSocketVideo::kMsgLogin, body.data(), CSocketVideo::kLoginLength);
    std::fill(body.begin(), body.end(), BYTE(0)); // no copy of the password left behind
}

void SendVideoChallengeLogin(CMsgSocket& socket, const ServerEndpoint& address, const BYTE* challenge)
{
    const std::vector<BYTE> reply = BuildChallengeLogin(address.user, address.password,
                                                        ReadChallengeText(challenge), VideoLoginFlags(address));
    socket.SendMsg(CSocketVideo::kMsgChallengeLogin, reply.data(), kChallengeLoginLength);
}

} // namespace

// Either of the speed bits 0x08 and 0x04 is enough for 0x80. For example, speed 0x0A with a
// nonzero loginOption gives 0x80 | 0x20 | 0x10 = 0xB0, while speed 0x01 with loginOption 0 gives
// 0.
DWORD VideoLoginFlags(const ServerEndpoint& address)
{
    DWORD flags = 0;
    if (address.speed & (0x08 | 0x04))
        flags |= 0x80;
    if (address.speed & 0x02)
        flags |= 0x20;
    if (address.loginOption != 0)
        flags |= 0x10;
    return flags;
}

// ---- CSocketVideo ----

namespace {

constexpr CLinkSocket::Channel kVideoChannel{IConnectionLink::kChannelVideo, 0,
                                             CSocketVideo::kMsgLoginReply, CSocketVideo::kMsgChallenge,
                                             CSocketVideo::kMsgKeepAlive, 1, &IConnectionLink::SetVideoAlive};

} // namespace

CSocketVideo::CSocketVideo(CSocketVideoBuffer& buffer, IConnectionLink& link, IVideoModels& models,
                           CAppProtocols* protocols, std::atomic<DWORD>* badFrames)
    : CLinkSocket(kVideoChannel, link, protocols), m_pBadFrames(badFrames), m_buffer(buffer), m_models(models)
{
}

CSocketVideo::~CSocketVideo() = default;

void CSocketVideo::SendLogin(bool credentials)
{
    SendVideoLogin(*this, m_address, credentials);
}

void CSocketVideo::SendChallengeLogin(const BYTE* challenge)
{
    SendVideoChallengeLogin(*this, m_address, challenge);
}

// Reads as far as byte 64 without checking a length, so it needs a complete reply body. All 32
// entries of each group are written, set or cleared, so nothing from an earlier login stays
// behind.
void CSocketVideo::OnLoggedIn(const BYTE* reply)
{
    const DWORD serverValue = static_cast<DWORD>(ReadLe32(reply + 4));
    const DWORD version = static_cast<DWORD>(ReadLe32(reply + 24));
    m_cameraMask = static_cast<DWORD>(ReadLe32(reply + 8));
    const DWORD inputs = static_cast<DWORD>(ReadLe32(reply + 16));
    const DWORD outputs = static_cast<DWORD>(ReadLe32(reply + 20));
    DWORD audio = static_cast<DWORD>(ReadLe32(reply + 32));
    // Below version 22 only the low 16 audio bits count: 0x00030001 becomes 0x0001, and channels
    // 16 and 17 are reported as unavailable.
    if (version < 22)
        audio &= 0xFFFFu;
    for (int i = 0; i < 32; ++i)
        m_models.SetCameraAvailable(i, (m_cameraMask >> i) & 1);
    for (int i = 0; i < 32; ++i)
        m_models.SetInputPresent(i, (inputs >> i) & 1);
    for (int i = 0; i < 32; ++i)
        m_models.SetOutputPresent(i, (outputs >> i) & 1);
    for (int i = 0; i < 32; ++i)
        m_models.SetAudioChannelAvailable(i, (audio >> i) & 1);
    m_link.SetRemoteText(ReadNarrowField(reply + 36, 30));
    m_link.SetVersions(serverValue, version);
}

LONG CSocketVideo::OnChannelMessage(LONG type, const BYTE* body, LONG length)
{
    // A time limit of any other length falls through to DispatchVideoMessage, which ignores this
    // type and returns 0.
    if (type == kMsgTimeLimit && length == 36) {
        m_link.SetTimeLimit(ReadLe32(body));
        return 0;
    }
    return DispatchVideoMessage(m_models, type, body, length, m_pBadFrames);
}

// ---- CSocketVideoStream ----

CSocketVideoStream::CSocketVideoStream(int camera, IVideoModels& models, std::atomic<DWORD>* badFrames)
    : CMsgSocket(0, 0), m_camera(camera), m_lastMessage(NowUtc()), m_pBadFrames(badFrames), m_models(models)
{
}

// Also replaces a failed state, so a failure shows only until StreamPass deletes the stream.
CSocketVideoStream::~CSocketVideoStream()
{
    m_models.SetStreamState(m_camera, kStateNone);
}

void CSocketVideoStream::ConnectTo(const ServerEndpoint& address)
{
    m_address = address;
    m_bActive = TRUE;
    m_models.SetStreamState(m_camera, kStateConnecting);
    const UINT port = static_cast<UINT>(address.PortNumber());
    // On a non-blocking socket WSAEWOULDBLOCK means the connect is still under way, and OnConnect
    // gets its result. Any other error clears m_bActive, which makes StreamPass drop this object
    // on its next pass.
    if (!Connect(address.host.c_str(), port) && WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK)) {
        m_bActive = FALSE;
        m_models.SetStreamState(m_camera, kStateFailed);
    }
}

void CSocketVideoStream::OnConnect(int error)
{
    if (error != 0) {
        m_bActive = FALSE;
        m_models.SetStreamState(m_camera, kStateFailed);
        return;
    }
    // The first login is the empty one. Credentials leave only from OnMessage, in answer to a
    // login reply or a challenge.
    OnConnected();
    m_login.HelloSent();
    SendVideoLogin(*this, m_address, false);
}

void CSocketVideoStream::OnLoggedIn()
{
    m_models.SetStreamState(m_camera, kStateLoggedIn);
    BYTE one[4];
    WriteLe32(one, 1);
    SendMsg(11, one, 4);
    // Camera 3 with its video wanted gives the values 3 and 1, followed by eight zero bytes.
    BYTE wanted[16] = {};
    WriteLe32(wanted, m_camera);
    WriteLe32(wanted + 4, m_models.GetVideoWanted(m_camera) ? 1 : 0);
    SendMsg(40, wanted, 16);
}

LONG CSocketVideoStream::OnMessage(LONG type, const BYTE* body, LONG length)
{
    // Taken before the type is looked at, so even a message that is otherwise ignored counts as a
    // sign of life.
    m_lastMessage = NowUtc();
    if (type == CSocketVideo::kMsgChallenge && length == kChallengeBodyLength) {
        m_login.ChallengeAnswered();
        SendVideoChallengeLogin(*this, m_address, body);
        return 0;
    }
    // The exchange gets both ways to go on: send the login again with credentials, or treat the
    // stream as accepted and request the video.
    if (type == CSocketVideo::kMsgLoginReply && length == kLoginReplyLength)
        return m_login.OnReply(body, [this] { SendVideoLogin(*this, m_address, true); }, [this] { OnLoggedIn(); });
    if (type == 14)
        TakeMediaFrame(m_models, body, length, m_pBadFrames);
    return 0;
}

// Clearing m_bActive hands the object to StreamPass, which deletes it on the next pass and makes a
// new one on the pass after, if the camera is still in the mask.
void CSocketVideoStream::OnDisconnect(int error)
{
    CMsgSocket::OnDisconnect(error);
    m_bActive = FALSE;
    m_login.Closed();
    m_models.SetStreamState(m_camera, error != 0 ? kStateFailed : kStateNone);
}

// ---- CSocketVideoThread ----

CSocketVideoThread::CSocketVideoThread(const ServerEndpoint& address, CSocketVideoBuffer& buffer,
                                       IConnectionLink& link, IVideoModels& models, CAppProtocols* protocols,
                                       int timeoutSec, int cameraCount)
    : m_address(address), m_buffer(buffer), m_link(link), m_models(models), m_pProtocols(protocols),
      m_timeoutSec(timeoutSec), m_cameraCount(std::clamp(cameraCount, 0, 32))
{
}

CSocketVideoThread::~CSocketVideoThread() = default;

// Returns TRUE even when the socket cannot be created, so the thread keeps running with the error
// recorded in the link. m_pSocket then exists without a handle, which is why OnThreadMessage
// checks the handle as well as the pointer.
BOOL CSocketVideoThread::InitInstance()
{
    m_pWnd.emplace(this);
    if (m_pWnd->GetSafeHwnd())
        SetTimer(m_pWnd->GetSafeHwnd(), kTimerId, kTimerPeriod, nullptr);
    const DWORD self = GetCurrentThreadId();
    m_buffer.SetWakeTarget(self, kDrainMessage, 0, 0);
    m_buffer.Clear();
    for (int i = 0; i < m_cameraCount; ++i) {
        if (CSocketBaseBuffer* b = m_models.GetCameraBuffer(i)) {
            b->SetWakeTarget(self, kDrainCameraMessage, static_cast<DWORD>(i), 0);
            b->Clear();
        }
    }
    {
        CAutoLock lock(CBaseSocket::CreationLock());
        // The sockets keep a pointer to m_badFrames, a member of this thread object, so they must
        // not outlive it; ExitInstance destroys them.
        m_pSocket = std::make_unique<CSocketVideo>(m_buffer, m_link, m_models, m_pProtocols, &m_badFrames);
        if (!m_pSocket->Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
            m_link.SetError(WSAGetLastError());
            return TRUE;
        }
    }
    m_pSocket->ConnectTo(m_address);
    return TRUE;
}

// The window goes first so that no timer tick can start a pass during the teardown. Wake targets
// are released before the sockets they served are destroyed, and deleting the streams still
// reports states, so the models must be alive here.
int CSocketVideoThread::ExitInstance()
{
    if (m_pWnd) {
        m_pWnd->SetTarget(nullptr);
        m_pWnd->DestroyWindow();
        m_pWnd.reset();
    }
    // Only this thread's own attachments are undone: a thread that replaced
    // this one after a Stop that gave up keeps its targets and queues.
    const DWORD self = GetCurrentThreadId();
    for (int i = 0; i < m_cameraCount; ++i)
        if (CSocketBaseBuffer* b = m_models.GetCameraBuffer(i))
            b->ReleaseWakeTarget(self);
    m_streams.clear();
    m_buffer.ReleaseWakeTarget(self);
    m_pSocket.reset();
    return CWinThread::ExitInstance();
}

LRESULT CSocketVideoThread::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_TIMER && wParam == kTimerId)
        Tick();
    return 0;
}

void CSocketVideoThread::Tick()
{
    if (m_pSocket)
        m_pSocket->Tick(m_timeoutSec);
    StreamPass();
}

// Does nothing until kStartStreamsMessage has sized m_streams. The size is clamped to 32 by the
// constructor, so the shift of the 32-bit mask stays in range.
void CSocketVideoThread::StreamPass()
{
    if (!m_pSocket)
        return;
    const ULONGLONG now = NowUtc();
    const DWORD available = m_pSocket->GetCameraMask();
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (!((available >> i) & 1))
            continue;
        auto& stream = m_streams[i];
        if (!stream) {
            CAutoLock lock(CBaseSocket::CreationLock());
            stream = std::make_unique<CSocketVideoStream>(static_cast<int>(i), m_models, &m_badFrames);
            // When Create fails the stream never becomes active, so the next pass deletes it and
            // the one after tries again.
            if (stream->Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr))
                stream->ConnectTo(m_address);
            else
                m_models.SetStreamState(static_cast<int>(i), CSocketVideoStream::kStateFailed);
            continue;
        }
        const ULONGLONG last = stream->GetLastMessageTime();
        // The subtraction is unsigned; without the test, a clock set back would wrap to a huge
        // silence and drop a working stream.
        const ULONGLONG silent = now > last ? now - last : 0;
        // Silence counts from construction, so a connect that never completes is dropped too. If
        // the last message came at 0 s and passes run at 2, 4 and 6 s, the first two send
        // keep-alives and the third deletes the stream.
        if (!stream->IsActive() || silent > kStreamSilence) {
            stream.reset();
            continue;
        }
        if (silent > kStreamKeepAlive) {
            const BYTE zero = 0;
            stream->SendMsg(CSocketVideo::kMsgKeepAlive, &zero, 1);
        }
        DrainCamera(i); // requests that waited for the login
    }
}

// Called for a posted wake-up and again on each pass for a live stream. The size test also covers
// wake-ups that arrive before the streams were started, when m_streams is still empty.
void CSocketVideoThread::DrainCamera(size_t camera)
{
    if (camera >= m_streams.size() || !m_streams[camera] || !m_streams[camera]->IsLoggedIn())
        return; // held in the camera's buffer until its stream has logged in
    if (!m_models.CameraExists(static_cast<int>(camera)))
        return;
    if (CSocketBaseBuffer* b = m_models.GetCameraBuffer(static_cast<int>(camera)))
        b->DrainTo(*m_streams[camera]);
}

BOOL CSocketVideoThread::OnThreadMessage(const MSG& msg)
{
    switch (msg.message) {
    case kDrainMessage:
        if (m_pSocket && m_pSocket->m_hSocket != INVALID_SOCKET)
            m_buffer.DrainTo(*m_pSocket);
        return TRUE;
    case kDrainCameraMessage:
        DrainCamera(static_cast<size_t>(msg.wParam));
        return TRUE;
    case kStartStreamsMessage:
        // A repeated start message leaves existing streams alone. The immediate Tick saves waiting
        // up to 2 s for the timer, though a stream opens only if the main login has already filled
        // the mask.
        if (m_streams.empty()) {
            m_streams.resize(static_cast<size_t>(m_cameraCount));
            Tick();
        }
        return TRUE;
    default: return FALSE;
    }
}
