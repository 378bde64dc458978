/*
 * Mirrors the state of the client core into the e-map model and assembles the automatic map from
 * what the servers send. Start subscribes a hidden window to the notifications of the core and of
 * the exchange; OnMessage sorts the messages by slot and item, and the handlers read the current
 * values from the core again instead of taking them from the message. With the automatic map on, a
 * new connection leads to a map request, the received map to RebuildSlot, and the list of picture
 * ids filled there to FetchNextImage. Stop undoes the subscriptions and must run while the window
 * still exists.
 */
#include "client/emap/EMapImplCenterS.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/emap/EMapExt.h"
#include "framework/DateTimeText.h"
#include "framework/ResourceText.h"

namespace EMAP {
namespace {

// One function serves both directions, so that a removal names exactly the same window, message
// and parameters as the addition did.
void Link(CNotify& notify, bool add, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (add)
        notify.Messages().Add(window, message, wParam, lParam);
    else
        notify.Messages().Remove(window, message, wParam, lParam);
}

} // namespace

CEMapImplCenterS::CEMapImplCenterS(CAppc* core, CEMapExt& ext) : m_pCore(core), m_ext(ext), m_wnd(this) {}

CEMapImplCenterS::~CEMapImplCenterS()
{
    // Stop needs the window handle to remove the subscriptions, so it comes before the window is
    // destroyed.
    Stop();
    m_wnd.SetTarget(nullptr);
    m_wnd.DestroyWindow();
}

CAppcCoreConnection* CEMapImplCenterS::Connection(int c) const
{
    return m_pCore ? m_pCore->GetCore()->GetNetwork()->GetConnection(c) : nullptr;
}

// Walks all slots and items and adds or removes the window everywhere. Item messages carry the
// slot in wParam and the item index in lParam; OnMessage relies on this. Slots and items that do
// not exist are skipped.
void CEMapImplCenterS::Subscribe(bool add)
{
    const HWND w = m_wnd.GetSafeHwnd();
    for (int c = 0; c < kConnectionSlots; ++c) {
        CAppcCoreConnection* connection = Connection(c);
        if (!connection)
            continue;
        // The state arrives as the code, in wParam.
        Link(connection->GetStatus()->GetStateNotify(), add, w, kMsgConnection, 0, c);
        CAppcCoreConnectionState* state = connection->GetState();
        for (int i = 0; i < kItemsPerCategory; ++i) {
            if (CAppcCoreVideoCamera* camera = state->GetVideo()->GetCamera(i)) {
                CCameraState* s = camera->GetState();
                // Name and availability share one message, because OnCamera reads both again
                // whichever of them changed.
                Link(s->GetNameNotify(), add, w, kMsgCameraInfo, c, i);
                Link(s->GetAvailableNotify(), add, w, kMsgCameraInfo, c, i);
                Link(s->GetMotionNotify(), add, w, kMsgCameraMotion, c, i);
                Link(s->GetSignalNotify(), add, w, kMsgCameraSignal, c, i);
            }
            if (CAppcCoreAudioChannel* channel = state->GetAudio()->GetChannel(i)) {
                CAudioChannelState* s = channel->GetState();
                Link(s->GetNotify4(), add, w, kMsgSoundInfo, c, i); // present
                Link(s->GetNameNotify(), add, w, kMsgSoundInfo, c, i);
                Link(s->GetNotify2(), add, w, kMsgSoundActive, c, i);
                Link(s->GetNotify6(), add, w, kMsgSoundOn, c, i);
            }
            if (CAppcCoreInput* input = state->GetInout()->GetInput(i)) {
                Link(input->GetState()->GetChangeNotify(), add, w, kMsgInputInfo, c, i);
                Link(input->GetState()->GetActiveNotify(), add, w, kMsgInputActive, c, i);
            }
            if (CAppcCoreOutput* output = state->GetInout()->GetOutput(i)) {
                Link(output->GetState()->GetInfoNotify(), add, w, kMsgOutputInfo, c, i);
                Link(output->GetState()->GetStateNotify(), add, w, kMsgOutputRelay, c, i);
            }
        }
    }
}

void CEMapImplCenterS::Start()
{
    // A second Start would register the window twice, and each change would then be handled twice.
    if (m_bStarted)
        return;
    m_bStarted = true;
    Subscribe(true);
    m_ext.GetExchange().SetBlobTarget1(m_wnd.GetSafeHwnd(), kMsgEMapReceived);
    m_ext.GetExchange().SetGuidTarget1(m_wnd.GetSafeHwnd(), kMsgImageList);
}

void CEMapImplCenterS::Stop()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_ext.GetExchange().SetBlobTarget1(nullptr, 0);
    m_ext.GetExchange().SetGuidTarget1(nullptr, 0);
    Subscribe(false);
}

