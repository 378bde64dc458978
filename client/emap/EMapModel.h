#pragma once
// The live model of the e-map: per connection slot, the names, state bits and
// status texts of every camera, sound channel, input and output, and the one
// map object bound to each of those places, which hears of every change.
//
// A slot passes its values on only while it is in sync: while the address-book
// entry connected in the slot is the one the map was made for. Otherwise the
// getters read empty and 0, so the map shows short names and no states.
//
// No lock: the model, its records and the pop-up list belong to the GUI
// thread (the state centre fills them from posted notifications).

#include "client/core/CameraNumber.h"
#include "platform/base/Guid.h"
#include "platform/base/Types.h"
#include "platform/msg/Message.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace EMAP {

class CEMapItemObject;

// Categories of map objects.
inline constexpr int kCategoryCamera = 0;
inline constexpr int kCategorySound = 1;
inline constexpr int kCategoryInput = 2;
inline constexpr int kCategoryOutput = 3;
inline constexpr int kCategoryCount = 4;
// Items of a category per connection slot, and the slots: the client's camera,
// input and output numbering.
inline constexpr int kItemsPerCategory = ::kCamerasPerConnection;
inline constexpr int kConnectionSlots = ::kConnectionSlots;

// State bits of objects.
inline constexpr DWORD kStateActive = 0x01;  // camera motion, sound active, input active
inline constexpr DWORD kStateRelayOn = 0x02; // output
inline constexpr DWORD kStateAlarm = 0x04;   // camera without signal, input latched
inline constexpr DWORD kStatePresent = 0x08; // available, present, in use

// What changed, for OnModelChange.
inline constexpr int kChangeState = 0;
inline constexpr int kChangeName = 1;
inline constexpr int kChangeText = 2;

class CEMapModelConn {
public:
    CEMapModelConn() = default;
    CEMapModelConn(const CEMapModelConn&) = delete;
    CEMapModelConn& operator=(const CEMapModelConn&) = delete;

    void SetSlot(int slot) { m_nSlot = slot; }
    int GetSlot() const { return m_nSlot; }

    // The entry connected in the slot (nil: none); the registered objects are
    // told of names, texts and states (their view may have changed).
    void SetServerGuid(const GUID& guid);
    // The entry the map's server slot was made for.
    void SetDocGuid(const GUID& guid);
    void SetServerName(const std::string& name) { m_serverName = name; }
    void SetDocName(const std::string& name) { m_docName = name; }

    const GUID& GetServerGuid() const { return m_serverGuid; }
    const GUID& GetDocGuid() const { return m_docGuid; }
    const std::string& GetServerName() const { return m_serverName; }
    const std::string& GetDocName() const { return m_docName; }
    BOOL IsConnected() const { return m_bConnected; }
    BOOL IsInSync() const { return m_bInSync; }
    BOOL HasDocGuid() const;

    // Out-of-range places are ignored (setters) or read empty (getters).
    void SetName(int category, int index, const std::string& text);
    void SetStatusText(int category, int index, const std::string& text);
    // on: the bits are set, else cleared; the object hears only of a change.
    void SetStateBits(int category, int index, DWORD bits, BOOL on);

    std::string GetName(int category, int index) const;
    std::string GetStatusText(int category, int index) const;
    DWORD GetState(int category, int index) const;
    // The state as the slot's server last reported it, whatever map is
    // bound: what the server offers, not what a map may show.
    DWORD GetServerState(int category, int index) const;
    // Something was reported for an item of the slot: without that the
    // model knows nothing of what the slot's server offers.
    BOOL HasReports() const { return m_bReported; }
    CEMapItemObject* GetObject(int category, int index) const;

    // 1 when the place was free (or already this object's), 0 when another
    // object holds it or the place does not exist.
    BOOL RegisterObject(int category, int index, CEMapItemObject* object);
    void ClearObjects();
    void NotifyObjects(int what);

private:
    struct Entry {
        CEMapItemObject* object = nullptr;
        std::string name;
        std::string text;
        DWORD state = 0;
    };
    Entry* At(int category, int index);
    const Entry* At(int category, int index) const;
    void UpdateFlags();
    void Tell(int what, int category, int index);

    int m_nSlot = -1;
    GUID m_serverGuid = GUID_NULL;
    GUID m_docGuid = GUID_NULL;
    std::string m_serverName;
    std::string m_docName;
    BOOL m_bConnected = FALSE;
    BOOL m_bInSync = TRUE; // both GUIDs nil
    BOOL m_bReported = FALSE;
    std::array<std::array<Entry, kItemsPerCategory>, kCategoryCount> m_entries;
};

class CEMapModel {
public:
    CEMapModel();
    CEMapModel(const CEMapModel&) = delete;
    CEMapModel& operator=(const CEMapModel&) = delete;

    // slot 0..63; anything else is a programming error (throws out_of_range).
    CEMapModelConn& GetConn(int slot) { return m_conns.at(static_cast<size_t>(slot)); }
    const CEMapModelConn& GetConn(int slot) const { return m_conns.at(static_cast<size_t>(slot)); }
    static bool IsSlot(int slot) { return slot >= 0 && slot < kConnectionSlots; }

    void ClearObjects();
    // A change is posted to the target as (flag, 0).
    void SetLoaded(int flag);
    int GetLoaded() const { return m_nLoaded; }
    void SetNotifyTarget(HWND window, UINT message);

private:
    std::array<CEMapModelConn, kConnectionSlots> m_conns;
    int m_nLoaded = 0;
    HWND m_hTarget = nullptr;
    UINT m_nTargetMessage = 0;
};

// The items in alarm, in order of arrival, for the view's automatic pop-up.
// The last three stay listed once their alarm is over, so the pop-up has
// something to cycle through.
class CEMapPopupList {
public:
    static constexpr size_t kMaxEntries = 60;
    static constexpr size_t kKeptEntries = 3;

    void SetEnabled(BOOL enabled);
    BOOL IsEnabled() const { return m_bEnabled; }
    void Add(int connection, int category, int index);
    void Remove(int connection, int category, int index);
    BOOL PopFront(int* connection, int* category, int* index);
    size_t GetCount() const { return m_entries.size(); }

private:
    BOOL m_bEnabled = FALSE;
    std::vector<std::tuple<int, int, int>> m_entries;
};

} // namespace EMAP
