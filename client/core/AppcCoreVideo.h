#pragma once
// The video node ("video") of a connection and its 32 camera nodes
// ("camera000".."camera031"). A camera node owns the camera's settings and
// run-time state and takes the frame queue of the video thread it is bound to
// when it is initialised. Camera settings follow the settings sets: a set's
// load only remembers the camera's key, which is read when the server
// reports the camera.
//
// Built and initialised on the GUI thread; the fixed tree may be walked from
// any thread.

#include "client/core/AppObject.h"
#include "client/core/CameraSettings.h"
#include "client/core/CameraState.h"
#include "client/core/CameraValues.h"

#include <array>
#include <memory>
#include <string>

class CAppcCoreConnection;
class CAppcCoreVideo;
struct IFrameQueueEx;

class CAppcCoreVideoCamera : public CAppNode {
public:
    CAppcCoreVideoCamera(int number, CAppcCoreVideo* video, CAppcCoreConnection* connection,
                         CAppEnvironment* environment);
    ~CAppcCoreVideoCamera() override;

    BOOL Init() override;
    BOOL Uninit() override;
    // A set's path is remembered by the settings; the default pass does nothing.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    int GetCameraNumber() const { return m_number; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }
    CCameraSettings* GetSettings() { return m_pSettings.get(); }
    CCameraState* GetState() { return m_pState.get(); }
    CCameraValues* GetValues() { return m_pValues.get(); }
    IFrameQueueEx* GetFrameQueue() const { return m_pFrameQueue; }
    // Shows a text in the camera's picture (kind 1 normal, 0 error). The
    // picture path draws it; until then the last text is kept.
    void ShowTextFrame(int kind, const std::string& text);
    std::string GetLastText(int* kind = nullptr) const;

private:
    int m_number;
    CAppcCoreConnection* m_pConnection;
    std::unique_ptr<CCameraState> m_pState;
    std::unique_ptr<CCameraValues> m_pValues;
    std::unique_ptr<CCameraSettings> m_pSettings;
    IFrameQueueEx* m_pFrameQueue = nullptr;
    int m_lastTextKind = 0;
    std::string m_lastText;
};

class CAppcCoreVideo : public CAppNode {
public:
    static constexpr int kCameraCount = 32;

    CAppcCoreVideo(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment);
    ~CAppcCoreVideo() override;

    int GetCameraCount() const { return kCameraCount; }
    // Null for an index outside 0..31.
    CAppcCoreVideoCamera* GetCamera(int index);
    void Reset();

private:
    std::array<std::unique_ptr<CAppcCoreVideoCamera>, kCameraCount> m_cameras;
};
