/*
 * Matches server replies with what was asked for and keeps the results per slot and requester
 * until they are fetched. An id must be set with SetExpectedId before its reply arrives, or
 * StoreBlob drops the bytes. The picture lists work as queues: PeekGuid gives the head, OnMessage
 * accepts a picture only for a head, and RemoveGuid brings up the next one and posts. A posted
 * message carries just the slot number, so its receiver has to fetch the state through the
 * getters.
 */
#include "client/emap/EMapExchange.h"

#include "client/emap/EMapFiles.h"
#include "framework/NotifyWnd.h"
#include "framework/Uuid.h"
#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace EMAP {

// The counter is shared by both requesters and all slots. From 0xFFFFFFFF it steps to 0 and at
// once to 1.
DWORD CEMapExchange::NextRequestId()
{
    CAutoLock lock(m_lock);
    // 0 means "none expected": the counter skips it when it wraps.
    if (++m_dwRequestCounter == 0)
        ++m_dwRequestCounter;
    return m_dwRequestCounter;
}

CEMapExchange::Lane* CEMapExchange::At(int slot, Requester who)
{
    return IsSlot(slot) ? &m_slots[static_cast<size_t>(slot)][static_cast<size_t>(who)] : nullptr;
}

void CEMapExchange::SetExpectedId(int slot, DWORD id, Requester who)
{
    CAutoLock lock(m_lock);
    if (Lane* lane = At(slot, who))
        lane->expectedId = id;
}

DWORD CEMapExchange::GetExpectedId(int slot, Requester who)
{
    CAutoLock lock(m_lock);
    const Lane* lane = At(slot, who);
    return lane ? lane->expectedId : 0;
}

void CEMapExchange::StoreBlob(int slot, DWORD id, const void* bytes, int length)
{
    CAutoLock lock(m_lock);
    // An id of 0 has to be refused here: an idle lane's expectedId is also 0, so such a reply
    // would match it and be stored unasked.
    if (!IsSlot(slot) || length < 0 || id == 0)
        return;
    for (Requester who : {Requester::Map, Requester::Import}) {
        Lane& lane = *At(slot, who);
        if (id != lane.expectedId)
            continue;
        const BYTE* begin = static_cast<const BYTE*>(bytes);
        lane.bytes.assign(begin, begin + length);
        Post(m_blobTargets[static_cast<size_t>(who)], slot);
    }
}

void CEMapExchange::ClearBlob(int slot, Requester who)
{
    CAutoLock lock(m_lock);
    Lane* lane = At(slot, who);
    // With nothing expected there is no post either, so repeated calls do not send the window
    // further messages. Once the id is forgotten, a late reply to it no longer matches in
    // StoreBlob.
    if (!lane || lane->expectedId == 0)
        return;
    lane->expectedId = 0;
    lane->bytes.clear();
    Post(m_blobTargets[static_cast<size_t>(who)], slot);
}

void CEMapExchange::GetBlob(int slot, CEMapStream& stream, Requester who)
{
    CAutoLock lock(m_lock);
    // The bytes are copied out under the lock, so the caller can parse them without holding up a
    // socket thread. A slot out of range gives an empty stream.
    stream.Reset();
    if (const Lane* lane = At(slot, who))
        stream.WriteBytes(lane->bytes.data(), static_cast<int>(lane->bytes.size()));
    stream.Seek(0);
}

void CEMapExchange::SetGuids(int slot, const std::vector<GUID>& guids, Requester who)
{
    CAutoLock lock(m_lock);
    Lane* lane = At(slot, who);
    if (!lane)
        return;
    // Replaces the whole list, including a head still being waited for; a reply for the old head
    // is then ignored unless it also heads a current list. The target is posted even for an empty
    // list.
    lane->guids = guids;
    Post(m_guidTargets[static_cast<size_t>(who)], slot);
}

void CEMapExchange::ClearGuids(int slot, Requester who)
{
    CAutoLock lock(m_lock);
    Lane* lane = At(slot, who);
    if (!lane)
        return;
    lane->guids.clear();
    Post(m_guidTargets[static_cast<size_t>(who)], slot);
}

// Leaves the list as it is, and leaves *out untouched when it returns FALSE.
BOOL CEMapExchange::PeekGuid(int slot, GUID* out, Requester who)
{
    CAutoLock lock(m_lock);
    const Lane* lane = At(slot, who);
    if (!lane || lane->guids.empty())
        return FALSE;
    *out = lane->guids.front();
    return TRUE;
}

BOOL CEMapExchange::IsAwaited(int slot, const GUID& guid)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot))
        return FALSE;
    // Only the heads count: with {A, B} in a list, a reply for B is not accepted until A has been
    // removed.
    for (const Lane& lane : m_slots[static_cast<size_t>(slot)])
        if (!lane.guids.empty() && lane.guids.front() == guid)
            return TRUE;
    return FALSE;
}

