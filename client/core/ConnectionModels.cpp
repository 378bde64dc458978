/*
 * Carries what the two server connections report into the state objects of one connection's
 * cameras, inputs, outputs and audio channels. Most methods look up the item by index and pass the
 * value to its state object; an index without an item is ignored or answered with FALSE or null.
 * The control and video classes share the lookups and partly write the same states, such as input
 * alarms and output states. Nothing is cached here, so the state objects hold the only copy.
 */
#include "client/core/ConnectionModels.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/CameraSettings.h"
#include "client/net/AnalyticsEvent.h"
#include "platform/base/Time.h"

// The lookups ask the state nodes on every call and can return null, so callers must test the
// result before using it.
CAppcCoreInput* CConnectionModelItems::Input(int index) { return m_state.GetInout()->GetInput(index); }
CAppcCoreOutput* CConnectionModelItems::Output(int index) { return m_state.GetInout()->GetOutput(index); }
CAppcCoreVideoCamera* CConnectionModelItems::Camera(int index) { return m_state.GetVideo()->GetCamera(index); }
CAppcCoreAudioChannel* CConnectionModelItems::Channel(int index) { return m_state.GetAudio()->GetChannel(index); }

// --- control connection ---

void CConnectionControlModels::SetOutputState(int output, BOOL on)
{
    if (CAppcCoreOutput* o = Output(output))
        o->GetState()->SetState(on);
}

void CConnectionControlModels::SetInputState(int input, BOOL on)
{
    if (CAppcCoreInput* i = Input(input))
        i->GetState()->SetActive(on);
}

void CConnectionControlModels::SetInputAlarm(int input, BOOL on)
{
    if (CAppcCoreInput* i = Input(input))
        i->GetState()->SetAlarm(on);
}

void CConnectionControlModels::SetDomeValue(int camera, int value)
{
    // The cast keeps the bits, so -1 arrives as 4294967295.
    if (CAppcCoreVideoCamera* c = Camera(camera))
        c->GetDomeState()->SetValue(static_cast<DWORD>(value));
}

void CConnectionControlModels::SetCameraSwitch(int camera, int state)
{
    // Any non-zero state counts as on, not just 1. DescribeCamera sets the same switch state from
    // its flags.
    if (CAppcCoreVideoCamera* c = Camera(camera))
        c->GetState()->SetSwitchState(state != 0 ? TRUE : FALSE, FALSE);
}

// An acknowledgement names the camera whose command the server took; some
// servers send index 0 for every camera, so an index 0 that finds nothing
// pending there goes to the first camera that has commands pending.
void CConnectionControlModels::AcknowledgeDomeCommand(int camera)
{
    // The pending test keeps an unexpected acknowledgement from taking the count below zero.
    if (CAppcCoreVideoCamera* c = Camera(camera); c && c->GetDomeState()->GetPending() > 0) {
        c->GetDomeState()->DecrementPending();
        return;
    }
    // Only index 0 is ambiguous; an acknowledgement for camera 5 with nothing pending there is
    // dropped.
    if (camera != 0)
        return;
    // If camera 0 has nothing pending and camera 3 has two commands, camera 3 goes down to one.
    // The return after the first hit makes one acknowledgement settle one command.
    for (int i = 0; i < kItemsPerConnection; ++i) {
        CAppcCoreVideoCamera* c = Camera(i);
        if (c && c->GetDomeState()->GetPending() > 0) {
            c->GetDomeState()->DecrementPending();
            return;
        }
    }
}

void CConnectionControlModels::SetInputTimes(int input, const ULONGLONG times[10])
{
    CAppcCoreInput* i = Input(input);
    if (!i)
        return;
    // The parameter is a plain pointer despite the [10], and the loop runs to the history's own
    // size, so the history must not hold more than 10 entries.
    CInputState::History history{};
    // FILETIME takes the low half first: 0x0000000100000002 becomes low 2, high 1.
    for (size_t n = 0; n < history.size(); ++n)
        history[n] = FILETIME{static_cast<DWORD>(times[n]), static_cast<DWORD>(times[n] >> 32)};
    i->GetState()->SetHistory(history);
}

