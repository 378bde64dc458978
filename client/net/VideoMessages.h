#pragma once
// The messages a server sends on the video connection besides the login and
// the media frames: item descriptions, alarm and output masks, names, time
// limit, user state and camera values. Each body is checked against its
// exact length and its index against the connection's items; a description
// of an item that does not exist is a broken stream (22).
//
// IVideoModels is what the video and stream connections change; the
// connection's state node implements it over its models. Video thread only.

#include "client/net/MediaFrame.h"
#include "platform/base/Types.h"

#include <atomic>
#include <string>

class CSocketBaseBuffer;

class IVideoModels {
public:
    // From the login reply.
    virtual void SetCameraAvailable(int camera, BOOL available) = 0;
    virtual void SetInputPresent(int input, BOOL present) = 0;
    virtual void SetOutputPresent(int output, BOOL present) = 0;
    virtual void SetAudioChannelAvailable(int channel, BOOL available) = 0;
    // Descriptions and names: FALSE when the item does not exist.
    virtual BOOL DescribeCamera(int camera, DWORD flags, const std::string& name) = 0;
    virtual BOOL SetInputName(int input, const std::string& name) = 0;
    virtual BOOL SetOutputName(int output, const std::string& name) = 0;
    virtual BOOL SetAudioChannelName(int channel, const std::string& name) = 0;
    virtual BOOL SetCameraValues(int camera, BOOL flag, DWORD value3, DWORD value1, DWORD value2) = 0;
    // Message 7.
    virtual void SetInputAlarm(int input, BOOL on) = 0;
    virtual void SetOutputState(int output, BOOL on) = 0;
    // Message 50: value B, then value A.
    virtual void SetUserState(DWORD valueA, DWORD valueB) = 0;
    // A frame with a picture for a camera of the connection; the pointers
    // are valid during the call only.
    virtual void OnMediaFrame(const MediaFrameInfo& frame) = 0;
    virtual BOOL CameraExists(int camera) = 0;
    // Stream connections: state 0 none, 1 connecting, 2 logged in, 3 failed.
    virtual void SetStreamState(int camera, int state) = 0;
    virtual BOOL GetVideoWanted(int camera) = 0;
    // The camera's own send buffer (camera requests for its stream).
    virtual CSocketBaseBuffer* GetCameraBuffer(int camera) = 0;

protected:
    ~IVideoModels() = default;
};

// Narrow text of at most 29 characters, up to the first zero.
std::string ReadNarrowField(const BYTE* p, size_t width);

// Handles one received video message other than the login: 0, or 22 for a
// description of an item that does not exist. Media frames are handed to
// the models when they carry a picture; a frame whose lengths disagree is
// dropped and counted in *badFrames.
LONG DispatchVideoMessage(IVideoModels& models, LONG type, const BYTE* body, LONG length,
                          std::atomic<DWORD>* badFrames);

// Delivers one media frame body (message 14); see DispatchVideoMessage.
void TakeMediaFrame(IVideoModels& models, const BYTE* body, LONG length, std::atomic<DWORD>* badFrames);
// Whether a frame with a picture was delivered to the models in this
// process yet (the start-up trace waits for the first).
bool WasMediaFrameTaken();
