#pragma once
// Four values the server sets for one camera with video message 61 (camera
// number, then words w1..w4): flag = w1 non-zero, value 3 = w2, value 1 = w3,
// value 2 = w4. No notifier: readers poll them. The camera's reset restores
// the defaults.
//
// Every operation takes the model's recursive lock.

#include "platform/sync/CriticalSection.h"

class CCameraValues {
public:
    static constexpr DWORD kDefaultValue1 = 0;
    static constexpr DWORD kDefaultValue2 = 2000;
    static constexpr DWORD kDefaultValue3 = 8000;

    CCameraValues() = default;
    CCameraValues(const CCameraValues&) = delete;
    CCameraValues& operator=(const CCameraValues&) = delete;

    // The four words of video message 61 after the camera number.
    void SetFromMessage(DWORD w1, DWORD w2, DWORD w3, DWORD w4);
    void Reset();
    DWORD GetFlag();
    DWORD GetValue1();
    DWORD GetValue2();
    DWORD GetValue3();

private:
    CCriticalSection m_lock;
    // Guarded by m_lock:
    DWORD m_flag = 0;
    DWORD m_value1 = kDefaultValue1;
    DWORD m_value2 = kDefaultValue2;
    DWORD m_value3 = kDefaultValue3;
};