void CEMapExchange::RemoveGuid(int slot, const GUID& guid)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot))
        return;
    for (Requester who : {Requester::Map, Requester::Import}) {
        std::vector<GUID>& guids = At(slot, who)->guids;
        // The head is compared again because the lock was free since IsAwaited, and the list may
        // have been replaced meanwhile. One entry goes per call: {A, A, B} becomes {A, B}, and A
        // is still awaited.
        if (guids.empty() || guids.front() != guid)
            continue;
        guids.erase(guids.begin());
        Post(m_guidTargets[static_cast<size_t>(who)], slot);
    }
}

int CEMapExchange::GetGuidCount(int slot, Requester who)
{
    CAutoLock lock(m_lock);
    const Lane* lane = At(slot, who);
    return lane ? static_cast<int>(lane->guids.size()) : 0;
}

void CEMapExchange::SetFolder(int folder)
{
    CAutoLock lock(m_lock);
    m_nFolder = folder;
}

int CEMapExchange::GetFolder()
{
    CAutoLock lock(m_lock);
    return m_nFolder;
}

void CEMapExchange::SetTarget(Target& target, HWND window, UINT message)
{
    // A null window or a zero message switches the target off, since Post skips it.
    CAutoLock lock(m_lock);
    target = {window, message};
}

void CEMapExchange::Post(const Target& target, int slot)
{
    if (target.window && target.message)
        PostToWindow(target.window, target.message, static_cast<WPARAM>(slot), 0);
}

std::array<BYTE, kRequestLength> BuildEMapRequest(DWORD type, DWORD id, const GUID* image)
{
    std::array<BYTE, kRequestLength> request{};
    if (image) {
        const std::string text = UuidToText(*image);
        // At most 63 characters are copied into the zeroed array, so the 64-byte text field keeps
        // a terminating zero. Without an image the field stays all zero, and type and id follow at
        // offsets 64 and 68.
        std::memcpy(request.data(), text.data(), std::min<size_t>(text.size(), 63));
    }
    PutLe(request.data() + 64, type, 4);
    PutLe(request.data() + 68, id, 4);
    return request;
}

int CEMapImplSocketC::OnMessage(DWORD type, const void* data, int length)
{
    // The length check comes before any field is read, as the header fields reach up to offset 79
    // of the 88 bytes.
    if (type != kMsgEMapReply || length < kReplyHeaderLength || !data)
        return kNotMine;
    const BYTE* body = static_cast<const BYTE*>(data);
    const UINT64 payloadLength = GetLe(body + 72, 4);
    // The stated payload must fill the message exactly: a message of 100 bytes needs a payload
    // length of 12. This also guarantees that the cast to int below loses nothing.
    if (static_cast<UINT64>(length) != kReplyHeaderLength + payloadLength)
        return kNotMine;
    const DWORD id = static_cast<DWORD>(GetLe(body + 64, 4));
    const DWORD replyType = static_cast<DWORD>(GetLe(body + 68, 4));
    const DWORD status = static_cast<DWORD>(GetLe(body + 76, 4));
    const BYTE* payload = body + kReplyHeaderLength;
    const int payloadSize = static_cast<int>(payloadLength);

    if (replyType == kRequestEMap) {
        // A reply without data is consumed but changes nothing: the expected id and any earlier
        // bytes stay, and no target is posted.
        if (status != 0 && payloadSize >= 1)
            m_pExchange->StoreBlob(m_nConnection, id, payload, payloadSize);
        return 0;
    }
    if (replyType != kRequestImage)
        return kNotMine;

    // The text must end within its 64 bytes; anything else names no picture.
    GUID guid = GUID_NULL;
    const BYTE* end = static_cast<const BYTE*>(std::memchr(body, 0, 64));
    if (end)
        UuidFromText(&guid, std::string(reinterpret_cast<const char*>(body), static_cast<size_t>(end - body)).c_str());
    if (guid == GUID_NULL)
        return 0;
    if (!m_pExchange->IsAwaited(m_nConnection, guid))
        return 0; // not asked for, or answered already
    // The file is written before RemoveGuid posts the list's target, so a window that hears of the
    // change does not look for the picture too early. The folder is fetched for each picture, so a
    // new setting applies from the next one.
    if (status != 0 && payloadSize >= 1) {
        CEMapFiles files;
        files.SetFolder(m_pExchange->GetFolder());
        files.WriteImage(guid, payload, static_cast<size_t>(payloadSize));
    }
    // Whatever the status: the fetch moves on to the next picture.
    m_pExchange->RemoveGuid(m_nConnection, guid);
    return 0;
}

} // namespace EMAP
