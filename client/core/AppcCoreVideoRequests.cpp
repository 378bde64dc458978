// The camera requests: what a camera's views need (wanted or not, stream
// mode, picture size, frame rate) and the operator's camera commands, each
// sent only when the server's protocol version, read at the moment of
// sending, knows the request. Bodies are little-endian 32-bit words unless a
// request says otherwise.

#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreVideo.h"
#include "client/net/MessageHeader.h"
#include "platform/base/ByteOrder.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

namespace {

// The size code that follows the views' own size. While it is in force, resizes of the views lead
// to new picture-size requests.
constexpr int kSizeCodeViews = 1;
// Sent as width and height when no size limit applies: for size code 0 and for fisheye cameras.
constexpr int kNoLimit = 32000;

// The frame-rate code recorded for a rate asked of the server: the stored
// settings' mapping, except that exactly 3 frames per second keeps its own
// code (3), so a mode asking for 3 compares equal to the state it left.
int RequestedRateCode(int fps)
{
    return fps == 3 ? 3 : FpsToFrameRateCode(fps);
}

} // namespace

// Gives 0 without a connection, which is older than every version that opens a request.
DWORD CAppcCoreVideoCamera::ProtocolVersion()
{
    return m_pConnection ? m_pConnection->GetStatus()->GetProtocolVersion() : 0;
}

// What goes out grows with the version: up to 24 just the first message, from 25 also the two
// control messages, from 35 also the one starting with 7. Camera 5 sends {1, 5} and later {7, 5}
// as single bytes. These use the shared video and control connections even when the camera has its
// own stream.
void CAppcCoreVideoCamera::SendInitialRequests()
{
    if (!m_pConnection)
        return;
    const BYTE info[2] = {1, static_cast<BYTE>(m_number)};
    m_pConnection->SendVideo(kVideoRequestInfo, info, sizeof info);
    if (ProtocolVersion() > 24) {
        m_pConnection->SendControlWords(kControlCameraInfo, {2, Camera(), 0, 0});
        m_pConnection->SendControlWords(kControlCameraInfo, {1, Camera(), 0, 0});
    }
    if (ProtocolVersion() > 34) {
        const BYTE values[2] = {7, static_cast<BYTE>(m_number)};
        m_pConnection->SendVideo(kVideoRequestInfo, values, sizeof values);
    }
}

// Needs a connection; both callers test for one first. With the bit at 0x08, speed 0x0A gives true
// and 0x06 gives false.
bool CAppcCoreVideoCamera::HasOwnStream()
{
    return (m_pConnection->GetStatus()->GetAddress().m_speed & CAppcCoreConnection::kSpeedCameraStreams) != 0;
}

BOOL CAppcCoreVideoCamera::SendCameraRequest(LONG type, const void* body, LONG length)
{
    if (!m_pConnection)
        return FALSE;
    // The stream path goes through m_sendQueue, which Reset empties, so requests waiting there do
    // not carry over to the next connection.
    if (HasOwnStream())
        return m_pConnection->SendCamera(m_sendQueue, type, body, length);
    return m_pConnection->SendVideo(type, body, length);
}

BOOL CAppcCoreVideoCamera::SendCameraRequest(LONG type, std::initializer_list<DWORD> words)
{
    if (!m_pConnection)
        return FALSE;
    if (HasOwnStream())
        return m_pConnection->SendCameraWords(m_sendQueue, type, words);
    return m_pConnection->SendVideoWords(type, words);
}

// Servers up to version 22 learn this from SendWantedMask, which records the flag itself, so
// nothing is recorded here for them.
void CAppcCoreVideoCamera::SendVideoWanted(DWORD on)
{
    if (!m_pConnection || ProtocolVersion() <= 22)
        return;
    SendCameraRequest(kRequestVideoWanted, {Camera(), on, 0, 0});
    m_pState->SetVideoWanted(on, TRUE);
}

