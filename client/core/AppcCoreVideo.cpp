/*
 * Carries each camera's live pictures from a received message to the queue of a video thread, and
 * writes the encoded frames into a local recording. A message body is parsed, wrapped as a frame,
 * passed through the key-frame filter and pushed with the camera's decode hook; the recording
 * callback later gets the frame from the list that the hook fires. Texts take the same queue but
 * bypass the filter. Socket and GUI threads meet at m_frameLock, which covers the filter and the
 * last text. Media frames are dropped while no queue is bound; Init normally binds one and Uninit
 * takes it away.
 */
#include "client/core/AppcCoreVideo.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/media/FrameDecoder.h"
#include "framework/ModuleManager.h"
#include "framework/SystemFileTime.h"
#include "framework/ZureIni.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>

namespace {

// Tested against the media frame's flags and handed on as 1 or 0: flags 0x41 give 1, flags 0x01
// give 0.
constexpr WORD kFlagInterlaced = 0x40;

// Null when the environment, the module manager or the archive object is missing, or when the
// object lacks the interface. CALLBACK_1 accepts a null archive and then writes nothing.
ILocalRecordArchive* FindArchive(CAppEnvironment* environment)
{
    if (!environment || !environment->pModuleManager)
        return nullptr;
    IUnknown* object = environment->pModuleManager->GetArchive();
    if (!object)
        return nullptr;
    void* archive = nullptr;
    if (FAILED(object->QueryInterface(IID_ILocalRecordArchive, &archive)) || !archive)
        return nullptr;
    // The module manager keeps the object alive until the modules unload,
    // after the tree's Uninit; the camera holds no reference of its own.
    static_cast<ILocalRecordArchive*>(archive)->Release();
    return static_cast<ILocalRecordArchive*>(archive);
}

// Without an allocator there is no decoder either, and the picture buffer is built with a null
// one.
std::unique_ptr<IFrameDecoder> MakeDecoder(IFrameAllocator* allocator)
{
    if (!allocator)
        return nullptr;
    return std::make_unique<CFrameDecoder>(allocator);
}

} // namespace

// ---- CAppcCoreVideoCamera ----

CAppcCoreVideoCamera::CAppcCoreVideoCamera(int number, CAppcCoreVideo* video, CAppcCoreConnection* connection,
                                           CAppEnvironment* environment)
    : CAppNode(video, environment, NumberedNodeName("camera", number)), m_number(number), m_pVideo(video),
      m_pConnection(connection), m_pAllocator(environment ? environment->pFrameAllocator : nullptr),
      m_bNetworkSync(GetZureClientInt("network_sync_video", 1) != 0 ? TRUE : FALSE),
      m_pState(std::make_unique<CCameraState>()), m_pValues(std::make_unique<CCameraValues>()),
      m_pSettings(std::make_unique<CCameraSettings>()),
      m_pPictureBuffer(std::make_unique<CEncodedFrameBuffer>(static_cast<IAppObject*>(this), m_pAllocator,
                                                             MakeDecoder(m_pAllocator))),
      m_pSequencer(std::make_unique<CFrameSequencer>()), m_pDomeState(std::make_unique<CDomeState>()),
      m_pDome(std::make_unique<CDomeControl>(static_cast<IDomeCommandSender*>(this), m_pDomeState.get()))
{
}

CAppcCoreVideoCamera::~CAppcCoreVideoCamera()
{
    m_pSequencer->Clear();
    m_pSettings.reset();
    m_pState.reset();
    m_pValues.reset();
    // The dome device was built with a raw pointer to the dome state, so it has to go before the
    // state does.
    m_pDome.reset();
    m_pDomeState.reset();
    m_pSequencer.reset();
    m_pPictureBuffer.reset();
}