LRESULT CEMapImplCenterS::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // kMsgUnused lies inside this range: it passes the test, reaches the default case and is
    // answered with TRUE.
    if (message < kMsgConnection || message > kMsgImageList)
        return 0;
    // The connection message has its slot in lParam, since wParam holds the state code; the others
    // have it in wParam. So kMsgInputActive with wParam 3 and lParam 7 means input 7 of slot 3,
    // while kMsgConnection with lParam 3 means slot 3 itself.
    const int c = static_cast<int>(message == kMsgConnection ? lParam : wParam);
    const int i = static_cast<int>(lParam);
    // The handlers index the model with the slot, so one out of range stops here.
    if (!CEMapModel::IsSlot(c))
        return TRUE;
    switch (message) {
    case kMsgConnection: OnConnectionState(c, static_cast<int>(wParam)); break;
    case kMsgCameraInfo:
    case kMsgCameraMotion:
    case kMsgCameraSignal: OnCamera(message, c, i); break;
    case kMsgSoundInfo:
    case kMsgSoundActive:
    case kMsgSoundOn: OnSound(message, c, i); break;
    case kMsgInputInfo:
    case kMsgInputActive: OnInput(message, c, i); break;
    case kMsgOutputInfo:
    case kMsgOutputRelay: OnOutput(message, c, i); break;
    case kMsgEMapReceived:
        if (m_ext.GetSettings().GetAutomap())
            RebuildSlot(c);
        break;
    case kMsgImageList: FetchNextImage(c); break;
    default: break;
    }
    return TRUE;
}

// Removal is unconditional, but an item is added only if the model already shows it as present.
// The handlers therefore set kStatePresent before they call this.
void CEMapImplCenterS::PopupUpdate(BOOL on, int c, int category, int i)
{
    CEMapPopupList& popups = m_ext.GetPopupList();
    if (!on) {
        popups.Remove(c, category, i);
        return;
    }
    const CEMapItemObject* object = m_ext.GetModel().GetConn(c).GetObject(category, i);
    if (object && (object->GetState() & kStatePresent))
        popups.Add(c, category, i);
}

void CEMapImplCenterS::OnConnectionState(int c, int code)
{
    CAppcCoreConnection* connection = Connection(c);
    if (!connection)
        return;
    CConnectionStatus* status = connection->GetStatus();
    CEMapModelConn& record = m_ext.GetModel().GetConn(c);
    // The server's identity is recorded with the automatic map off as well; RebuildSlot later
    // copies it from this record into the document.
    record.SetServerGuid(status->GetAddress().m_id);
    record.SetServerName(status->GetServerName());
    if (!m_ext.GetSettings().GetAutomap())
        return;
    CEMapExchange& exchange = m_ext.GetExchange();
    // Data left from an earlier session is dropped before the new request, so that it cannot pass
    // for the answer. On idle it is dropped without a request; with other codes the exchange keeps
    // what it has.
    if (code == CConnectionStatus::kStateConnected) {
        exchange.ClearBlob(c);
        exchange.ClearGuids(c);
        RequestEMap(c);
    } else if (code == CConnectionStatus::kStateIdle) {
        exchange.ClearBlob(c);
        exchange.ClearGuids(c);
    }
}

