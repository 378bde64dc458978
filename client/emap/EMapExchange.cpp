#include "client/emap/EMapExchange.h"

#include "client/emap/EMapFiles.h"
#include "framework/NotifyWnd.h"
#include "framework/Uuid.h"
#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace EMAP {

DWORD CEMapExchange::NextRequestId()
{
    CAutoLock lock(m_lock);
    // 0 means "none expected": the counter skips it when it wraps.
    if (++m_dwRequestCounter == 0)
        ++m_dwRequestCounter;
    return m_dwRequestCounter;
}

void CEMapExchange::SetExpectedId(int slot, DWORD id)
{
    CAutoLock lock(m_lock);
    if (IsSlot(slot))
        m_slots[static_cast<size_t>(slot)].expectedId = id;
}

DWORD CEMapExchange::GetExpectedId(int slot)
{
    CAutoLock lock(m_lock);
    return IsSlot(slot) ? m_slots[static_cast<size_t>(slot)].expectedId : 0;
}

void CEMapExchange::StoreBlob(int slot, DWORD id, const void* bytes, int length)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot) || length < 0)
        return;
    Slot& s = m_slots[static_cast<size_t>(slot)];
    if (id == 0 || id != s.expectedId)
        return;
    const BYTE* begin = static_cast<const BYTE*>(bytes);
    s.bytes.assign(begin, begin + length);
    Post(m_blobTargets, slot);
}

void CEMapExchange::ClearBlob(int slot)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot))
        return;
    Slot& s = m_slots[static_cast<size_t>(slot)];
    if (s.expectedId == 0)
        return;
    s.expectedId = 0;
    s.bytes.clear();
    Post(m_blobTargets, slot);
}

void CEMapExchange::GetBlob(int slot, CEMapStream& stream)
{
    CAutoLock lock(m_lock);
    stream.Reset();
    if (IsSlot(slot)) {
        const std::vector<BYTE>& bytes = m_slots[static_cast<size_t>(slot)].bytes;
        stream.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    }
    stream.Seek(0);
}

void CEMapExchange::SetGuids(int slot, const std::vector<GUID>& guids)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot))
        return;
    m_slots[static_cast<size_t>(slot)].guids = guids;
    Post(m_guidTargets, slot);
}

void CEMapExchange::ClearGuids(int slot)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot))
        return;
    m_slots[static_cast<size_t>(slot)].guids.clear();
    Post(m_guidTargets, slot);
}

BOOL CEMapExchange::PeekGuid(int slot, GUID* out)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot) || m_slots[static_cast<size_t>(slot)].guids.empty())
        return FALSE;
    *out = m_slots[static_cast<size_t>(slot)].guids.front();
    return TRUE;
}

void CEMapExchange::RemoveGuid(int slot, const GUID& guid)
{
    CAutoLock lock(m_lock);
    if (!IsSlot(slot))
        return;
    std::vector<GUID>& guids = m_slots[static_cast<size_t>(slot)].guids;
    if (guids.empty() || guids.front() != guid)
        return;
    guids.erase(guids.begin());
    Post(m_guidTargets, slot);
}

int CEMapExchange::GetGuidCount(int slot)
{
    CAutoLock lock(m_lock);
    return IsSlot(slot) ? static_cast<int>(m_slots[static_cast<size_t>(slot)].guids.size()) : 0;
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
    CAutoLock lock(m_lock);
    target = {window, message};
}

void CEMapExchange::Post(const std::array<Target, 2>& targets, int slot)
{
    for (const Target& t : targets)
        if (t.window && t.message)
            PostToWindow(t.window, t.message, static_cast<WPARAM>(slot), 0);
}

std::array<BYTE, kRequestLength> BuildEMapRequest(DWORD type, DWORD id, const GUID* image)
{
    std::array<BYTE, kRequestLength> request{};
    if (image) {
        const std::string text = UuidToText(*image);
        std::memcpy(request.data(), text.data(), std::min<size_t>(text.size(), 63));
    }
    PutLe(request.data() + 64, type, 4);
    PutLe(request.data() + 68, id, 4);
    return request;
}

int CEMapImplSocketC::OnMessage(DWORD type, const void* data, int length)
{
    if (type != kMsgEMapReply || length < kReplyHeaderLength || !data)
        return kNotMine;
    const BYTE* body = static_cast<const BYTE*>(data);
    const UINT64 payloadLength = GetLe(body + 72, 4);
    if (static_cast<UINT64>(length) != kReplyHeaderLength + payloadLength)
        return kNotMine;
    const DWORD id = static_cast<DWORD>(GetLe(body + 64, 4));
    const DWORD replyType = static_cast<DWORD>(GetLe(body + 68, 4));
    const DWORD status = static_cast<DWORD>(GetLe(body + 76, 4));
    const BYTE* payload = body + kReplyHeaderLength;
    const int payloadSize = static_cast<int>(payloadLength);

    if (replyType == kRequestEMap) {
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
    GUID head;
    if (!m_pExchange->PeekGuid(m_nConnection, &head) || head != guid)
        return 0; // not asked for, or answered already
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
