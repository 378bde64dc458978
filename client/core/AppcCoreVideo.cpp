#include "client/core/AppcCoreVideo.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"

CAppcCoreVideoCamera::CAppcCoreVideoCamera(int number, CAppcCoreVideo* video, CAppcCoreConnection* connection,
                                           CAppEnvironment* environment)
    : CAppNode(video, environment, NumberedNodeName("camera", number)), m_number(number),
      m_pConnection(connection), m_pState(std::make_unique<CCameraState>()), m_pValues(std::make_unique<CCameraValues>()),
      m_pSettings(std::make_unique<CCameraSettings>())
{
}

CAppcCoreVideoCamera::~CAppcCoreVideoCamera()
{
    m_pSettings.reset();
    m_pValues.reset();
    m_pState.reset();
}

BOOL CAppcCoreVideoCamera::Init()
{
    CAppcCore* core = m_pConnection ? m_pConnection->GetCore() : nullptr;
    m_pFrameQueue = core && m_pConnection ? core->GetVideoQueue(m_pConnection->GetIndex(), m_number) : nullptr;
    m_bInitialized = TRUE;
    return TRUE;
}

BOOL CAppcCoreVideoCamera::Uninit()
{
    m_bInitialized = FALSE;
    m_pFrameQueue = nullptr;
    return TRUE;
}

BOOL CAppcCoreVideoCamera::Load(const WCHAR* path)
{
    if (IsSettingsSetPath(path))
        m_pSettings->Load(NodePathToKey(path), FALSE);
    return TRUE;
}

BOOL CAppcCoreVideoCamera::Save(const WCHAR* path)
{
    if (IsSettingsSetPath(path))
        m_pSettings->Save(NodePathToKey(path), FALSE);
    return TRUE;
}

void CAppcCoreVideoCamera::ShowTextFrame(int kind, const std::string& text)
{
    m_lastTextKind = kind;
    m_lastText = text;
}

std::string CAppcCoreVideoCamera::GetLastText(int* kind) const
{
    if (kind)
        *kind = m_lastTextKind;
    return m_lastText;
}

CAppcCoreVideo::CAppcCoreVideo(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(state, environment, u"video")
{
    for (int i = 0; i < kCameraCount; ++i) {
        m_cameras[i] = std::make_unique<CAppcCoreVideoCamera>(i, this, connection, environment);
        m_children.Add(m_cameras[i].get());
    }
}

CAppcCoreVideo::~CAppcCoreVideo()
{
    m_children.Clear();
    for (auto& camera : m_cameras)
        camera.reset();
}

CAppcCoreVideoCamera* CAppcCoreVideo::GetCamera(int index)
{
    if (index < 0 || index >= kCameraCount)
        return nullptr;
    return m_cameras[index].get();
}

void CAppcCoreVideo::Reset()
{
    for (auto& camera : m_cameras) {
        camera->GetState()->Reset();
        camera->GetValues()->Reset();
        camera->GetSettings()->ClearServerText();
    }
}
