/*
 * Routes audio both ways between the server connections and the local sound devices. Incoming
 * packets pass from a connection's audio list through that slot's callback into the shared audio
 * state, which writes to the player; captured blocks pass through the microphone sink to the
 * target bound to one connection. Init must precede Start, which needs the window and player made
 * there, and Stop needs the network to still exist. The preview flags decide whether the
 * microphone stays on when a selection or the preview ends.
 */
#include "client/core/AppcGuiSound.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/CameraValues.h"
#include "client/media/SoundDevice.h"

namespace {

// One bit for each of the player's 32 streams.
constexpr DWORD kAllStreams = 0xFFFFFFFFu;

} // namespace

HRESULT CAppcGuiSound::CALLBACK_1::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICallback) {
        *out = static_cast<ICallback*>(this);
        // No AddRef is needed here: the count is a constant 1 and the node's vector owns the
        // object.
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void CAppcGuiSound::CALLBACK_1::Bind(int slot, CSoundState* state)
{
    m_slot = slot;
    m_pState = state;
}

// The notification code carries the address of the packet record. A zero code or an unbound
// callback drops the packet and still reports success.
HRESULT CAppcGuiSound::CALLBACK_1::OnNotify(IUnknown*, INT64, UINT64 code, INT64)
{
    const auto* record = reinterpret_cast<const AudioDataRecord*>(static_cast<uintptr_t>(code));
    if (record && m_pState)
        m_pState->OnAudioPacket(m_slot, record->data, record->length);
    return S_OK;
}

BOOL CAppcGuiSound::CConnectionTarget::SendControl(LONG type, const void* body, LONG length)
{
    return m_pConnection ? m_pConnection->SendControl(type, body, length) : FALSE;
}

// A null capture is replaced by a default one, so m_pCapture is used without a null test, while
// m_pPlayer exists only between Init and Uninit.
CAppcGuiSound::CAppcGuiSound(IAppObject* gui, CAppEnvironment* environment,
                             std::unique_ptr<CSoundCaptureSimple> capture)
    : CAppNode(gui, environment, u"sound"),
      m_pCapture(capture ? std::move(capture) : std::make_unique<CSoundCaptureSimple>())
{
}

CAppcGuiSound::~CAppcGuiSound()
{
    if (m_bStarted)
        Stop();
    // The capture thread must not reach the sink while it goes.
    m_pCapture->SetCallback(nullptr);
    m_audioState.SetPlayer(nullptr);
}

BOOL CAppcGuiSound::Init()
{
    // The root is the parent of the gui node. If the cast fails there is no core, and Start then
    // opens the devices but subscribes to nothing.
    auto* root = m_pParent ? dynamic_cast<CAppc*>(m_pParent->GetParent()) : nullptr;
    m_pCore = root ? root->GetCore() : nullptr;
    m_pWnd = std::make_unique<CNotifyWnd2>(static_cast<CNotifyTarget2*>(this));
    m_pPlayer = std::make_unique<CSoundPlayDSOUND>();
    const BOOL result = m_children.InitAll();
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppcGuiSound::Uninit()
{
    // A tree taken down without its window's Stop closes the devices here,
    // while the network it unsubscribes from still exists.
    if (m_bStarted)
        Stop();
    m_bInitialized = FALSE;
    const BOOL result = m_children.UninitAll();
    // The audio state must let go of the player before the player is deleted.
    m_audioState.SetPlayer(nullptr);
    m_pPlayer.reset();
    if (m_pWnd)
        m_pWnd->DestroyWindow();
    m_pWnd.reset();
    return result;
}

std::string CAppcGuiSound::MicrophoneKey()
{
    std::string key;
    BuildAppObjectPath(key, this);
    return key + "\\microphone";
}

BOOL CAppcGuiSound::Load(const WCHAR* path)
{
    if (!IsSettingsSetPath(path))
        m_microphone.Load(MicrophoneKey());
    return m_children.LoadAll(path);
}

BOOL CAppcGuiSound::Save(const WCHAR* path)
{
    if (!IsSettingsSetPath(path))
        m_microphone.Save(MicrophoneKey());
    return m_children.SaveAll(path);
}

// Add and Remove are given the same window, message and slot number, so that each registration can
// be found again. The slot number comes back as lParam in OnMessage.
void CAppcGuiSound::SubscribeConnections(bool subscribe)
{
    CAppcCoreNetwork* network = m_pCore ? m_pCore->GetNetwork() : nullptr;
    if (!network)
        return;
    const HWND hwnd = GetNotifyWindow();
    for (int i = 0; i < static_cast<int>(m_callbacks.size()); ++i) {
        CAppcCoreConnection* connection = network->GetConnection(i);
        if (!connection)
            continue;
        INotifyMessage* state = connection->GetStatus()->GetStateNotify().GetNotifyMessage();
        CNotifyCallback& audio = connection->GetState()->GetAudio()->GetAudioDataList();
        if (subscribe) {
            state->Add(hwnd, kMsgConnectionState, 0, i);
            // Bound before Subscribe, because a packet may arrive on a socket thread as soon as
            // the callback is in the list.
            m_callbacks[static_cast<size_t>(i)].Bind(i, &m_audioState);
            m_targets[static_cast<size_t>(i)].Bind(connection);
            audio.Subscribe(&m_callbacks[static_cast<size_t>(i)], 0);
        } else {
            state->Remove(hwnd, kMsgConnectionState, 0, i);
            audio.Unsubscribe(&m_callbacks[static_cast<size_t>(i)], 0);
        }
    }
}

BOOL CAppcGuiSound::Start()
{
    if (m_bStarted)
        return TRUE;
    m_bStarted = true;
    CreateDirectSound(nullptr);
    m_pCapture->Open();
    if (m_pPlayer)
        m_pPlayer->Open();
    m_pCapture->SetSampleRate(kDefaultCaptureRate);
    m_pCapture->SetCallback(&m_microphone);
    if (m_pPlayer) {
        m_pPlayer->SetEnabledMask(kAllStreams);
        m_pPlayer->SetActiveMask(kAllStreams);
    }
    // The player is handed over only once it is open and its masks are set, since the audio state
    // may write to it from then on.
    m_audioState.SetPlayer(m_pPlayer.get());
    m_audioState.SetEnabled(TRUE);
    CAppcCoreNetwork* network = m_pCore ? m_pCore->GetNetwork() : nullptr;
    if (!network)
        return TRUE;
    const HWND hwnd = GetNotifyWindow();
    network->GetModel()->GetSelectionNotify().GetNotifyMessage()->Add(hwnd, kMsgSelection, 0, 0);
    network->GetModel()->GetSlotNotify().GetNotifyMessage()->Add(hwnd, kMsgSelectedSlot, 0, 0);
    // Sized once: the callbacks' addresses are subscribed.
    m_callbacks = std::vector<CALLBACK_1>(static_cast<size_t>(network->GetConnectionCount()));
    // A restart may replace both vectors because Stop has unsubscribed the old callbacks and
    // cleared the sink's target.
    m_targets = std::vector<CConnectionTarget>(m_callbacks.size());
    SubscribeConnections(true);
    return TRUE;
}

BOOL CAppcGuiSound::Stop()
{
    if (!m_bStarted)
        return TRUE;
    m_bStarted = false;
    CAppcCoreNetwork* network = m_pCore ? m_pCore->GetNetwork() : nullptr;
    if (network) {
        // Unsubscribing comes first, so that the audio state loses its input before the player is
        // closed.
        SubscribeConnections(false);
        const HWND hwnd = GetNotifyWindow();
        network->GetModel()->GetSelectionNotify().GetNotifyMessage()->Remove(hwnd, kMsgSelection, 0, 0);
        network->GetModel()->GetSlotNotify().GetNotifyMessage()->Remove(hwnd, kMsgSelectedSlot, 0, 0);
    }
    m_audioState.SetEnabled(FALSE);
    m_microphone.SetActive(FALSE);
    m_microphone.SetTarget(nullptr);
    if (m_pPlayer)
        m_pPlayer->Close();
    m_pCapture->SetCaptureOn(FALSE);
    m_pCapture->Close();
    ReleaseDirectSound();
    return TRUE;
}

LRESULT CAppcGuiSound::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgSelection:
        UpdateMicrophone();
        break;
    case kMsgConnectionState:
        // With slot 2 playing, a message for slot 2 in any state but connected resets the player;
        // one for slot 3 does not.
        if (static_cast<int>(wParam) != CConnectionStatus::kStateConnected &&
            static_cast<int>(lParam) == m_audioState.GetConnection())
            m_audioState.ResetPlayer();
        break;
    case kMsgSelectedSlot:
        if (m_pCore && m_pCore->GetNetwork())
            m_audioState.SetConnection(m_pCore->GetNetwork()->GetModel()->GetSelectedSlot());
        break;
    default:
        break;
    }
    return 1;
}

