/*
 * Holds one camera's connection state, requested picture size and stream parameters behind one
 * lock. The setters for the state and the parameters drop a value equal to the stored one, so
 * their notifiers fire on real changes only. Reset puts everything back at once and reports the
 * parameters through a single notifier instead of the separate ones.
 */
#include "client/core/CameraStreamState.h"

// Starting from the reset parameters means that a Reset on an untouched object finds nothing to
// change and stays silent.
CCameraStreamState::CCameraStreamState() : m_params(ResetParams()) {}

CStreamParams CCameraStreamState::ResetParams()
{
    CStreamParams params;
    params.SetFrameRate(0);
    params.SetKQuality(0);
    params.SetDQuality(0);
    return params;
}

void CCameraStreamState::SetConnectionState(DWORD state)
{
    CAutoLock lock(m_lock);
    if (m_connectionState == state)
        return;
    m_connectionState = state;
    m_connectionNotify.NotifyCode(state);
}

DWORD CCameraStreamState::GetConnectionState()
{
    CAutoLock lock(m_lock);
    return m_connectionState;
}

// Name serves twice, as the method defined here and as the CStreamParams setter it calls; Getter
// reads the value to compare. Calling SetCodec(3) twice in a row therefore notifies at most once.
#define ZEM_STREAM_SETTER(Name, Getter, Notifier)                                                                \
    void CCameraStreamState::Name(int value)                                                                     \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                                                  \
        if (m_params.Getter() == value)                                                                          \
            return;                                                                                              \
        m_params.Name(value);                                                                                    \
        Notifier.Notify();                                                                                       \
    }

ZEM_STREAM_SETTER(SetKQuality, GetKQuality, m_kqualityNotify)
ZEM_STREAM_SETTER(SetDQuality, GetDQuality, m_dqualityNotify)
ZEM_STREAM_SETTER(SetServer, GetServer, m_serverNotify)
ZEM_STREAM_SETTER(SetCodec, GetCodec, m_codecNotify)
ZEM_STREAM_SETTER(SetFrameRate, GetFrameRate, m_frameRateNotify)
ZEM_STREAM_SETTER(SetSize, GetSize, m_sizeNotify)
#undef ZEM_STREAM_SETTER

void CCameraStreamState::SetRequestedSize(int width, int height)
{
    // Stored without a comparison or a notification; readers fetch it with GetRequestedSize.
    CAutoLock lock(m_lock);
    m_requestedWidth = width;
    m_requestedHeight = height;
}

void CCameraStreamState::GetRequestedSize(int& width, int& height)
{
    CAutoLock lock(m_lock);
    width = m_requestedWidth;
    height = m_requestedHeight;
}

void CCameraStreamState::GetParams(CStreamParams& out)
{
    CAutoLock lock(m_lock);
    out = m_params;
}

int CCameraStreamState::GetSize()
{
    CAutoLock lock(m_lock);
    return m_params.GetSize();
}

void CCameraStreamState::Reset()
{
    // Carries the result out of the locked block, so that the notifier can fire once the lock is
    // released.
    bool paramsReset = false;
    {
        CAutoLock lock(m_lock);
        const CStreamParams reset = ResetParams();
        if (!(m_params == reset)) {
            m_params = reset;
            paramsReset = true;
        }
        m_requestedWidth = 0;
        m_requestedHeight = 0;
        // The connection notifier fires only if there was a state to leave, and still inside the
        // lock.
        if (m_connectionState != 0) {
            m_connectionState = 0;
            m_connectionNotify.NotifyCode(0);
        }
    }
    if (paramsReset)
        m_resetNotify.Notify();
}
