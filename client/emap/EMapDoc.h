#pragma once
// One e-map: the root plan, the plan now shown, a name, and 64 server slots
// naming the address-book entry each connection slot was bound to when the
// map was made.
//
// While active the document binds its items to the live model and tells up
// to three windows (1 canvas, 2 tree, 3 view) of changes by sent messages,
// wParam the kind and lParam the document or item:
//   1 activated or deactivated (targets 1, 2; also while inactive)
//   2 the current plan changed (1, 2, 3)
//   3 an item's name, 4 its status text, 5 its state (1, 2)
// The same type serves the live map, the editor's working copy and
// temporary parses of maps received from servers.
//
// GUI thread only.

#include "client/emap/EMapItem.h"
#include "client/emap/EMapStream.h"
#include "platform/msg/Message.h"

#include <array>
#include <memory>
#include <string>

namespace EMAP {

class CEMapIfAction;
class CEMapModel;

// The e-map file name in a data folder.
inline constexpr const char* kEMapFileName = "ZURE-EMAP.bin";

class CEMapDoc {
public:
    static constexpr int kSlots = 64;
    static constexpr int kOldFormatSlots = 16;

    static constexpr WPARAM kNotifyActive = 1;
    static constexpr WPARAM kNotifyCurrent = 2;
    static constexpr WPARAM kNotifyName = 3;
    static constexpr WPARAM kNotifyText = 4;
    static constexpr WPARAM kNotifyState = 5;

    CEMapDoc();
    ~CEMapDoc();
    CEMapDoc(const CEMapDoc&) = delete;
    CEMapDoc& operator=(const CEMapDoc&) = delete;

    // The e-map file layout. Read keeps what it read before an error; the
    // slots beyond those in the file keep their values.
    BOOL Read(CEMapStream& stream);
    // 64 slots, or 16 when [ZEMC] emap.export_old_format is set.
    BOOL Write(CEMapStream& stream) const;
    BOOL WriteSlots(CEMapStream& stream, int slotCount) const;
    // The document is untouched when the file cannot be loaded.
    BOOL LoadFile(const std::string& path);
    BOOL SaveFile(const std::string& path) const;
    BOOL CopyFrom(const CEMapDoc& source);

    // Binds the tree to the model (activation) or unbinds it; the result of
    // the root's Attach (TRUE when unchanged).
    BOOL SetActive(BOOL active);
    BOOL IsActive() const { return m_bActive; }
    // node becomes current only when it belongs to this document's tree.
    BOOL SetCurrent(CEMapItemNode* node);
    CEMapItemNode* GetCurrent() const { return m_pCurrent; }
    CEMapItemNode* GetRoot() const { return m_pRoot.get(); }
    // The old root goes to the caller; a new empty plan becomes root.
    std::unique_ptr<CEMapItemNode> TakeRoot();
    // An empty map: new empty root, no name, nil slots. Only while inactive
    // (returns FALSE otherwise, changing nothing).
    BOOL Clear();

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    // slot 0..63; others are ignored (setters) or read nil/empty.
    void SetServerGuid(int slot, const GUID& guid);
    void SetServerName(int slot, const std::string& name);
    GUID GetServerGuid(int slot) const;
    std::string GetServerName(int slot) const;

    void SetModel(CEMapModel* model) { m_pModel = model; }
    CEMapModel* GetModel() const { return m_pModel; }
    void SetActionSink(CEMapIfAction* action) { m_pAction = action; }
    CEMapIfAction* GetActionSink() const { return m_pAction; }

    void SetNotifyTarget1(HWND window, UINT message) { m_targets[0] = {window, message}; }
    void SetNotifyTarget2(HWND window, UINT message) { m_targets[1] = {window, message}; }
    void SetNotifyTarget3(HWND window, UINT message) { m_targets[2] = {window, message}; }

    // The items' changes (only while active).
    void NotifyItemName(CEMapItem* item) { NotifyActive(kNotifyName, item); }
    void NotifyItemText(CEMapItem* item) { NotifyActive(kNotifyText, item); }
    void NotifyItemState(CEMapItem* item) { NotifyActive(kNotifyState, item); }

private:
    struct Target {
        HWND window = nullptr;
        UINT message = 0;
    };
    struct Slot {
        GUID guid = GUID_NULL;
        std::string name;
    };
    BOOL ReadSlotsAndRoot(CEMapStream& stream, int count);
    void NotifyActive(WPARAM code, CEMapItem* item);
    void Send(int targetCount, WPARAM code, LPARAM value);

    BOOL m_bActive = FALSE;
    std::unique_ptr<CEMapItemNode> m_pRoot;
    CEMapItemNode* m_pCurrent = nullptr;
    CEMapModel* m_pModel = nullptr;
    CEMapIfAction* m_pAction = nullptr;
    std::string m_name;
    std::array<Slot, kSlots> m_slots;
    std::array<Target, 3> m_targets;
};

} // namespace EMAP
