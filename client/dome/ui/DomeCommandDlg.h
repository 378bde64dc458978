#pragma once
// CDomeCommandDlg: the small modal chooser of one action of the dome action
// table (DomeCommandList.h). It lists every action by its bare name, opens
// with the given action selected and, on OK, answers the selected action
// (-1 when no row is selected) and its display text ("None" for -1). After
// Cancel the action is still the one it was opened with and the text is
// empty.
//
// GUI thread only.

#include "client/dome/DomeCommandList.h"
#include "controls/BaseDialog.h"

#include <string>

class CCustomButton;
class QTreeWidget;

class CDomeCommandDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kListId = 1657;

    explicit CDomeCommandDlg(int currentAction, QWidget* parent = nullptr);

    void GetText(std::string& out) const { out = m_text; }
    int GetAction() const { return m_action; }

    QTreeWidget* List() const { return m_list; }
    CCustomButton* OkButton() const { return m_okButton; }
    CCustomButton* CancelButton() const { return m_cancelButton; }

    // OK: takes the selected row.
    void accept() override;

private:
    QTreeWidget* m_list = nullptr;
    CDomeCommandList m_actions;
    CCustomButton* m_okButton = nullptr;
    CCustomButton* m_cancelButton = nullptr;
    std::string m_text;
    int m_action;
};