// Adds no reference: the node lives as long as the unique_ptr in CAppcCoreVideo that owns it,
// whatever callers hold.
HRESULT CAppcCoreVideoCamera::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAppObject) {
        *out = static_cast<IAppObject*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The window comes first because SetWindowTargets does nothing without one. The recording callback
// is bound before it is subscribed, so that a fire on the video thread never finds it half set.
BOOL CAppcCoreVideoCamera::Init()
{
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    m_recording.Bind(this, FindArchive(m_pEnvironment));
    CAppcCore* core = m_pConnection ? m_pConnection->GetCore() : nullptr;
    // Without a core the binding is left alone, so a queue bound earlier by a tool or test stays
    // in use.
    if (core)
        BindFrameQueue(core->GetVideoQueue(m_pConnection->GetIndex(), m_number));
    m_frameList.Subscribe(&m_recording, 0);
    SetWindowTargets(true);
    m_bInitialized = TRUE;
    return TRUE;
}

BOOL CAppcCoreVideoCamera::Uninit()
{
    // Must run while the window still exists, since the targets are removed by its handle.
    SetWindowTargets(false);
    m_frameList.Unsubscribe(&m_recording, 0);
    m_pSequencer->Clear();
    if (m_pWindow) {
        KillTimer(m_pWindow->GetSafeHwnd(), kSizeTimer);
        // Detached before the window is destroyed, so that messages sent during destruction do not
        // reach the camera.
        m_pWindow->SetTarget(nullptr);
        m_pWindow->DestroyWindow();
        m_pWindow.reset();
    }
    BindFrameQueue(nullptr);
    m_bInitialized = FALSE;
    return TRUE;
}

// One list of notifiers serves adding and removing, so the two stay matched; a new message needs
// one line here. Does nothing without a window.
void CAppcCoreVideoCamera::SetWindowTargets(bool add)
{
    if (!m_pWindow)
        return;
    const HWND hwnd = m_pWindow->GetSafeHwnd();
    auto target = [&](CNotify& notify, UINT message) {
        if (add)
            notify.GetNotifyMessage()->Add(hwnd, message, 0, 0);
        else
            notify.GetNotifyMessage()->Remove(hwnd, message, 0, 0);
    };
    CCameraStateView* view = m_pState->GetView();
    target(view->GetStreamModeNotify(), kMsgStreamMode);
    target(view->GetSizeNotify(), kMsgSize);
    target(view->GetActiveNotify(), kMsgActive);
    target(m_pState->GetStreamState()->GetConnectionNotify(), kMsgStreamConnection);
}

// Answers TRUE for a path that names no settings set as well, and does not pass on the result of
// the settings' own Load.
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

// The frame entry of live video, on the socket thread that received the
// message. The socket has checked the lengths already (ParseMediaFrame): the
// picture and extra data lie inside the body.
void CAppcCoreVideoCamera::OnMediaFrame(const MediaFrameInfo& frame)
{
    if (!frame.HasPicture())
        return;
    // Without a video thread nothing would show the frame: skip the copy.
    if (!GetFrameQueue())
        return;
    m_headerInfo.Parse(frame.picture, frame.pictureLength);
    // The prefix copy's size (8 or 0) is what the prefix occupies in front
    // of the picture data.
    const DWORD prefix = std::min<DWORD>(static_cast<DWORD>(m_headerInfo.GetHeaderCopy().size()), frame.pictureLength);
    IFrame* made = MakeFrameFromPacket(
        m_pAllocator, m_number, GetLocalFileTime(), m_headerInfo.GetCodec(), frame.kind, m_headerInfo.GetWidth(),
        m_headerInfo.GetHeight(), frame.picture + prefix, frame.pictureLength - prefix,
        (frame.flags & kFlagInterlaced) ? 1 : 0, static_cast<BYTE>(m_headerInfo.GetWord2() >> 24), 0, 0,
        frame.metadata, static_cast<LONG>(frame.metadataLength));
    if (!made)
        return;
    PushFrame(made, true);
    // Gives back the reference from MakeFrameFromPacket; PushFrame releases just the one it got
    // from the filter.
    made->Release();
}

void CAppcCoreVideoCamera::OnMediaFrame(const BYTE* body, LONG length)
{
    MediaFrameInfo frame;
    if (ParseMediaFrame(body, length, frame) != MediaFrameCheck::Frame)
        return;
    OnMediaFrame(frame);
}

void CAppcCoreVideoCamera::PushFrame(IFrame* frame, bool filter)
{
    // Held over both the filter and the push. Otherwise a text could be queued between them, and a
    // delta frame that had already passed would land behind the text without a key frame.
    CAutoLock lock(m_frameLock);
    IFrameQueueEx* queue = GetFrameQueue();
    if (!filter) {
        m_decodeHook.Push(queue, frame);
        // A text ends the group: the decoder must start at a key frame.
        m_filter.ClearPass();
        return;
    }
    IFrame* passed = m_filter.Filter(frame);
    if (!passed)
        return; // a delta frame before its key frame cannot be decoded
    // A full queue means the video thread is behind. With network sync the
    // following delta frames would decode against a missing picture, so
    // they wait for the next key frame; without it they keep flowing.
    if (!m_decodeHook.Push(queue, passed) && m_bNetworkSync)
        m_filter.ClearPass();
    passed->Release();
}

void CAppcCoreVideoCamera::ShowTextFrame(int kind, const std::string& text)
{
    {
        // Stored without the brackets and before the frame is made, so GetLastText answers even
        // when no frame could be allocated. The scope ends early because PushFrame takes the same
        // lock.
        CAutoLock lock(m_frameLock);
        m_lastTextKind = kind;
        m_lastText = text;
    }
    const std::string shown = "[ " + text + " ]";
    IFrame* frame = MakeTextFrame(m_pAllocator, m_number, GetLocalFileTime(), shown.c_str(), kind, 1);
    // Even without a text frame the pass flag is cleared, so the next network frame must be a key
    // frame in either case.
    if (!frame) {
        CAutoLock lock(m_frameLock);
        m_filter.ClearPass();
        return;
    }
    PushFrame(frame, false);
    frame->Release();
}

// Kind and text are read under one lock, so they belong to the same ShowTextFrame call. The text
// is returned as a copy.
std::string CAppcCoreVideoCamera::GetLastText(int* kind) const
{
    CAutoLock lock(m_frameLock);
    if (kind)
        *kind = m_lastTextKind;
    return m_lastText;
}

// Relies on SetAvailableMask having run: a camera not yet marked available loads no pending
// settings and sends no requests.
void CAppcCoreVideoCamera::OnConnected()
{
    if (!m_pState->IsAvailable())
        return;
    m_pSettings->LoadPending();
    SendInitialRequests();
}

// The queue binding, the subscriptions and the last text stay, so the node can serve the next
// connection without another Init.
void CAppcCoreVideoCamera::Reset()
{
    m_pValues->Reset();
    m_pState->Reset();
    m_pDome->ResetState();
    m_pSettings->ClearServerText();
    m_pPictureBuffer->Reset();
    m_sendQueue.Clear();
    CAutoLock lock(m_frameLock);
    m_filter.ClearPass();
}

// ---- CALLBACK_1: local recording ----

HRESULT CAppcCoreVideoCamera::CALLBACK_1::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICallback) {
        *out = static_cast<ICallback*>(this);
        // There is no count to raise: AddRef and Release return a constant, as the callback is a
        // member of the camera and lives with it.
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void CAppcCoreVideoCamera::CALLBACK_1::Bind(CAppcCoreVideoCamera* camera, ILocalRecordArchive* archive)
{
    m_pCamera = camera;
    m_pArchive = archive;
}

HRESULT CAppcCoreVideoCamera::CALLBACK_1::OnNotify(IUnknown*, INT64, UINT64, INT64 value)
{
    if (!m_pCamera)
        return S_OK;
    const int index = m_pCamera->GetState()->GetLocalRecordIndex();
    m_lastIndex = index;
    CFrameSequencer* sequencer = m_pCamera->GetRecordingSequencer();
    // Index -1 means the camera is not being recorded. Clearing here keeps frames of an earlier
    // recording out of the next one.
    if (index == -1) {
        sequencer->Clear();
        return S_OK;
    }
    ILocalRecordChannel* channel = m_pArchive ? m_pArchive->GetRecordingChannel(index) : nullptr;
    if (!channel)
        return S_OK;
    // One frame goes in and at most one comes out per fire. The frame written is the one Pop
    // yields, which need not be the one just pushed.
    sequencer->Push(reinterpret_cast<IFrame*>(value));
    IFrame* ready = nullptr;
    if (!sequencer->Pop(&ready) || !ready)
        return S_OK;
    ILocalRecordWriter* writer = channel->GetWriter();
    // A refused frame leaves a hole: the recording resumes at a key frame.
    if (!writer || !writer->WriteFrame(ready))
        sequencer->SkipToKeyFrame();
    ready->Release();
    return S_OK;
}

// ---- CAppcCoreVideo ----

CAppcCoreVideo::CAppcCoreVideo(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(state, environment, u"video"), m_pConnection(connection)
{
    for (int i = 0; i < kCameraCount; ++i) {
        m_cameras[i] = std::make_unique<CAppcCoreVideoCamera>(i, this, connection, environment);
        m_children.Add(m_cameras[i].get());
    }
}

// The child list holds raw pointers to the cameras, so it is emptied before they are destroyed.
CAppcCoreVideo::~CAppcCoreVideo()
{
    m_children.Clear();
    for (auto& camera : m_cameras)
        camera.reset();
}

// The window is made before the cameras start, since StartWantedMaskTimer needs it. The result is
// that of the children, but the node counts as initialized either way.
BOOL CAppcCoreVideo::Init()
{
    m_pWindow = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    const BOOL result = m_children.InitAll();
    m_bInitialized = TRUE;
    return result;
}

// With the window gone first, a camera that still asks for the mask timer finds none and nothing
// is started.
BOOL CAppcCoreVideo::Uninit()
{
    if (m_pWindow) {
        KillTimer(m_pWindow->GetSafeHwnd(), kWantedMaskTimer);
        m_pWindow->SetTarget(nullptr);
        m_pWindow->DestroyWindow();
        m_pWindow.reset();
    }
    m_bInitialized = FALSE;
    return m_children.UninitAll();
}

CAppcCoreVideoCamera* CAppcCoreVideo::GetCamera(int index)
{
    if (index < 0 || index >= kCameraCount)
        return nullptr;
    return m_cameras[index].get();
}

void CAppcCoreVideo::Reset()
{
    for (auto& camera : m_cameras)
        camera->Reset();
}

// Writes every camera, so a cleared bit withdraws one: mask 0x5 makes cameras 0 and 2 available
// and the other 30 unavailable.
void CAppcCoreVideo::SetAvailableMask(DWORD mask)
{
    for (int i = 0; i < kCameraCount; ++i)
        m_cameras[i]->GetState()->SetAvailable(((mask >> i) & 1u) ? TRUE : FALSE, TRUE);
}

// The reverse of SetAvailableMask: cameras 0 and 2 give 0x5. The shifted 1 is unsigned because
// camera 31 uses the top bit.
DWORD CAppcCoreVideo::GetAvailableCameraMask()
{
    DWORD mask = 0;
    for (int i = 0; i < kCameraCount; ++i)
        if (m_cameras[i]->GetState()->IsAvailable())
            mask |= 1u << i;
    return mask;
}

int CAppcCoreVideo::GetAvailableCameraCount()
{
    int count = 0;
    for (auto& camera : m_cameras)
        count += camera->GetState()->IsAvailable() ? 1 : 0;
    return count;
}