void CConnectionControlModels::OnAudioData(DWORD value, const BYTE* data, DWORD length)
{
    m_state.GetAudio()->OnAudioData(value, data, length);
}

void CConnectionControlModels::SetAudioChannelActive(int channel, BOOL active)
{
    // The control connection sets flags B, C and D of a channel; flag A comes from
    // SetAudioChannelAvailable on the video connection.
    if (CAppcCoreAudioChannel* c = Channel(channel))
        c->GetState()->SetFlagD(active);
}

void CConnectionControlModels::SetCameraFlags(int camera, BOOL signal, BOOL motion, BOOL indicator)
{
    if (CAppcCoreVideoCamera* c = Camera(camera))
        c->GetState()->SetAlarmState(signal, motion, indicator, FALSE);
}

void CConnectionControlModels::SetAudioFlags(int channel, BOOL flagB, BOOL flagC)
{
    if (CAppcCoreAudioChannel* c = Channel(channel)) {
        c->GetState()->SetFlagB(flagB);
        c->GetState()->SetFlagC(flagC);
    }
}

// GetTickCount counts milliseconds and wraps after about 49.7 days; unsigned 32-bit subtraction
// still gives the right age across one wrap.
void CConnectionControlModels::StampStateTime() { m_state.GetStatus()->SetLastStateTime(GetTickCount()); }

void CConnectionControlModels::SetDomeCommandSupported(int camera, int command, BOOL supported)
{
    // The sign is tested before the cast, which would turn -1 into a huge command number.
    if (CAppcCoreVideoCamera* c = Camera(camera); c && command >= 0)
        c->GetDomeDevice()->SetCommandSupported(static_cast<DWORD>(command), supported);
}

void CConnectionControlModels::SetDomeCommandInfo(int camera, int code, DWORD kind, const std::u16string& name)
{
    if (CAppcCoreVideoCamera* c = Camera(camera); c && code >= 0)
        c->GetDomeDevice()->SetCommandInfo(static_cast<DWORD>(code), 1, kind, name);
}

// The camera's subscribers (e-map, watch window) get the event as the object
// and the camera's index as the code; one that keeps it adds a reference.
void CConnectionControlModels::OnAnalyticsEvent(int camera, IAnalyticsEvent* event)
{
    // No reference is added or released here, so the caller's own must outlast the call.
    if (CAppcCoreVideoCamera* c = Camera(camera); c && event)
        c->GetAnalyticsNotify()->Fire(event, static_cast<UINT64>(camera), 0);
}

// The camera tool panel reads the list when it shows its code buttons; the
// login empties it before asking the server for the texts again.
void CConnectionControlModels::SetText(int index, const std::string& text)
{
    m_state.GetAudio()->GetTextList()->SetAt(index, text);
}

// --- video connection ---

void CConnectionVideoModels::SetCameraAvailable(int camera, BOOL available)
{
    if (CAppcCoreVideoCamera* c = Camera(camera))
        c->GetState()->SetAvailable(available, FALSE);
}

void CConnectionVideoModels::SetInputPresent(int input, BOOL present)
{
    if (CAppcCoreInput* i = Input(input))
        i->GetState()->SetAvailable(present);
}

void CConnectionVideoModels::SetOutputPresent(int output, BOOL present)
{
    if (CAppcCoreOutput* o = Output(output))
        o->GetState()->SetAvailable(present);
}

void CConnectionVideoModels::SetAudioChannelAvailable(int channel, BOOL available)
{
    if (CAppcCoreAudioChannel* c = Channel(channel))
        c->GetState()->SetFlagA(available);
}

