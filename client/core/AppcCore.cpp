/*
 * Turns notifications from the connections and cameras into messages to a hidden window and reacts
 * to them in OnMessage. A connection's state change is shown as text on its cameras, while changes
 * that affect local recording only set a flag, which the timer later turns into one renumbering.
 * Subscribing needs the window's handle, so Init creates the window first and Uninit unsubscribes
 * before destroying it. Load and Save pass the path down to the children in either case, but each
 * node's own settings are handled for one kind of path only.
 */
#include "client/core/AppcCore.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "framework/RegStorage.h"
#include "framework/SettingsRoot.h"
#include "framework/ZureIni.h"
#include "platform/msg/Message.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/SystemInfo.h"

#include <mutex>

namespace {

std::mutex g_textLock;
CAppcCore::TextSource g_textSource; // guarded by g_textLock

// The source is copied under the lock and called outside it, so a slow source blocks nobody and
// one that calls SetTextSource does not lock itself out. Without a source the text is empty.
std::string LookUpText(UINT id)
{
    CAppcCore::TextSource source;
    {
        std::lock_guard<std::mutex> lock(g_textLock);
        source = g_textSource;
    }
    return source ? source(id) : std::string();
}

int ProcessorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

} // namespace

void CAppcCore::SetTextSource(TextSource source)
{
    std::lock_guard<std::mutex> lock(g_textLock);
    g_textSource = std::move(source);
}

BOOL CCoreSettings::GetRecord()
{
    CAutoLock lock(m_lock);
    return m_bRecord;
}

void CCoreSettings::SetRecord(BOOL value)
{
    CAutoLock lock(m_lock);
    // Reduces the value to TRUE or FALSE first, so that 5 over a stored TRUE counts as no change
    // and fires nothing.
    value = value ? TRUE : FALSE;
    if (m_bRecord == value)
        return;
    m_bRecord = value;
    m_notify.Notify();
}

// SetRecord takes m_lock again while it is held here, so the lock must be one that the same thread
// can enter twice.
void CCoreSettings::Load()
{
    CAutoLock lock(m_lock);
    CRegStorage store;
    // Starts from the current value, so a read that leaves it untouched changes nothing and
    // notifies nobody.
    BOOL value = m_bRecord;
    store.ReadBool("record", &value);
    SetRecord(value);
}

void CCoreSettings::Save()
{
    CAutoLock lock(m_lock);
    CRegStorage store;
    store.WriteBool("record", m_bRecord);
}

CAppcCoreSystem::CAppcCoreSystem(IAppObject* core) : CAppNode(core, nullptr, u"module") {}

BOOL CAppcCoreSystem::Load(const WCHAR* path)
{
    // These settings live under a key built from the node's place in the tree, not from the path
    // argument, and stay untouched when a settings set is loaded.
    if (!IsSettingsSetPath(path)) {
        std::string key;
        BuildAppObjectPath(key, this);
        m_settings.Load(key);
    }
    return m_children.LoadAll(path);
}

BOOL CAppcCoreSystem::Save(const WCHAR* path)
{
    if (!IsSettingsSetPath(path)) {
        std::string key;
        BuildAppObjectPath(key, this);
        m_settings.Save(key);
    }
    return m_children.SaveAll(path);
}

CAppcCorePhotos::CAppcCorePhotos(IAppObject* core) : CAppNode(core, nullptr, u"module") {}

BOOL CAppcCorePhotos::Load(const WCHAR* path)
{
    // The opposite choice to the system node: photo settings are read only when the path names a
    // settings set.
    if (IsSettingsSetPath(path))
        m_settings.Load();
    return m_children.LoadAll(path);
}

BOOL CAppcCorePhotos::Save(const WCHAR* path)
{
    if (IsSettingsSetPath(path))
        m_settings.Save();
    return m_children.SaveAll(path);
}

CAppcCore::CAppcCore(CAppc* root, CAppEnvironment* environment)
    : CAppNode(root, environment, u"core"), m_pSystem(std::make_unique<CAppcCoreSystem>(this)),
      m_pPhotos(std::make_unique<CAppcCorePhotos>(this)),
      m_pNetwork(std::make_unique<CAppcCoreNetwork>(this, environment))
{
    m_children.Add(m_pSystem.get());
    m_children.Add(m_pPhotos.get());
    m_children.Add(m_pNetwork.get());
}

