#pragma once
// The state of a camera's own stream connection and the stream parameters
// last requested from the server.
//
// Stream connection states: 0 none, 1 connecting, 2 logged in, 3 failed or
// lost. Every operation takes the object's recursive lock; notifications
// fire inside it, except the parameters-reset notification, which fires after
// the lock is left.

#include "client/media/StreamParams.h"
#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

class CCameraStreamState {
public:
    CCameraStreamState();
    CCameraStreamState(const CCameraStreamState&) = delete;
    CCameraStreamState& operator=(const CCameraStreamState&) = delete;

    // Notified with NotifyCode(state).
    void SetConnectionState(DWORD state);
    DWORD GetConnectionState();
    void SetKQuality(int value);
    void SetDQuality(int value);
    void SetServer(int value);
    void SetCodec(int value);
    void SetFrameRate(int value);
    void SetSize(int value);
    void SetRequestedSize(int width, int height);
    void GetRequestedSize(int& width, int& height);
    void GetParams(CStreamParams& out);
    int GetSize();
    void Reset();

    CNotify& GetKQualityNotify() { return m_kqualityNotify; }
    CNotify& GetDQualityNotify() { return m_dqualityNotify; }
    CNotify& GetServerNotify() { return m_serverNotify; }
    CNotify& GetParamsResetNotify() { return m_resetNotify; }
    CNotify& GetCodecNotify() { return m_codecNotify; }
    CNotify& GetFrameRateNotify() { return m_frameRateNotify; }
    CNotify& GetSizeNotify() { return m_sizeNotify; }
    CNotify& GetConnectionNotify() { return m_connectionNotify; }

    // The parameters a reset puts in force: the defaults with both
    // qualities 0.
    static CStreamParams ResetParams();

private:
    CCriticalSection m_lock;
    // Guarded by m_lock:
    DWORD m_connectionState = 0;
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
    CStreamParams m_params;

    CNotify m_kqualityNotify;
    CNotify m_dqualityNotify;
    CNotify m_serverNotify;
    CNotify m_resetNotify;
    CNotify m_codecNotify;
    CNotify m_frameRateNotify;
    CNotify m_sizeNotify;
    CNotify m_connectionNotify;
};
