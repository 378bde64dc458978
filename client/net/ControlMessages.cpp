/*
 * Decodes the server's control messages and turns them into calls on the models. The dispatcher
 * picks a case by type and tests the length before fields are read; the helpers then take
 * little-endian values from fixed offsets. An index that fails its range test changes nothing, yet
 * the message still counts as taken.
 */
#include "client/net/ControlMessages.h"

#include "client/net/AnalyticsEvent.h"
#include "client/net/MessageHeader.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

namespace {

// The comparison is unsigned, so a wire value such as 0xFFFFFFFF fails it instead of turning into
// a negative index.
bool IsItem(DWORD index) { return index < static_cast<DWORD>(kItemsPerConnection); }
bool Bit(DWORD mask, int i) { return ((mask >> i) & 1u) != 0; }
DWORD U32(const BYTE* p) { return static_cast<DWORD>(ReadLe32(p)); }

ULONGLONG U64(const BYTE* p) { return GetLe(p, 8); }

// The on and off codes do not all run in the same order: 18 sets 1 and 19 sets 0, but 20 sets 0
// and 21 sets 1. An unknown code is ignored.
void OnEvent(IControlModels& models, DWORD event, DWORD index)
{
    if (!IsItem(index))
        return;
    const int i = static_cast<int>(index);
    switch (event) {
    case 10: models.SetOutputState(i, TRUE); break;
    case 11: models.SetOutputState(i, FALSE); break;
    case 12: models.SetInputState(i, TRUE); break;
    case 13: models.SetInputState(i, FALSE); break;
    case 18: models.SetDomeValue(i, 1); break;
    case 19: models.SetDomeValue(i, 0); break;
    case 20: models.SetCameraSwitch(i, 0); break;
    case 21: models.SetCameraSwitch(i, 1); break;
    case 22: models.SetInputAlarm(i, TRUE); break;
    case 23: models.SetInputAlarm(i, FALSE); break;
    default: break;
    }
}

void OnStateMasks(IControlModels& models, const BYTE* body)
{
    // The order of the masks on the wire differs from the argument order below: signal is the
    // third mask but the first flag passed. Bit i belongs to item i, so a signal mask of 5 marks
    // cameras 0 and 2.
    const DWORD motion = U32(body), flagB = U32(body + 4), signal = U32(body + 8), flagC = U32(body + 12),
                indicator = U32(body + 16);
    for (int i = 0; i < kItemsPerConnection; ++i)
        models.SetCameraFlags(i, Bit(signal, i), Bit(motion, i), Bit(indicator, i));
    for (int i = 0; i < kItemsPerConnection; ++i)
        models.SetAudioFlags(i, Bit(flagB, i), Bit(flagC, i));
    // The stamp comes last, once all cameras and audio channels have their new flags.
    models.StampStateTime();
}

void OnDomeSupported(IControlModels& models, const BYTE* body)
{
    const DWORD camera = U32(body);
    if (!IsItem(camera))
        return;
    // The support bits start at byte 8, lowest bit first: command 13 is bit 5 of body[9]. The last
    // command, 141, is in body[25], well inside the 88 bytes the dispatcher requires.
    for (int i = 0; i < kDomeCommandCount; ++i)
        models.SetDomeCommandSupported(static_cast<int>(camera), i, (body[8 + i / 8] >> (i % 8)) & 1);
}

void OnDomeNames(IControlModels& models, const BYTE* body, LONG length)
{
    constexpr LONG kRecord = 80;
    // An incomplete record at the end is ignored: a length of 170 gives records at 0 and 80 and
    // leaves 10 bytes unread. A record with a bad camera or code is skipped without stopping the
    // rest.
    for (LONG at = 0; at + kRecord <= length; at += kRecord) {
        const BYTE* r = body + at;
        const DWORD camera = U32(r), code = U32(r + 4), kind = U32(r + 8);
        if (!IsItem(camera) || code >= static_cast<DWORD>(kDomeCommandCount))
            continue;
        models.SetDomeCommandInfo(static_cast<int>(camera), static_cast<int>(code), kind, ReadWideField(r + 16, 32));
    }
}

void OnText(IControlModels& models, const BYTE* body)
{
    const DWORD index = U32(body), kind = U32(body + 4);
    // The index comes from the wire and the list grows to take it: only the
    // first 32 places are taken, so a bad index can never blow the list up.
    if (kind != 1 || !IsItem(index))
        return;
    models.SetText(static_cast<int>(index), WideToAnsi(ReadWideField(body + 16, 127)));
}

} // namespace

BOOL DispatchControlMessage(IControlModels& models, LONG type, const BYTE* body, LONG length)
{
    // A null body is accepted only with length 0; the cases below rely on this when they read.
    if (length < 0 || (length > 0 && !body))
        return FALSE;
    switch (type) {
    case 10:
        if (length != 8)
            return FALSE;
        OnEvent(models, U32(body), U32(body + 4));
        return TRUE;
    case 23:
    case 25:
        if (length != 1)
            return FALSE;
        if (type == 25)
            models.AcknowledgeDomeCommand(body[0]);
        return TRUE;
    // Types with nothing but a length test are recognised and dropped; TRUE keeps the caller from
    // offering them elsewhere.
    case 27: return length == 20;
    case 29:
    case 49: return length == 24;
    case 31:
    case 35: return length == 4;
    case 33: {
        if (length != 85)
            return FALSE;
        if (!IsItem(body[0]))
            return TRUE;
        // Ten 8-byte values follow from offset 5; the last starts at 77 and ends at 85, the exact
        // body length.
        ULONGLONG times[10];
        for (int i = 0; i < 10; ++i)
            times[i] = U64(body + 5 + 8 * i);
        models.SetInputTimes(body[0], times);
        return TRUE;
    }
    case 37: {
        // The body states its own data size, which must match what follows the 12-byte head:
        // length 112 needs 100. Comparing in 64 bits keeps a huge unsigned size from wrapping into
        // a match.
        if (length < 12 || static_cast<LONGLONG>(U32(body)) != length - 12LL)
            return FALSE;
        models.OnAudioData(U32(body + 4), body + 12, U32(body));
        return TRUE;
    }
    case 40: {
        if (length != 12)
            return FALSE;
        const DWORD mask = U32(body);
        for (int i = 0; i < kItemsPerConnection; ++i)
            models.SetAudioChannelActive(i, Bit(mask, i));
        return TRUE;
    }
    case 42: return length == 12;
    case 43:
        if (length != 28)
            return FALSE;
        OnStateMasks(models, body);
        return TRUE;
    case 61:
        if (length != 88)
            return FALSE;
        OnDomeSupported(models, body);
        return TRUE;
    case 62:
        OnDomeNames(models, body, length);
        return TRUE;
    case 70: return length == 16;
    case 78: {
        if (length < 16 || static_cast<LONGLONG>(U32(body)) != length - 16LL)
            return FALSE;
        if (U32(body + 4) != 1)
            return TRUE;
        // A body that is not a whole event is dropped; the connection stays.
        const auto event = LoadAnalyticsEvent(body + 16, length - 16);
        // A failed load gives -1, which the range test below rejects, so event is not dereferenced
        // when empty.
        const LONG camera = event ? event->GetCameraIndex() : -1;
        if (camera >= 0 && camera < kItemsPerConnection)
            models.OnAnalyticsEvent(static_cast<int>(camera), event.Get());
        return TRUE;
    }
    case 81:
        if (length != 272)
            return FALSE;
        OnText(models, body);
        return TRUE;
    default: return FALSE;
    }
}