CAppcCore::~CAppcCore()
{
    // The list holds plain pointers to nodes owned by the unique pointers, so it is emptied before
    // they are freed. The nodes then go in the reverse of the order in which they were added.
    m_children.Clear();
    m_pNetwork.reset();
    m_pPhotos.reset();
    m_pSystem.reset();
}

// A "video_threads" of 3 starts three threads; 0, a negative number or a missing value starts one
// per processor, and at least one. If a thread cannot be created, the loop stops and the core
// works with those already running, because GetVideoQueue divides by the real count.
void CAppcCore::StartVideoThreads()
{
    int count = GetZureClientInt("video_threads", 0);
    if (count <= 0)
        count = ProcessorCount();
    if (count < 1)
        count = 1;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<IVideoThread> thread = CreateVideoThread();
        if (!thread)
            break;
        thread->Start();
        m_videoThreads.push_back(std::move(thread));
    }
}

void CAppcCore::StopVideoThreads()
{
    // Every thread is stopped before the first one is destroyed.
    for (auto& thread : m_videoThreads)
        thread->Stop();
    m_videoThreads.clear();
}

// A failing child only affects the returned value: the window, timer and subscriptions are still
// set up, so Uninit has the same work to undo either way.
BOOL CAppcCore::Init()
{
    StartVideoThreads();
    const BOOL result = m_children.InitAll();
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    SetTimer(m_pWindow->GetSafeHwnd(), kTimerId, kTimerPeriodMs, nullptr);
    Subscribe(true);
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppcCore::Uninit()
{
    m_bInitialized = FALSE;
    Subscribe(false);
    // The children are shut down while the video threads still exist, since the queues that
    // GetVideoQueue hands out belong to those threads.
    const BOOL result = m_children.UninitAll();
    StopVideoThreads();
    if (m_pWindow) {
        KillTimer(m_pWindow->GetSafeHwnd(), kTimerId);
        // With the target cleared first, messages that arrive during the destruction no longer
        // reach this object.
        m_pWindow->SetTarget(nullptr);
        m_pWindow->DestroyWindow();
        m_pWindow.reset();
    }
    return result;
}

// The window follows every connection's state, every camera's local-recording
// flag and signal, and the record switch; Uninit removes it in the reverse
// order of the models (record switch first).
void CAppcCore::Subscribe(bool add)
{
    if (!m_pWindow)
        return;
    const HWND hwnd = m_pWindow->GetSafeHwnd();
    // Adding and removing share one helper so that both name a registration by the same window,
    // message and parameters.
    auto target = [&](CNotify& notify, UINT message, WPARAM wParam, LPARAM lParam) {
        if (add)
            notify.GetNotifyMessage()->Add(hwnd, message, wParam, lParam);
        else
            notify.GetNotifyMessage()->Remove(hwnd, message, wParam, lParam);
    };
    if (!add)
        target(m_coreSettings.GetNotify(), kMsgLocalRecording, 0, 0);
    for (int i = 0; i < CAppcCoreNetwork::kConnectionCount; ++i) {
        CAppcCoreConnection* connection = m_pNetwork->GetConnection(i);
        // The connection's index travels in lParam, where OnMessage looks for it; the state itself
        // is read from wParam.
        target(connection->GetStatus()->GetStateNotify(), kMsgConnectionState, 0, i);
        CAppcCoreVideo* video = connection->GetState()->GetVideo();
        for (int j = 0; j < CAppcCoreVideo::kCameraCount; ++j) {
            CAppcCoreVideoCamera* camera = video->GetCamera(j);
            target(camera->GetSettings()->GetLocalRecordNotify(), kMsgLocalRecording, 0, 0);
            target(camera->GetState()->GetSignalNotify(), kMsgCameraSignal, i, j);
        }
    }
    if (add)
        target(m_coreSettings.GetNotify(), kMsgLocalRecording, 0, 0);
}

BOOL CAppcCore::Load(const WCHAR* path)
{
    if (!IsSettingsSetPath(path))
        m_coreSettings.Load();
    return m_children.LoadAll(path);
}

BOOL CAppcCore::Save(const WCHAR* path)
{
    if (!IsSettingsSetPath(path))
        m_coreSettings.Save();
    return m_children.SaveAll(path);
}

CAppcCoreVideoCamera* CAppcCore::GetCamera(int connection, int camera)
{
    CAppcCoreConnection* node = m_pNetwork->GetConnection(connection);
    return node ? node->GetState()->GetVideo()->GetCamera(camera) : nullptr;
}

CAppcCoreAudioChannel* CAppcCore::GetAudioChannel(int connection, int channel)
{
    CAppcCoreConnection* node = m_pNetwork->GetConnection(connection);
    return node ? node->GetState()->GetAudio()->GetChannel(channel) : nullptr;
}

IFrameQueueEx* CAppcCore::GetVideoQueue(int connection, int camera)
{
    if (m_videoThreads.empty() || connection < 0 || camera < 0)
        return nullptr;
    // With 4 threads, connection 2 and camera 3 give 5 mod 4, thread 1. A camera keeps its thread
    // as long as the count stays the same, and neighbouring cameras spread over different threads.
    return m_videoThreads[(connection + camera) % m_videoThreads.size()]->GetQueue();
}

void CAppcCore::ShowTextOnCameras(int connection, int kind, UINT textId)
{
    CAppcCoreConnection* node = m_pNetwork->GetConnection(connection);
    if (!node)
        return;
    const std::string text = LookUpText(textId);
    CAppcCoreVideo* video = node->GetState()->GetVideo();
    for (int j = 0; j < CAppcCoreVideo::kCameraCount; ++j)
        video->GetCamera(j)->ShowTextFrame(kind, text);
}

LRESULT CAppcCore::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int connection = static_cast<int>(lParam);
    switch (message) {
    case kMsgConnectionState:
        switch (wParam) {
        case CConnectionStatus::kStateConnecting:
            ShowTextOnCameras(connection, 1, kTextConnecting);
            break;
        case CConnectionStatus::kStateConnected:
            ShowTextOnCameras(connection, 1, kTextConnected);
            m_bRenumberPending = TRUE;
            break;
        case CConnectionStatus::kStateFailed: {
            CAppcCoreConnection* node = m_pNetwork->GetConnection(connection);
            // The error is read from the status when the message is handled, as the message
            // carries only the state and the connection.
            if (node)
                ShowTextOnCameras(connection, 0, node->GetStatus()->GetError() == 1931 ? kTextExpired : kTextError);
            break;
        }
        default:
            break;
        }
        break;
    case kMsgLocalRecording:
        m_bRenumberPending = TRUE;
        break;
    case WM_TIMER:
        // However many changes arrive between two ticks, they cost a single pass, so slot numbers
        // may lag behind a change by about a second.
        if (wParam == kTimerId && m_bRenumberPending) {
            RenumberLocalRecordings();
            m_bRenumberPending = FALSE;
        }
        break;
    default:
        break;
    }
    return 1;
}

