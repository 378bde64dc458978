#pragma once
// CAddressPanel3: the "Connections" page of the address-book dialog. It
// creates, orders, names and deletes the connection groups of the dialog's
// working list, chooses each group's dial-up entry and fills its 64 server
// slots through the server chooser (CAddressServerDlg).
//
// A new group gets the highest number in the list + 1 (1 for the first);
// the numbers of deleted groups are kept, and only the dialog's "OK" deletes
// their stored settings sets (Apply), so a group deleted and re-created
// under the same number starts without the old settings, and "Cancel"
// deletes nothing.
//
// The dial-up list shows the group's entry only when the phone book has an
// entry of exactly that name; otherwise it shows "No dialup connection" and
// the group keeps its entry until the operator chooses another.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"

#include <string>
#include <vector>

class CAddressBook1;
class CAddressDlg;
class CAppcCoreNetwork;
class CCustomButton;
class QComboBox;
class QLineEdit;
class QTreeWidget;

class CAddressPanel3 : public CBaseDialog {
public:
    static constexpr UINT kPageMessage = WM_APP + 101;

    CAddressPanel3(CAppcCoreNetwork* network, CAddressDlg* owner);

    // Deletes the stored settings sets of the deleted groups, in the order
    // of deletion. The numbers whose set is still there afterwards stay for
    // the next call and are returned.
    std::vector<int> Apply();

    const std::vector<int>& GetDeletedNumbers() const { return m_deleted; }
    int GetHighestNumber() const { return m_highest; }

    QTreeWidget* GetGroupList() const { return m_groups; }
    QTreeWidget* GetServerList() const { return m_servers; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QComboBox* GetDialupList() const { return m_dialup; }
    CCustomButton* GetAddButton() const { return m_add; }
    CCustomButton* GetDeleteButton() const { return m_delete; }
    CCustomButton* GetUpButton() const { return m_up; }
    CCustomButton* GetDownButton() const { return m_down; }
    CCustomButton* GetEditServerButton() const { return m_editServer; }
    CCustomButton* GetRemoveServerButton() const { return m_removeServer; }

    void SelectGroup(int row);
    void SelectServerRow(int row);
    void SortList();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int SelectedGroup() const;
    void FillGroups();
    void OnGroupSelected();
    void RefreshServers();
    void RefreshDialup();
    void RefreshName();
    void EnableGroupControls(bool enable);
    void OnAdd();
    void OnDelete();
    void OnMove(int step);
    void OnNameEdited();
    void OnDialupChosen(int index);
    void OnEditServer();
    void OnRemoveServer();

    CAppcCoreNetwork* m_pNetwork;
    CAddressDlg* m_pOwner;
    std::vector<int> m_deleted;
    int m_highest = 0;
    bool m_filling = false;

    QTreeWidget* m_groups = nullptr;
    QTreeWidget* m_servers = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_dialup = nullptr;
    CCustomButton* m_add = nullptr;
    CCustomButton* m_delete = nullptr;
    CCustomButton* m_up = nullptr;
    CCustomButton* m_down = nullptr;
    CCustomButton* m_editServer = nullptr;
    CCustomButton* m_removeServer = nullptr;
};

// Picks an address-book entry for one group slot.
class CAddressServerDlg : public CBaseDialog {
public:
    CAddressServerDlg(const std::string& current, const CAddressBook1& book, QWidget* parent = nullptr);

    const std::string& GetChosen() const { return m_chosen; }
    QTreeWidget* GetList() const { return m_list; }
    CCustomButton* GetAddButton() const { return m_add; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;

private:
    void OnDoubleClick();

    std::string m_chosen;
    const CAddressBook1& m_book;
    QTreeWidget* m_list = nullptr;
    CCustomButton* m_add = nullptr;
    CCustomButton* m_cancel = nullptr;
};