BOOL CConnectionVideoModels::DescribeCamera(int camera, DWORD flags, const std::string& name)
{
    CAppcCoreVideoCamera* c = Camera(camera);
    // Leaves before anything is written, so FALSE means that no state changed.
    if (!c)
        return FALSE;
    c->GetState()->SetName(name, TRUE);
    // The server's text is the cell's caption; bits 5 and 6 say whether the
    // camera looks through a fisheye lens and whether it hangs upside down.
    CCameraSettings* settings = c->GetSettings();
    settings->SetText(name);
    // Flags 0x29 have bits 0, 3 and 5 set: a steerable fisheye camera that is not upside down,
    // with its switch state on. Bit 4 is not read.
    settings->SetFisheye((flags >> 5) & 1u);
    settings->SetFisheyeInvert((flags >> 6) & 1u);
    // The dome status: bit 0 steerable, bit 1 the state's value, bit 2 takes
    // a clicked point.
    c->GetDomeDevice()->SetStatusBits(flags & 1u, (flags >> 1) & 1u, (flags >> 2) & 1u);
    c->GetState()->SetSwitchState((flags >> 3) & 1u, TRUE);
    // Last: the displays look again for fisheye cameras.
    CAppcCoreConnection* connection = m_state.GetVideo()->GetConnection();
    // The connection or its core may be null; the displays are then not told, but the description
    // is stored and the result is still TRUE.
    if (CAppcCore* core = connection ? connection->GetCore() : nullptr)
        core->NotifyCameraDescription();
    return TRUE;
}

BOOL CConnectionVideoModels::SetInputName(int input, const std::string& name)
{
    CAppcCoreInput* i = Input(input);
    if (!i)
        return FALSE;
    i->GetState()->SetName(name);
    return TRUE;
}

BOOL CConnectionVideoModels::SetOutputName(int output, const std::string& name)
{
    CAppcCoreOutput* o = Output(output);
    if (!o)
        return FALSE;
    o->GetState()->SetName(name);
    return TRUE;
}

BOOL CConnectionVideoModels::SetAudioChannelName(int channel, const std::string& name)
{
    CAppcCoreAudioChannel* c = Channel(channel);
    if (!c)
        return FALSE;
    c->GetState()->SetName(name);
    return TRUE;
}

BOOL CConnectionVideoModels::SetCameraValues(int camera, BOOL flag, DWORD value3, DWORD value1, DWORD value2)
{
    CAppcCoreVideoCamera* c = Camera(camera);
    if (!c)
        return FALSE;
    // The order value 3, value 1, value 2 matches the message words w2, w3, w4. Swapping arguments
    // would compile unnoticed, since all are integers.
    c->GetValues()->SetFromMessage(flag, value3, value1, value2);
    return TRUE;
}

void CConnectionVideoModels::SetInputAlarm(int input, BOOL on)
{
    // Writes the same alarm state as the control connection's SetInputAlarm, so the later report
    // wins.
    if (CAppcCoreInput* i = Input(input))
        i->GetState()->SetAlarm(on);
}

void CConnectionVideoModels::SetOutputState(int output, BOOL on)
{
    if (CAppcCoreOutput* o = Output(output))
        o->GetState()->SetState(on);
}

void CConnectionVideoModels::SetUserState(DWORD valueA, DWORD valueB)
{
    // B goes in before A, so code that has seen the new A finds the new B as well.
    m_state.GetUserState()->SetB(valueB);
    m_state.GetUserState()->SetA(valueA);
}

void CConnectionVideoModels::OnMediaFrame(const MediaFrameInfo& frame)
{
    // A frame for an index without a camera is dropped.
    if (CAppcCoreVideoCamera* c = Camera(frame.camera))
        c->OnMediaFrame(frame);
}

BOOL CConnectionVideoModels::CameraExists(int camera) { return Camera(camera) ? TRUE : FALSE; }

void CConnectionVideoModels::SetStreamState(int camera, int state)
{
    // SetConnectionState ignores a repeated state, so reporting the same one again wakes nobody.
    if (CAppcCoreVideoCamera* c = Camera(camera))
        c->GetState()->GetStreamState()->SetConnectionState(static_cast<DWORD>(state));
}

BOOL CConnectionVideoModels::GetVideoWanted(int camera)
{
    CAppcCoreVideoCamera* c = Camera(camera);
    // The && binds tighter than the ?:, so a missing camera yields FALSE without being
    // dereferenced.
    return c && c->GetState()->IsVideoWanted() ? TRUE : FALSE;
}

CSocketBaseBuffer* CConnectionVideoModels::GetCameraBuffer(int camera)
{
    CAppcCoreVideoCamera* c = Camera(camera);
    // Points at the camera's own queue: the caller must not free it, nor use it after the camera
    // is gone.
    return c ? &c->GetSendQueue() : nullptr;
}
