/*
 * Reads and writes an analytics event as a fixed sequence of stream items, and copies one event
 * into another. Load and Save handle the shared base fields first and then the event's own, so the
 * order of the calls is the format and the two must change together. LoadAnalyticsEvent is the way
 * in from raw bytes: it puts them in a buffer, lets a new event load itself from that and returns
 * its interface.
 */
#include "client/net/AnalyticsEvent.h"

#include "framework/Buffer.h"

namespace {

// Only the pointer is passed on, not the length, so a text ends at its first null character.
void Copy(CImplStringW<64>& to, const std::u16string& from) { to.Assign(from.c_str()); }
void Copy(CImplStringW<0>& to, const std::u16string& from) { to.Assign(from.c_str()); }

} // namespace

// Reads the first 8 items. The && chain stops at the first failed read, and the fields read before
// it keep their new values.
BOOL CGenericEventBase::LoadBase(IStreamR* s)
{
    return s && s->ReadInt32(&m_valueA) && s->ReadInt64(&m_int64A) && s->ReadInt64(&m_int64B) &&
           s->ReadInt64(&m_int64C) && s->ReadGuid(&m_eventId) && s->ReadInt32(&m_valueB) &&
           s->ReadInt32(&m_cameraIndex) && s->ReadString(&m_text);
}

BOOL CGenericEventBase::SaveBase(IStreamW* s)
{
    return s && s->WriteInt32(m_valueA) && s->WriteInt64(m_int64A) && s->WriteInt64(m_int64B) &&
           s->WriteInt64(m_int64C) && s->WriteGuid(&m_eventId) && s->WriteInt32(m_valueB) &&
           s->WriteInt32(m_cameraIndex) && s->WriteString(&m_text);
}

CAnalyticsEvent::CAnalyticsEvent() = default;
CAnalyticsEvent::~CAnalyticsEvent() = default;

HRESULT CAnalyticsEvent::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    // IAnalyticsEvent derives from IGenericEvent, so one pointer answers for both ids.
    return AnswerQuery(iid, out,
                       {{IID_IAnalyticsEvent, static_cast<IAnalyticsEvent*>(this)},
                        {IID_IGenericEvent, static_cast<IAnalyticsEvent*>(this)},
                        {IID_ISerializable, static_cast<ISerializable*>(this)}});
}

GUID* CAnalyticsEvent::GetEventId(GUID* out)
{
    if (out)
        *out = m_eventId;
    return out;
}

LONG* CAnalyticsEvent::GetValues4(LONG out[4])
{
    // The caller provides room for four values; out is written without a null test.
    for (int i = 0; i < 4; ++i)
        out[i] = m_values4[i];
    return out;
}

LONG* CAnalyticsEvent::GetValues2(LONG out[2])
{
    out[0] = m_values2[0];
    out[1] = m_values2[1];
    return out;
}

void CAnalyticsEvent::CopyBase(IGenericEvent* source)
{
    // The source is read through its interface alone, so it can be another implementation than
    // CAnalyticsEvent.
    if (!source)
        return;
    m_valueA = source->GetValueA();
    m_int64A = source->GetInt64A();
    m_int64B = source->GetInt64B();
    m_int64C = source->GetInt64C();
    source->GetEventId(&m_eventId);
    m_valueB = source->GetValueB();
    m_cameraIndex = source->GetCameraIndex();
    Copy(m_text, source->GetText());
}

void CAnalyticsEvent::CopyFrom(IAnalyticsEvent* source)
{
    if (!source)
        return;
    CopyBase(source);
    Copy(m_textA, source->GetTextA());
    Copy(m_textB, source->GetTextB());
    source->GetValues4(m_values4);
    m_valueC = source->GetValueC();
    source->GetValues2(m_values2);
    Copy(m_textC, source->GetTextC());
    Copy(m_textD, source->GetTextD());
    Copy(m_textE, source->GetTextE());
    Copy(m_textF, source->GetTextF());
}

BOOL CAnalyticsEvent::Load(IStreamR* s)
{
    // The arrays go as single items: 2 texts, 4 + 1 + 2 integers and 4 texts make 13, which with
    // the 8 of LoadBase gives 21.
    return LoadBase(s) && s->ReadString(&m_textA) && s->ReadString(&m_textB) && s->ReadInt32(&m_values4[0]) &&
           s->ReadInt32(&m_values4[1]) && s->ReadInt32(&m_values4[2]) && s->ReadInt32(&m_values4[3]) &&
           s->ReadInt32(&m_valueC) && s->ReadInt32(&m_values2[0]) && s->ReadInt32(&m_values2[1]) &&
           s->ReadString(&m_textC) && s->ReadString(&m_textD) && s->ReadString(&m_textE) &&
           s->ReadString(&m_textF);
}

BOOL CAnalyticsEvent::Save(IStreamW* s)
{
    return SaveBase(s) && s->WriteString(&m_textA) && s->WriteString(&m_textB) && s->WriteInt32(m_values4[0]) &&
           s->WriteInt32(m_values4[1]) && s->WriteInt32(m_values4[2]) && s->WriteInt32(m_values4[3]) &&
           s->WriteInt32(m_valueC) && s->WriteInt32(m_values2[0]) && s->WriteInt32(m_values2[1]) &&
           s->WriteString(&m_textC) && s->WriteString(&m_textD) && s->WriteString(&m_textE) &&
           s->WriteString(&m_textF);
}

TComPtr<IAnalyticsEvent> LoadAnalyticsEvent(const BYTE* bytes, LONG n)
{
    // A null pointer is accepted only with n = 0; the buffer then stays empty and Load decides the
    // result.
    if (n < 0 || (n > 0 && !bytes))
        return {};
    auto event = ComNew<CAnalyticsEvent>();
    auto buffer = ComNew<CBuffer>();
    if (!event || !buffer)
        return {};
    if (n > 0 && !buffer->WriteRaw(bytes, n))
        return {};
    // Load has to start at the first byte written.
    buffer->Rewind();
    // A half-filled event is dropped here, so callers never see one.
    if (!event->Load(buffer.Get()))
        return {};
    return ComQuery<IAnalyticsEvent>(event.Get(), IID_IAnalyticsEvent);
}
