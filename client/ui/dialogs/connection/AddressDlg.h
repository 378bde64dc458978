#pragma once
// CAddressDlg: the editor of the address book, the connection groups, the
// automatic connection at start and the reachability table's settings.
//
// It edits working copies of the book and the groups; nothing reaches the
// live copies or the registry before "OK", and "Cancel" drops every change.
// Pages on a tab strip: "Connections" (groups, CAddressPanel3), "Servers"
// (CAddressPanel1) and "Options" (CAddressPanel2); in storage mode 3 a user
// who is not an administrator sees only a notice page (CAddressPanel4) under
// "Servers", and "Options".
//
// "OK", in this order:
//   1. every server and every group must have a name of its own (groups
//      find their servers by name): otherwise a message names the entry and
//      the dialog stays open;
//   2. the working book and groups are saved; a failed save is reported,
//      nothing else is applied and the dialog stays open;
//   3. the live book and groups become the working copies;
//   4. the stored settings sets of the deleted groups are removed; a set
//      that is still there afterwards is reported and the dialog stays open
//      (a second "OK" tries it again);
//   5. the options page applies its values; the dialog ends with IDOK.
// The saves come before the deletions so that a failed save never leaves a
// live group without its stored settings.
//
// Servers page: the name is applied to the groups once, when the field is
// left or another row is chosen, not at every keystroke (a partial name
// would otherwise take over the slots of another server that has it).
//
// GUI thread only.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/ui/common/TabHostDialog.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CAddressPanel1;
class CAddressPanel2;
class CAddressPanel3;
class CAddressPanel4;
class CAppcCoreNetwork;
class CCustomButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

inline constexpr UINT IDD_ADDRESS = 12300;
inline constexpr UINT IDD_ADDRESS_PANEL1 = 12301;
inline constexpr UINT IDD_ADDRESS_PANEL2 = 12302;
inline constexpr UINT IDD_ADDRESS_PANEL3 = 12303;
inline constexpr UINT IDD_ADDRESS_PANEL4 = 12304;

class CAddressDlg : public CTabHostDialog {
public:
    CAddressDlg(CAppcCoreNetwork* network, QWidget* parent = nullptr);

    CAddressBook1& GetWorkingBook() { return m_book; }
    CAddressGroupList& GetWorkingGroups() { return m_groups; }
    CAppcCoreNetwork* GetNetwork() const { return m_pNetwork; }

    // Null when the page is not shown (mode 3 without administrator).
    CAddressPanel1* GetServersPage() const { return m_servers; }
    CAddressPanel3* GetGroupsPage() const { return m_groupsPage; }
    CAddressPanel2* GetOptionsPage() const { return m_options; }
    CAddressPanel4* GetNoticePage() const { return m_notice; }
    CCustomButton* GetOkButton() const { return m_ok; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    // The first server or group whose name is empty or used twice, as a
    // message; empty when every name is fine.
    std::string FindNameProblem() const;

    CAppcCoreNetwork* m_pNetwork;
    CAddressBook1 m_book;
    CAddressGroupList m_groups;
    CAddressPanel1* m_servers = nullptr;
    CAddressPanel2* m_options = nullptr;
    CAddressPanel3* m_groupsPage = nullptr;
    CAddressPanel4* m_notice = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
};

// The servers page.
class CAddressPanel1 : public CBaseDialog {
public:
    // Speed list position <-> option bits.
    static DWORD SpeedBits(int position);
    static int SpeedPosition(DWORD bits);

    CAddressPanel1(CAppcCoreNetwork* network, CAddressDlg* owner);

    QTreeWidget* GetList() const { return m_list; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QLineEdit* GetHostEdit() const { return m_host; }
    QLineEdit* GetPortEdit() const { return m_port; }
    QLineEdit* GetLoginEdit() const { return m_login; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QComboBox* GetSpeedList() const { return m_speed; }
    QCheckBox* GetSynopticCheck() const { return m_synoptic; }
    CCustomButton* GetAddButton() const { return m_add; }
    CCustomButton* GetDeleteButton() const { return m_delete; }
    CCustomButton* GetUpButton() const { return m_up; }
    CCustomButton* GetDownButton() const { return m_down; }

    void SelectRow(int row);
    void SortList();
    // Applies a name being typed to the groups (field left, row changed, "OK").
    void CommitRename();

private:
    void Fill();
    void OnSelectionChanged();
    void ShowEntry(int row);
    void StoreFields();
    void OnNameEdited();
    void OnAdd();
    void OnDelete();
    void OnMove(int step);

    CAppcCoreNetwork* m_pNetwork;
    CAddressDlg* m_pOwner;
    int m_lastRow = -1;
    bool m_showAllowed = true;
    bool m_storeAllowed = true;
    GUID m_shownId{};
    // The shown entry's kept password, which stays unless one is typed.
    std::string m_shownPassword;
    // The entry's name as the groups know it, until the rename is applied.
    std::string m_groupName;
    bool m_renamePending = false;
    // The slots each server (by its id's bytes) turned into "(unknown)" when
    // its name was cleared: a new name goes to those slots only, so that two
    // servers cleared in one session keep their own slots.
    std::map<std::string, std::vector<std::pair<int, int>>> m_unnamedSlots;

    QTreeWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_speed = nullptr;
    QCheckBox* m_synoptic = nullptr;
    CCustomButton* m_add = nullptr;
    CCustomButton* m_delete = nullptr;
    CCustomButton* m_up = nullptr;
    CCustomButton* m_down = nullptr;
};

// The options page: auto-connect and the reachability table.
class CAddressPanel2 : public CBaseDialog {
public:
    CAddressPanel2(CAppcCoreNetwork* network, CAddressDlg* owner);

    // From the dialog's "OK" only.
    void Apply();

    CCustomButton* GetAutoConnectButton() const { return m_autoConnect; }
    QLineEdit* GetPeriodEdit() const { return m_period; }
    QLineEdit* GetRecheckTimeEdit() const { return m_recheckTime; }
    QLineEdit* GetRecheckCountEdit() const { return m_recheckCount; }
    QCheckBox* GetActiveCheck() const { return m_active; }

private:
    CAppcCoreNetwork* m_pNetwork;
    CCustomButton* m_autoConnect = nullptr;
    QLineEdit* m_period = nullptr;
    QLineEdit* m_recheckTime = nullptr;
    QLineEdit* m_recheckCount = nullptr;
    QCheckBox* m_active = nullptr;
};

// The notice shown in place of the servers page to a user who may not
// change the address book.
class CAddressPanel4 : public CBaseDialog {
public:
    CAddressPanel4();
    QLabel* GetText() const { return m_text; }

private:
    QLabel* m_text = nullptr;
};