void CEMapImplCenterS::OnCamera(UINT message, int c, int i)
{
    CAppcCoreConnection* connection = Connection(c);
    CAppcCoreVideoCamera* camera = connection ? connection->GetState()->GetVideo()->GetCamera(i) : nullptr;
    if (!camera)
        return;
    CCameraState* state = camera->GetState();
    CEMapModelConn& record = m_ext.GetModel().GetConn(c);
    // The info message runs through all three blocks and refreshes the whole camera; the motion
    // and signal messages each touch only their own part.
    if (message == kMsgCameraInfo) {
        record.SetName(kCategoryCamera, i, state->GetName());
        record.SetStateBits(kCategoryCamera, i, kStatePresent, state->IsAvailable());
    }
    if (message == kMsgCameraInfo || message == kMsgCameraMotion) {
        const BOOL motion = state->GetMotion();
        record.SetStateBits(kCategoryCamera, i, kStateActive, motion);
        PopupUpdate(motion, c, kCategoryCamera, i);
    }
    if (message == kMsgCameraInfo || message == kMsgCameraSignal) {
        // The sense is inverted: a signal value of 0 sets the alarm bit and the status text, any
        // other value clears both.
        const BOOL noSignal = state->GetSignal() ? FALSE : TRUE;
        record.SetStateBits(kCategoryCamera, i, kStateAlarm, noSignal);
        record.SetStatusText(kCategoryCamera, i, noSignal ? LoadResourceText(emap_text::kNoSignal) : std::string());
        PopupUpdate(noSignal, c, kCategoryCamera, i);
    }
}

void CEMapImplCenterS::OnSound(UINT message, int c, int i)
{
    CAppcCoreConnection* connection = Connection(c);
    CAppcCoreAudioChannel* channel = connection ? connection->GetState()->GetAudio()->GetChannel(i) : nullptr;
    if (!channel)
        return;
    CAudioChannelState* state = channel->GetState();
    CEMapModelConn& record = m_ext.GetModel().GetConn(c);
    if (message == kMsgSoundInfo) {
        record.SetStateBits(kCategorySound, i, kStatePresent, state->GetFlagA());
        record.SetName(kCategorySound, i, state->GetName());
    }
    if (message == kMsgSoundInfo || message == kMsgSoundActive) {
        const BOOL active = state->GetFlagB();
        record.SetStateBits(kCategorySound, i, kStateActive, active);
        PopupUpdate(active, c, kCategorySound, i);
    }
    // The on/off text follows its own flag and leaves the active bit and the pop-up list alone.
    if (message == kMsgSoundInfo || message == kMsgSoundOn)
        record.SetStatusText(kCategorySound, i,
                             LoadResourceText(state->GetFlagD() ? emap_text::kOn : emap_text::kOff));
}

void CEMapImplCenterS::OnInput(UINT message, int c, int i)
{
    CAppcCoreConnection* connection = Connection(c);
    CAppcCoreInput* input = connection ? connection->GetState()->GetInout()->GetInput(i) : nullptr;
    if (!input)
        return;
    CInputState* state = input->GetState();
    CEMapModelConn& record = m_ext.GetModel().GetConn(c);
    if (message == kMsgInputInfo) {
        record.SetStateBits(kCategoryInput, i, kStatePresent, state->IsAvailable());
        record.SetName(kCategoryInput, i, state->GetName());
    }
    // Both input messages refresh these values. An active input has the active bit and no alarm
    // bit; when it falls back but stays latched, the active bit clears and the alarm bit is set,
    // with the activation time and the pop-up entry kept. Once the latch is reset as well, the
    // text becomes empty and the entry goes.
    const BOOL active = state->IsActive();
    const BOOL latched = state->IsLatched();
    record.SetStateBits(kCategoryInput, i, kStateActive, active);
    record.SetStateBits(kCategoryInput, i, kStateAlarm, latched && !active);
    record.SetStatusText(kCategoryInput, i,
                         active || latched
                             ? FormatFileTimeText(static_cast<ULONGLONG>(state->GetActivationTime()))
                             : std::string());
    PopupUpdate(active || latched, c, kCategoryInput, i);
}

void CEMapImplCenterS::OnOutput(UINT message, int c, int i)
{
    CAppcCoreConnection* connection = Connection(c);
    CAppcCoreOutput* output = connection ? connection->GetState()->GetInout()->GetOutput(i) : nullptr;
    if (!output)
        return;
    COutputState* state = output->GetState();
    CEMapModelConn& record = m_ext.GetModel().GetConn(c);
    if (message == kMsgOutputInfo)
        record.SetStateBits(kCategoryOutput, i, kStatePresent, state->IsAvailable());
    // The relay state is refreshed on both messages. Outputs never enter the pop-up list from
    // here.
    record.SetStateBits(kCategoryOutput, i, kStateRelayOn, state->GetState());
    if (message == kMsgOutputInfo)
        record.SetName(kCategoryOutput, i, state->GetName());
}