void CAppcCoreVideoCamera::SendQuality(int kquality, int dquality)
{
    if (!m_pConnection)
        return;
    const DWORD version = ProtocolVersion();
    const auto k = static_cast<DWORD>(kquality);
    const auto d = static_cast<DWORD>(dquality);
    if (version >= 23) {
        SendCameraRequest(kRequestQualityEx, {Camera(), k, d, 0, 0});
    } else if (version >= 3) {
        // Servers before version 21 know cameras 0..15 only.
        const DWORD camera = version >= 21 ? Camera() : std::min<DWORD>(Camera(), 15);
        // Camera 20 goes out as 15 to a version 20 server and as 20 to version 21.
        SendCameraRequest(kRequestQuality, {camera, k, d, 0});
    }
    // Recorded even when the version is below 3 and nothing was sent, unlike the server, codec and
    // frame rate, which are recorded only from version 23.
    CCameraStreamState* stream = m_pState->GetStreamState();
    stream->SetKQuality(kquality);
    stream->SetDQuality(dquality);
}

void CAppcCoreVideoCamera::SendServer(int server)
{
    if (!m_pConnection || ProtocolVersion() <= 22)
        return;
    SendCameraRequest(kRequestServer, {Camera(), static_cast<DWORD>(server), 0, 0});
    // Recording the value lets OnStreamModeChanged compare against what was last asked for and
    // skip a repeat.
    m_pState->GetStreamState()->SetServer(server);
}

void CAppcCoreVideoCamera::SendCodec(int codec)
{
    if (!m_pConnection || ProtocolVersion() <= 22)
        return;
    SendCameraRequest(kRequestCodec, {Camera(), static_cast<DWORD>(codec), 0, 0});
    m_pState->GetStreamState()->SetCodec(codec);
}

void CAppcCoreVideoCamera::SendFrameRate(int fps)
{
    if (!m_pConnection || ProtocolVersion() <= 22)
        return;
    SendCameraRequest(kRequestFrameRate, {Camera(), static_cast<DWORD>(fps), 0, 0});
    // The request carries the plain rate while the state keeps a code, because the stream modes it
    // is compared with hold codes.
    m_pState->GetStreamState()->SetFrameRate(RequestedRateCode(fps));
}

// Code 1 takes the views' size, code 0 leaves both sides at kNoLimit, and other codes are looked
// up as a fixed resolution.
void CAppcCoreVideoCamera::SendSizeCode(int sizeCode)
{
    if (!m_pConnection)
        return;
    int width = kNoLimit;
    int height = kNoLimit;
    if (sizeCode == kSizeCodeViews) {
        m_pState->GetView()->GetSize(width, height);
    } else if (sizeCode != 0) {
        // Width sits in the low 32 bits and height in the high ones: 0x0000021C000003C0 is 960 by
        // 540.
        const UINT64 size = CStreamParams::SizeCodeToResolution(sizeCode);
        width = static_cast<int>(size & 0xFFFFFFFFu);
        height = static_cast<int>(size >> 32);
    }
    SendPictureSize(width, height);
    // Recorded even if the version kept the request back. The resize messages check this code to
    // see whether they matter.
    m_pState->GetStreamState()->SetSize(sizeCode);
}

void CAppcCoreVideoCamera::SendPictureSize(int width, int height)
{
    if (!m_pConnection || ProtocolVersion() <= 22)
        return;
    // Dewarping needs the whole picture, whatever the views' size.
    const bool fisheye = m_pSettings->GetFisheye() != FALSE;
    const DWORD w = static_cast<DWORD>(fisheye ? kNoLimit : width);
    const DWORD h = static_cast<DWORD>(fisheye ? kNoLimit : height);
    SendCameraRequest(kRequestPictureSize, {Camera(), w, h, 0, 0, 0, 0, 0, 0, 0, 0});
    // Keeps the size asked for, not the one sent: 640 by 480 on a fisheye camera sends 32000 by
    // 32000 and records 640 by 480.
    m_pState->GetStreamState()->SetRequestedSize(width, height);
}