// Reads the selection from the model instead of the message, so several queued messages all lead
// to the latest selection.
void CAppcGuiSound::UpdateMicrophone()
{
    CAppcCoreNetwork* network = m_pCore ? m_pCore->GetNetwork() : nullptr;
    if (!network)
        return;
    CNetworkModel* model = network->GetModel();
    const int on = model->GetSelectionOn();
    const int slot = model->GetSelectionSlot();
    const int camera = model->GetSelectionValue();
    if (!on) {
        if (m_bPreview) {
            // The preview keeps the microphone; only the server goes.
            m_microphone.SetTarget(nullptr);
            m_bPreviewTalkBack = false;
            return;
        }
        m_microphone.SetActive(FALSE);
        m_microphone.SetTarget(nullptr);
        m_microphone.SetPlayerList(nullptr);
        m_pCapture->SetCaptureOn(FALSE);
        return;
    }
    CAppcCoreConnection* connection = network->GetConnection(slot);
    CAppcCoreVideoCamera* node = network->GetCamera(slot, camera);
    // A selection that cannot be resolved leaves the microphone as it was. The cast turns a
    // negative slot into a huge index, which fails the test too.
    if (!connection || !node || static_cast<size_t>(slot) >= m_targets.size())
        return;
    // Sink and capture are off while rate and target change, so no block recorded for the previous
    // server goes to the new one.
    m_microphone.SetActive(FALSE);
    m_pCapture->SetCaptureOn(FALSE);
    CCameraValues* values = node->GetValues();
    // With the flag set, a value of 8000 is used as it is, while 0 or 96000 ends up as 16000. The
    // limits 4000 and 48000 are themselves accepted.
    DWORD rate = values->GetFlag() != 0 ? values->GetValue3() : kDefaultCaptureRate;
    // The rate comes from the server: one the device cannot sensibly run at
    // (0, or millions of samples a block) falls back to the default.
    if (rate < kMinCaptureRate || rate > kMaxCaptureRate)
        rate = kDefaultCaptureRate;
    m_pCapture->SetSampleRate(rate);
    m_microphone.SetTarget(&m_targets[static_cast<size_t>(slot)]);
    m_microphone.SetPlayerList(&m_monitoring);
    m_microphone.SetActive(TRUE);
    m_pCapture->SetCaptureOn(TRUE);
    // Talk-back that began during the preview must survive its end.
    if (m_bPreview)
        m_bPreviewTalkBack = true;
}

