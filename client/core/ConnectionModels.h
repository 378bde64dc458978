#pragma once
// The socket threads' view of one connection's models: what the control and
// video connections learn from the server (availability, names, input and
// output states, alarms, user state, audio) lands in the state node's
// inout, video and audio nodes and its user state. Called on the socket
// threads; every state object locks itself and posts its notifications.
//
// Two classes because each catalogue has its own interface: an audio
// channel's name comes from the video connection (message 30), while the
// control connection's texts (message 81) fill the audio node's text list.
//
// Media frames go to their camera node (OnMediaFrame, on the video socket
// thread); each camera's own request queue is its stream connection's send
// buffer.

#include "client/net/ControlMessages.h"
#include "client/net/VideoMessages.h"

class CAppcCoreConnectionState;
class CAppcCoreInput;
class CAppcCoreOutput;
class CAppcCoreVideoCamera;
class CAppcCoreAudioChannel;

// Item lookups shared by both views; null when the index names no item.
class CConnectionModelItems {
protected:
    explicit CConnectionModelItems(CAppcCoreConnectionState& state) : m_state(state) {}
    CAppcCoreInput* Input(int index);
    CAppcCoreOutput* Output(int index);
    CAppcCoreVideoCamera* Camera(int index);
    CAppcCoreAudioChannel* Channel(int index);

    CAppcCoreConnectionState& m_state;
};

class CConnectionControlModels : public IControlModels, private CConnectionModelItems {
public:
    explicit CConnectionControlModels(CAppcCoreConnectionState& state) : CConnectionModelItems(state) {}

    void SetOutputState(int output, BOOL on) override;
    void SetInputState(int input, BOOL on) override;
    void SetInputAlarm(int input, BOOL on) override;
    void SetDomeValue(int camera, int value) override;
    void SetCameraSwitch(int camera, int state) override;
    void AcknowledgeDomeCommand(int camera) override;
    void SetInputTimes(int input, const ULONGLONG times[10]) override;
    void OnAudioData(DWORD value, const BYTE* data, DWORD length) override;
    void SetAudioChannelActive(int channel, BOOL active) override;
    void SetCameraFlags(int camera, BOOL signal, BOOL motion, BOOL indicator) override;
    void SetAudioFlags(int channel, BOOL flagB, BOOL flagC) override;
    void StampStateTime() override;
    void SetDomeCommandSupported(int camera, int command, BOOL supported) override;
    void SetDomeCommandInfo(int camera, int code, DWORD kind, const std::u16string& name) override;
    void OnAnalyticsEvent(int camera, IAnalyticsEvent* event) override;
    void SetText(int index, const std::string& text) override;
};

class CConnectionVideoModels : public IVideoModels, private CConnectionModelItems {
public:
    explicit CConnectionVideoModels(CAppcCoreConnectionState& state) : CConnectionModelItems(state) {}

    void SetCameraAvailable(int camera, BOOL available) override;
    void SetInputPresent(int input, BOOL present) override;
    void SetOutputPresent(int output, BOOL present) override;
    void SetAudioChannelAvailable(int channel, BOOL available) override;
    BOOL DescribeCamera(int camera, DWORD flags, const std::string& name) override;
    BOOL SetInputName(int input, const std::string& name) override;
    BOOL SetOutputName(int output, const std::string& name) override;
    BOOL SetAudioChannelName(int channel, const std::string& name) override;
    BOOL SetCameraValues(int camera, BOOL flag, DWORD value3, DWORD value1, DWORD value2) override;
    void SetInputAlarm(int input, BOOL on) override;
    void SetOutputState(int output, BOOL on) override;
    void SetUserState(DWORD valueA, DWORD valueB) override;
    void OnMediaFrame(const MediaFrameInfo& frame) override;
    BOOL CameraExists(int camera) override;
    void SetStreamState(int camera, int state) override;
    BOOL GetVideoWanted(int camera) override;
    CSocketBaseBuffer* GetCameraBuffer(int camera) override;
};
