#pragma once
// E-maps and their pictures received from the servers, per connection slot,
// and the e-map channel of each server's control connection.
//
// Requests go out as control message 1100 (72 bytes): text[64] (type 2: the
// picture's GUID text, zero-filled), u32 type (1 e-map, 2 picture), u32
// request id. Replies come back as 1101: text[64], u32 id, u32 type, u32
// payload length L, u32 status (non-zero: the payload holds the data), 8
// bytes unused, L bytes of payload (type 1: an e-map file; type 2: the
// picture's file).
//
// CEMapExchange is locked: the channels store into it on their socket
// threads, the state centre and the import dialog read it on the GUI thread.
// Its targets are posted (slot, 0), never sent, so a socket thread never
// waits for a window.
//
// What the channel accepts is only what was asked for: an e-map reply must
// carry the slot's current, non-zero request id; a picture reply must name
// the picture at the head of the slot's list. Pictures are written outside
// the lock, under the file name made from the parsed GUID.
//
// Two parts ask a server for its e-map and pictures: the automatic map (the
// state centre, targets 1) and the import window (targets 2). Each keeps,
// per slot, its own expected id, e-map bytes and picture list and hears only
// of its own: a reply to one never ends or feeds the other's wait. A picture
// both lists wait for is written once and leaves both.

#include "client/emap/EMapStream.h"
#include "client/net/ExtChannel.h"
#include "platform/base/Guid.h"
#include "platform/msg/Message.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <vector>

class CSocketControl;

namespace EMAP {

inline constexpr DWORD kMsgEMapRequest = 1100;
inline constexpr DWORD kMsgEMapReply = 1101;
inline constexpr int kRequestLength = 72;
inline constexpr int kReplyHeaderLength = 88;
inline constexpr DWORD kRequestEMap = 1;
inline constexpr DWORD kRequestImage = 2;

// Who asked, and so whose bytes, list and targets an operation concerns.
enum class EMapRequester { Map = 0, Import = 1 };

class CEMapExchange {
public:
    using Requester = EMapRequester;

    CEMapExchange() = default;
    CEMapExchange(const CEMapExchange&) = delete;
    CEMapExchange& operator=(const CEMapExchange&) = delete;

    // 1, 2, 3, ... (shared: an id names one request of either requester)
    DWORD NextRequestId();
    void SetExpectedId(int slot, DWORD id, Requester who = Requester::Map);
    DWORD GetExpectedId(int slot, Requester who = Requester::Map);
    // Kept by the requester whose expected (non-zero) id it is, and only
    // its blob target is posted. The id stays expected: a repeated reply
    // replaces the bytes.
    void StoreBlob(int slot, DWORD id, const void* bytes, int length);
    // Only when the requester expects an id: forgets it and the bytes.
    void ClearBlob(int slot, Requester who = Requester::Map);
    // The requester's bytes of the slot into the stream, rewound.
    void GetBlob(int slot, CEMapStream& stream, Requester who = Requester::Map);

    void SetGuids(int slot, const std::vector<GUID>& guids, Requester who = Requester::Map);
    void ClearGuids(int slot, Requester who = Requester::Map);
    BOOL PeekGuid(int slot, GUID* out, Requester who = Requester::Map);
    // guid heads the slot's list of either requester: its picture is awaited.
    BOOL IsAwaited(int slot, const GUID& guid);
    // Removes guid from each list it heads and posts those lists' targets.
    void RemoveGuid(int slot, const GUID& guid);
    int GetGuidCount(int slot, Requester who = Requester::Map);

    void SetFolder(int folder);
    int GetFolder();

    void SetBlobTarget1(HWND window, UINT message) { SetTarget(m_blobTargets[0], window, message); }
    void SetBlobTarget2(HWND window, UINT message) { SetTarget(m_blobTargets[1], window, message); }
    void SetGuidTarget1(HWND window, UINT message) { SetTarget(m_guidTargets[0], window, message); }
    void SetGuidTarget2(HWND window, UINT message) { SetTarget(m_guidTargets[1], window, message); }

private:
    struct Target {
        HWND window = nullptr;
        UINT message = 0;
    };
    // One requester's share of a slot.
    struct Lane {
        std::vector<BYTE> bytes;
        std::vector<GUID> guids;
        DWORD expectedId = 0;
    };
    using Slot = std::array<Lane, 2>;
    static bool IsSlot(int slot) { return slot >= 0 && slot < 64; }
    // Lock held; null for a slot out of range.
    Lane* At(int slot, Requester who);
    void SetTarget(Target& target, HWND window, UINT message);
    // Lock held.
    static void Post(const Target& target, int slot);

    CCriticalSection m_lock;
    // Guarded by m_lock; targets and lanes indexed by requester:
    DWORD m_dwRequestCounter = 0;
    int m_nFolder = 0;
    std::array<Target, 2> m_blobTargets;
    std::array<Target, 2> m_guidTargets;
    std::array<Slot, 64> m_slots;
};

// The 72-byte request; text is the GUID's text form for a picture.
std::array<BYTE, kRequestLength> BuildEMapRequest(DWORD type, DWORD id, const GUID* image);

// The e-map channel of one server slot; lives on that control socket's thread.
class CEMapImplSocketC : public CExtIfSocket2 {
public:
    CEMapImplSocketC(int connection, CSocketControl* owner, CEMapExchange* exchange)
        : m_nConnection(connection), m_pOwner(owner), m_pExchange(exchange)
    {
    }

    void SetChallengeValue(DWORD) override {}
    int OnMessage(DWORD type, const void* data, int length) override;

private:
    int m_nConnection;
    [[maybe_unused]] CSocketControl* m_pOwner;
    CEMapExchange* m_pExchange;
};

} // namespace EMAP