CStreamParams CAppcCoreVideoCamera::WantedStreamParams()
{
    CStreamParams params;
    m_pSettings->GetStreamModes()->GetMode(m_pState->GetView()->GetStreamMode(), params);
    return params;
}

void CAppcCoreVideoCamera::SendStreamParams(const CStreamParams& params)
{
    SendQuality(params.GetKQuality(), params.GetDQuality());
    SendServer(params.GetServer());
    SendCodec(params.GetCodec());
    SendSizeCode(params.GetSize());
    // The mode holds a rate code, but SendFrameRate takes frames per second and turns them into a
    // code again for the state.
    SendFrameRate(FrameRateCodeToFps(params.GetFrameRate()));
}

// Sends without comparing, unlike OnStreamModeChanged, so a newly connected stream gets its
// parameters even when the recorded state already matches them.
void CAppcCoreVideoCamera::ApplyStreamMode() { SendStreamParams(WantedStreamParams()); }

void CAppcCoreVideoCamera::SendLocalRecord(DWORD value)
{
    if (!m_pConnection || ProtocolVersion() <= 21)
        return;
    // Here the camera is the second word, after a 1; the other camera requests put it first.
    SendCameraRequest(kRequestLocalRecord, {1, Camera(), value, 0, 0, 0, 0});
}

BOOL CAppcCoreVideoCamera::SendDomeCommand(const DomeCommandRecord& command)
{
    if (!m_pConnection)
        return FALSE;
    // Two bytes of camera, two of code and six doubles of 8 bytes make 52. The doubles start at
    // offsets 4, 12, 20, 28, 36 and 44.
    BYTE body[52] = {};
    PutLe(body, static_cast<UINT64>(m_number), 2);
    PutLe(body + 2, command.code, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(body + 4 + 8 * i, std::bit_cast<UINT64>(command.param[i]), 8);
    // Counted before it is queued, so that an acknowledgement can never
    // arrive for a command not yet counted; a command that was not queued
    // (no link) is taken back.
    m_pDomeState->IncrementPending();
    if (m_pConnection->SendControl(kControlDomeCommand, body, sizeof body))
        return TRUE;
    m_pDomeState->DecrementPending();
    return FALSE;
}

// FALSE up to version 18. This goes over the control connection, not the camera's stream, with the
// camera as third word.
BOOL CAppcCoreVideoCamera::SendCameraSwitch(DWORD on)
{
    if (!m_pConnection || ProtocolVersion() <= 18)
        return FALSE;
    return m_pConnection->SendControlWords(kControlCameraSwitch, {1, 0, Camera(), on, 0});
}

void CAppcCoreVideoCamera::UpdateVideoWanted()
{
    if (!m_pConnection)
        return;
    // The same boundary as in SendVideoWanted and SendWantedMask, so a server gets either the mask
    // or single requests. The three tests must change together.
    if (ProtocolVersion() < 23) {
        m_pVideo->StartWantedMaskTimer();
        return;
    }
    if (m_pState->IsAvailable())
        SendVideoWanted(m_pState->GetView()->IsWanted() ? 1 : 0);
}

// A difference in one parameter sends all of them again, in the order of SendStreamParams. No
// difference sends nothing.
void CAppcCoreVideoCamera::OnStreamModeChanged()
{
    const CStreamParams wanted = WantedStreamParams();
    CStreamParams current;
    m_pState->GetStreamState()->GetParams(current);
    if (wanted != current)
        SendStreamParams(wanted);
}

// States other than 2 are ignored. The stream parameters go out before the wanted flag, so the
// format is set before pictures are asked for.
void CAppcCoreVideoCamera::OnStreamConnection(DWORD state)
{
    if (state != 2 || !m_pState->IsAvailable())
        return;
    ApplyStreamMode();
    SendLocalRecord(m_pSettings->GetLocalRecord() ? 1 : 0);
    UpdateVideoWanted();
}

LRESULT CAppcCoreVideoCamera::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case kMsgStreamMode: OnStreamModeChanged(); break;
    // SetTimer with a running id restarts it: resizes at 0, 400 and 900 ms lead to one request at
    // about 1900 ms.
    case kMsgSize:
        // Resizes within a second give one request.
        if (m_pWindow && m_pState->GetStreamState()->GetSize() == kSizeCodeViews)
            SetTimer(m_pWindow->GetSafeHwnd(), kSizeTimer, kSizeDelayMs, nullptr);
        break;
    case kMsgActive: UpdateVideoWanted(); break;
    case kMsgStreamConnection: OnStreamConnection(static_cast<DWORD>(wParam)); break;
    case WM_TIMER:
        if (wParam != kSizeTimer)
            break;
        // A window timer repeats until it is killed, so this makes it fire once per burst.
        if (m_pWindow)
            KillTimer(m_pWindow->GetSafeHwnd(), kSizeTimer);
        // Tested again because the size code may have changed during the delay. The code is
        // already recorded, so only the picture size is sent.
        if (m_pState->GetStreamState()->GetSize() == kSizeCodeViews) {
            int width = 0;
            int height = 0;
            m_pState->GetView()->GetSize(width, height);
            SendPictureSize(width, height);
        }
        break;
    default: break;
    }
    return 1;
}