void CAppcGuiSound::BeginMicrophonePreview()
{
    if (m_bPreview)
        return;
    m_bPreview = true;
    // Remembers whether the microphone was already in use; if so, its target, rate and capture are
    // left alone.
    m_bPreviewTalkBack = m_microphone.GetActive() != FALSE;
    if (!m_bPreviewTalkBack) {
        // No server hears the test: the sink gets the players but no target.
        m_microphone.SetTarget(nullptr);
        m_microphone.SetPlayerList(&m_monitoring);
        m_microphone.SetActive(TRUE);
        // Before Start the capture has not been opened, so only the sink is prepared.
        if (m_bStarted) {
            m_pCapture->SetSampleRate(kDefaultCaptureRate);
            m_pCapture->SetCaptureOn(TRUE);
        }
    }
    // Set in both cases, so the operator also hears the coded sound while talk-back is running.
    m_microphone.SetCompressedPlayback(TRUE);
}

void CAppcGuiSound::EndMicrophonePreview()
{
    if (!m_bPreview)
        return;
    m_bPreview = false;
    m_microphone.SetCompressedPlayback(FALSE);
    // Talk-back still owns the microphone here, so only the local coded playback ends.
    if (m_bPreviewTalkBack)
        return;
    m_microphone.SetActive(FALSE);
    m_microphone.SetTarget(nullptr);
    m_microphone.SetPlayerList(nullptr);
    m_pCapture->SetCaptureOn(FALSE);
}
