/*
 * Stores four server-set values for a camera under one lock, replacing them together from a
 * message or with the defaults.
 */
#include "client/core/CameraValues.h"

void CCameraValues::SetFromMessage(DWORD w1, DWORD w2, DWORD w3, DWORD w4)
{
    CAutoLock lock(m_lock);
    // Any non-zero word becomes 1. Each getter locks separately, so two successive reads can
    // straddle a message.
    m_flag = w1 != 0 ? 1 : 0;
    m_value3 = w2;
    m_value1 = w3;
    m_value2 = w4;
}

void CCameraValues::Reset()
{
    CAutoLock lock(m_lock);
    m_flag = 0;
    m_value1 = kDefaultValue1;
    m_value2 = kDefaultValue2;
    m_value3 = kDefaultValue3;
}

DWORD CCameraValues::GetFlag()
{
    CAutoLock lock(m_lock);
    return m_flag;
}

DWORD CCameraValues::GetValue1()
{
    CAutoLock lock(m_lock);
    return m_value1;
}

DWORD CCameraValues::GetValue2()
{
    CAutoLock lock(m_lock);
    return m_value2;
}

DWORD CCameraValues::GetValue3()
{
    CAutoLock lock(m_lock);
    return m_value3;
}
