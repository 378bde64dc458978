#pragma once
// Analytics events: the results of a server's video analytics, carried in
// control message 78 as 21 items of the tagged stream. CAnalyticsEvent loads
// and saves them and hands them to the camera's subscribers through
// IAnalyticsEvent. An event is filled once by Load and not changed after, so
// subscribers on several threads share it by reference without a lock.

#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"
#include "framework/Serializable.h"
#include "framework/StringW.h"

#include <string>

inline constexpr GUID CLSID_AnalyticsEvent = IID_IAnalyticsEvent;

struct IGenericEvent : IUnknown {
    virtual void CopyBase(IGenericEvent* source) = 0;
    virtual LONGLONG GetInt64A() = 0;
    virtual LONG GetValueA() = 0;
    virtual LONGLONG GetInt64B() = 0;
    virtual LONGLONG GetInt64C() = 0;
    virtual GUID* GetEventId(GUID* out) = 0;
    virtual LONG GetValueB() = 0;
    virtual LONG GetCameraIndex() = 0;
    virtual std::u16string GetText() = 0;
};

struct IAnalyticsEvent : IGenericEvent {
    virtual void CopyFrom(IAnalyticsEvent* source) = 0;
    virtual std::u16string GetTextA() = 0;
    virtual std::u16string GetTextB() = 0;
    virtual LONG* GetValues4(LONG out[4]) = 0;
    virtual LONG GetValueC() = 0;
    virtual LONG* GetValues2(LONG out[2]) = 0;
    virtual std::u16string GetTextC() = 0;
    virtual std::u16string GetTextD() = 0;
    virtual std::u16string GetTextE() = 0;
    virtual std::u16string GetTextF() = 0;
};

// The fields every event object shares, with their part of the stream.
class CGenericEventBase {
public:
    virtual ~CGenericEventBase() = default;
    virtual BOOL LoadBase(IStreamR* stream);
    virtual BOOL SaveBase(IStreamW* stream);

protected:
    LONG m_valueA = 0;
    LONGLONG m_int64A = 0;
    LONGLONG m_int64B = 0;
    LONGLONG m_int64C = 0;
    GUID m_eventId{};
    LONG m_valueB = 0;
    LONG m_cameraIndex = 0;
    CImplStringW<64> m_text;
};

class CAnalyticsEvent : public TComImpl<IAnalyticsEvent, ISerializable>, public CGenericEventBase {
public:
    CAnalyticsEvent();

    // IGenericEvent
    void CopyBase(IGenericEvent* source) override;
    LONGLONG GetInt64A() override { return m_int64A; }
    LONG GetValueA() override { return m_valueA; }
    LONGLONG GetInt64B() override { return m_int64B; }
    LONGLONG GetInt64C() override { return m_int64C; }
    GUID* GetEventId(GUID* out) override;
    LONG GetValueB() override { return m_valueB; }
    LONG GetCameraIndex() override { return m_cameraIndex; }
    std::u16string GetText() override { return m_text.GetString(); }
    // IAnalyticsEvent
    void CopyFrom(IAnalyticsEvent* source) override;
    std::u16string GetTextA() override { return m_textA.GetString(); }
    std::u16string GetTextB() override { return m_textB.GetString(); }
    LONG* GetValues4(LONG out[4]) override;
    LONG GetValueC() override { return m_valueC; }
    LONG* GetValues2(LONG out[2]) override;
    std::u16string GetTextC() override { return m_textC.GetString(); }
    std::u16string GetTextD() override { return m_textD.GetString(); }
    std::u16string GetTextE() override { return m_textE.GetString(); }
    std::u16string GetTextF() override { return m_textF.GetString(); }
    // ISerializable
    const GUID* GetGuid() override { return &CLSID_AnalyticsEvent; }
    LONG Reserved(LONG value) override { return value; }
    BOOL Load(IStreamR* stream) override;
    BOOL Save(IStreamW* stream) override;

    ~CAnalyticsEvent() override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    CImplStringW<64> m_textA;
    CImplStringW<64> m_textB;
    LONG m_values4[4] = {};
    LONG m_valueC = 0;
    LONG m_values2[2] = {};
    CImplStringW<64> m_textC;
    CImplStringW<0> m_textD;
    CImplStringW<0> m_textE;
    CImplStringW<0> m_textF;
};

// The event in the n bytes of a message 78 body, or null when they are not
// 21 well-formed items.
TComPtr<IAnalyticsEvent> LoadAnalyticsEvent(const BYTE* bytes, LONG n);