// Clearing first takes the slot from cameras no longer flagged. If cameras (0,2), (0,5) and (3,0)
// are flagged they get 0, 1 and 2; once (0,5) drops out, (3,0) moves up to 1, so the numbers never
// have gaps.
void CAppcCore::RenumberLocalRecordings()
{
    for (int i = 0; i < CAppcCoreNetwork::kConnectionCount; ++i)
        for (int j = 0; j < CAppcCoreVideo::kCameraCount; ++j)
            if (CAppcCoreVideoCamera* camera = GetCamera(i, j))
                camera->GetState()->SetLocalRecordIndex(-1, FALSE);
    if (!m_coreSettings.GetRecord())
        return;
    int counter = 0;
    for (int i = 0; i < CAppcCoreNetwork::kConnectionCount; ++i)
        for (int j = 0; j < CAppcCoreVideo::kCameraCount; ++j) {
            CAppcCoreVideoCamera* camera = GetCamera(i, j);
            if (camera && camera->GetSettings()->GetLocalRecord())
                camera->GetState()->SetLocalRecordIndex(counter++, FALSE);
        }
}

void GetArchivesPath(std::string& out)
{
    // Emptied first so that the caller's old text does not survive a read that finds nothing.
    out.clear();
    CRegStorage store("archives");
    store.OpenRoot(1);
    store.ReadString("path", out);
}