// ---- video node ----

void CAppcCoreVideo::OnConnected()
{
    if (m_pConnection && m_pConnection->GetStatus()->GetProtocolVersion() >= 39) {
        m_pConnection->SendControlWords(kControlCameraService, {1, 1, 0, 0});
    }
    // Cameras that are not available drop out in their own OnConnected.
    for (auto& camera : m_cameras)
        camera->OnConnected();
}

BOOL CAppcCoreVideo::SendVideoMessage11(DWORD value)
{
    if (!m_pConnection)
        return FALSE;
    return m_pConnection->SendVideoWords(kVideoRequestStart, {value});
}

// A change at 0 ms and another at 1000 ms give one mask at about 2500 ms. Before Init and after
// Uninit there is no window and the call does nothing.
void CAppcCoreVideo::StartWantedMaskTimer()
{
    if (m_pWindow)
        SetTimer(m_pWindow->GetSafeHwnd(), kWantedMaskTimer, kWantedMaskDelayMs, nullptr);
}

void CAppcCoreVideo::SendWantedMask()
{
    // Tested when the timer fires, not just when it was started, because the connection or its
    // version may have changed meanwhile.
    if (!m_pConnection || m_pConnection->GetStatus()->GetProtocolVersion() >= 23)
        return;
    DWORD mask = 0;
    for (int i = 0; i < kCameraCount; ++i) {
        CCameraState* state = m_cameras[i]->GetState();
        // Availability plays no part here: the views alone decide. Wanted cameras 0 and 3 give
        // mask 0x9, and the flag is recorded for all 32 cameras, including the unwanted ones.
        const BOOL wanted = state->GetView()->IsWanted();
        if (wanted)
            mask |= 1u << i;
        state->SetVideoWanted(wanted ? 1 : 0, TRUE);
    }
    m_pConnection->SendVideoWords(kVideoWantedMask, {mask});
}

// Any timer of the window sends the mask.
LRESULT CAppcCoreVideo::OnMessage(UINT message, WPARAM, LPARAM)
{
    // Killing the timer after the send makes it fire once; the next change of a camera starts it
    // again.
    if (message == WM_TIMER) {
        SendWantedMask();
        if (m_pWindow)
            KillTimer(m_pWindow->GetSafeHwnd(), kWantedMaskTimer);
    }
    return 1;
}
