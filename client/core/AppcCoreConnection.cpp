#include "client/core/AppcCoreConnection.h"

#include "client/core/AppcCoreNetwork.h"

CAppcCoreConnectionState::CAppcCoreConnectionState(CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(connection, environment, u"state"),
      m_pInout(std::make_unique<CAppcCoreInout>(this, connection, environment)),
      m_pVideo(std::make_unique<CAppcCoreVideo>(this, connection, environment)),
      m_pAudio(std::make_unique<CAppcCoreAudio>(this, connection, environment))
{
    m_children.Add(m_pInout.get());
    m_children.Add(m_pVideo.get());
    m_children.Add(m_pAudio.get());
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
      m_state(this, environment)
{
    m_children.Add(&m_state);
}

CAppcCoreConnection::~CAppcCoreConnection() { m_children.Clear(); }

BOOL CAppcCoreConnection::Init()
{
    m_state.Init();
    GetStatus()->SetConnectionIndex(m_index);
    m_bInitialized = TRUE;
    return TRUE;
}

BOOL CAppcCoreConnection::Uninit()
{
    m_bInitialized = FALSE;
    m_state.Uninit();
    return TRUE;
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
    ResetState();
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