BOOL CEMapImplCenterS::RequestEMap(int connection)
{
    CAppcCoreConnection* slot = Connection(connection);
    // Bit 3 of the login challenge: the server offers e-maps.
    if (!slot || !(slot->GetStatus()->GetChallengeValue() & 8))
        return FALSE;
    CEMapExchange& exchange = m_ext.GetExchange();
    const DWORD id = exchange.NextRequestId();
    // The expected id is stored before the request is sent, so the exchange knows it by the time
    // an answer can arrive.
    exchange.SetExpectedId(connection, id);
    const auto request = BuildEMapRequest(kRequestEMap, id, nullptr);
    m_ext.SendToServer(connection, kMsgEMapRequest, request.data(), kRequestLength);
    return TRUE;
}

// Sends without looking at the login challenge and, unlike RequestEMap, registers no expected id.
void CEMapImplCenterS::RequestEMapImage(int connection, const GUID& image)
{
    const DWORD id = m_ext.GetExchange().NextRequestId();
    const auto request = BuildEMapRequest(kRequestImage, id, &image);
    m_ext.SendToServer(connection, kMsgEMapRequest, request.data(), kRequestLength);
}

// Works the slot's picture list off one entry at a time. The entry is only peeked at, so it stays
// in the list while its picture is being requested; an empty list ends the chain.
void CEMapImplCenterS::FetchNextImage(int c)
{
    CEMapExchange& exchange = m_ext.GetExchange();
    GUID next;
    if (!exchange.PeekGuid(c, &next))
        return;
    // A picture already on disk is not fetched again, unless it does not
    // decode (cut or damaged): then the server's copy replaces it. The
    // removal posts the list's message, which moves on to the next one.
    if (m_ext.GetFiles().ImageReadable(next))
        exchange.RemoveGuid(c, next);
    else
        RequestEMapImage(c, next);
}

void CEMapImplCenterS::RebuildSlot(int c)
{
    CEMapDoc& doc = m_ext.GetDocument();
    // The document is inactive while its tree is taken apart, and becomes active again only when
    // the new plan and the server's identity are in place.
    doc.SetActive(FALSE);

    CEMapItemNode* root = doc.GetRoot();
    if (m_pCore)
        root->SetName(m_pCore->GetCore()->GetNetwork()->GetModel()->GetGroupName());
    root->SetBackground(GUID_NULL);
    // The root needs exactly one child per slot, because the child index serves as the slot number
    // below. Any other count means a different layout, which is replaced by empty plans.
    if (root->GetChildCount() != kConnectionSlots) {
        root->RemoveAllChildren();
        for (int n = 0; n < kConnectionSlots; ++n) {
            auto node = std::make_unique<CEMapItemNode>();
            // Slot 6 gets x = (6 % 4) * 128 = 256 and y = (6 / 4) * 128 = 128, the third column of
            // the second row.
            node->SetPosition({(n % 4) * kGridStep, (n / 4) * kGridStep});
            root->AddChild(std::move(node));
        }
    }

    std::unique_ptr<CEMapItemNode> node;
    {
        // The map is read into a document of its own, so a failed read never touches the live
        // tree. With no data or a failed read, node stays null and an empty plan takes the slot.
        CEMapStream stream;
        m_ext.GetExchange().GetBlob(c, stream);
        CEMapDoc received;
        if (stream.GetSize() > 0 && received.Read(stream))
            node = received.TakeRoot();
    }
    if (!node)
        node = std::make_unique<CEMapItemNode>();
    // Position and name come from this client and replace whatever the received map held for its
    // root.
    node->SetPosition({(c % 4) * kGridStep, (c / 4) * kGridStep});
    CAppcCoreConnection* connection = Connection(c);
    if (connection)
        node->SetName(connection->GetStatus()->GetServerName());
    // The received objects must refer to the slot the server has here, whatever connection number
    // they were stored with.
    SetConnectionAll(*node, c);
    std::vector<GUID> images;
    // The ids are collected before the move below, after which node is null.
    CollectBackgroundIds(images, *node);

    // Removing and inserting at the same index leaves the other slots at their numbers.
    root->RemoveChild(c);
    root->InsertChild(c, std::move(node));

    const CEMapModelConn& record = m_ext.GetModel().GetConn(c);
    doc.SetServerGuid(c, record.GetServerGuid());
    doc.SetServerName(c, record.GetServerName());
    doc.SetActive(TRUE);
    // Handed over last, when the map is complete; from then on kMsgImageList drives the fetching.
    m_ext.GetExchange().SetGuids(c, images);
}

} // namespace EMAP
