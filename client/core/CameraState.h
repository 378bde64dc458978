#pragma once
// The run-time picture of one camera of one server as the client knows it:
// what the server reports (name, presence, motion, video signal, indicator,
// switch state), whether the camera's states are fresh, its local-recording
// slot and whether its video is requested. Owns the camera's view model and
// stream state.
//
// Every operation takes the state's recursive lock; each change fires its
// own notification inside it. Setters that take notifyAll also fire the
// any-change notification. Socket threads write, the GUI thread reads.

#include "client/core/CameraStateView.h"
#include "client/core/CameraStreamState.h"
#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <memory>
#include <string>

class CCameraState {
public:
    CCameraState();
    virtual ~CCameraState();
    CCameraState(const CCameraState&) = delete;
    CCameraState& operator=(const CCameraState&) = delete;

    void SetName(const std::string& name, BOOL notifyAll);
    void SetAvailable(BOOL value, BOOL notifyAll);
    void SetVideoWanted(DWORD value, BOOL notifyAll);
    void SetSwitchState(BOOL value, BOOL notifyAll);
    void SetStatusCurrent(BOOL value, BOOL notifyAll);
    // No own notification.
    void SetLocalRecordIndex(int value, BOOL notifyAll);
    // Signal, motion, indicator in that order; the alarm-state notification
    // follows any change of the three.
    void SetAlarmState(BOOL signal, BOOL motion, BOOL indicator, BOOL notifyAll);

    std::string GetName();
    BOOL IsAvailable();
    DWORD IsVideoWanted();
    BOOL GetMotion();
    BOOL GetSignal();
    BOOL GetIndicator();
    BOOL GetSwitchState();
    BOOL IsStatusCurrent();
    int GetLocalRecordIndex();

    // Back to the state of a camera without a server (on disconnection).
    void Reset();

    CCameraStateView* GetView() { return m_pView.get(); }
    CCameraStreamState* GetStreamState() { return m_pStreamState.get(); }

    CNotify& GetNameNotify() { return m_nameNotify; }
    CNotify& GetAvailableNotify() { return m_availableNotify; }
    CNotify& GetVideoWantedNotify() { return m_videoWantedNotify; }
    CNotify& GetMotionNotify() { return m_motionNotify; }
    CNotify& GetSignalNotify() { return m_signalNotify; }
    CNotify& GetIndicatorNotify() { return m_indicatorNotify; }
    CNotify& GetSwitchStateNotify() { return m_switchStateNotify; }
    CNotify& GetStatusCurrentNotify() { return m_statusCurrentNotify; }
    CNotify& GetAnyChangeNotify() { return m_anyChangeNotify; }
    CNotify& GetAlarmStateNotify() { return m_alarmStateNotify; }

private:
    // Lock held. Stores and fires when the value differs; true on a change.
    template <class T>
    bool Change(T& field, T value, CNotify& notify);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    std::string m_name;
    BOOL m_bAvailable = FALSE;
    DWORD m_videoWanted = 0;
    BOOL m_bMotion = FALSE;
    BOOL m_bSignal = TRUE;
    BOOL m_bIndicator = FALSE;
    BOOL m_bSwitchState = FALSE;
    BOOL m_bStatusCurrent = TRUE;
    int m_localRecordIndex = -1;

    CNotify m_nameNotify;
    CNotify m_availableNotify;
    CNotify m_videoWantedNotify;
    CNotify m_motionNotify;
    CNotify m_signalNotify;
    CNotify m_indicatorNotify;
    CNotify m_switchStateNotify;
    CNotify m_statusCurrentNotify;
    CNotify m_anyChangeNotify;
    CNotify m_alarmStateNotify;

    std::unique_ptr<CCameraStateView> m_pView;
    std::unique_ptr<CCameraStreamState> m_pStreamState;
};
