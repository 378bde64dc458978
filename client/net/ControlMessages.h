#pragma once
// The catalogue of messages a server sends on the control connection: each
// body is checked against its exact length and its indexes against the 32
// cameras, inputs, outputs and audio channels of a connection, then turned
// into calls on the connection's models.
//
// IControlModels is what the handlers change; the connection's state node
// implements it over its camera, input, output, audio and dome models (whose
// setters lock and notify). Everything runs on the control thread.
//
// The dome operations map one to one onto the camera's dome device:
// SetDomeValue -> CDomeState::SetValue, AcknowledgeDomeCommand ->
// CDomeState::DecrementPending (of that camera when it has commands
// pending, else, for index 0, of the first camera in index order that has),
// SetDomeCommandSupported -> CDomeControl::SetCommandSupported,
// SetDomeCommandInfo -> CDomeControl::SetCommandInfo. The video
// description's dome status goes to CDomeControl::SetStatusBits through
// IVideoModels::DescribeCamera.

#include "platform/base/Types.h"

struct IAnalyticsEvent;

#include <string>

inline constexpr int kItemsPerConnection = 32;
inline constexpr int kDomeCommandCount = 142;

class IControlModels {
public:
    // Message 10.
    virtual void SetOutputState(int output, BOOL on) = 0;
    virtual void SetInputState(int input, BOOL on) = 0;
    virtual void SetInputAlarm(int input, BOOL on) = 0;
    virtual void SetDomeValue(int camera, int value) = 0;
    virtual void SetCameraSwitch(int camera, int state) = 0;
    // Message 25: one dome command of that camera acknowledged (index 0 also
    // stands for the first camera with commands pending).
    virtual void AcknowledgeDomeCommand(int camera) = 0;
    // Message 33: the input's ten activation times.
    virtual void SetInputTimes(int input, const ULONGLONG times[10]) = 0;
    // Message 37.
    virtual void OnAudioData(DWORD value, const BYTE* data, DWORD length) = 0;
    // Message 40.
    virtual void SetAudioChannelActive(int channel, BOOL active) = 0;
    // Message 43, per camera and per audio channel, then the stamp.
    virtual void SetCameraFlags(int camera, BOOL signal, BOOL motion, BOOL indicator) = 0;
    virtual void SetAudioFlags(int channel, BOOL flagB, BOOL flagC) = 0;
    virtual void StampStateTime() = 0;
    // Messages 61 and 62.
    virtual void SetDomeCommandSupported(int camera, int command, BOOL supported) = 0;
    virtual void SetDomeCommandInfo(int camera, int code, DWORD kind, const std::u16string& name) = 0;
    // Message 78 of kind 1 whose body loaded: for the camera the event
    // names (a camera the connection lacks drops it).
    virtual void OnAnalyticsEvent(int camera, IAnalyticsEvent* event) = 0;
    // Message 81 of kind 1: one of the server's texts (the names of its
    // button codes), for that place of the audio node's text list. The
    // audio channels' own names come from the video connection.
    virtual void SetText(int index, const std::string& text) = 0;

protected:
    ~IControlModels() = default;
};

// Hands one received control message to the models. FALSE when the type is
// not one of the catalogue's or its body does not have the listed length
// (the caller then offers it elsewhere); TRUE otherwise, also when an index
// names no item and nothing changed.
BOOL DispatchControlMessage(IControlModels& models, LONG type, const BYTE* body, LONG length);
