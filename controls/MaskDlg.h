#pragma once
// CMaskDlg: lets the operator choose a subset of up to 32 numbered items by
// checking them in a paged button list (4 x 4 buttons, or the check-box
// list), and hands the choice back as a 32-bit mask, bit i for item i. The
// photos panel uses it as "Available cameras".
//
// The constructor fills the list's items from the names and the mask before
// the list has its buttons; the dialog's initialisation then creates the list
// over the placeholder control 1754, which builds every button and row from
// those items.
//
// "Select all" (when not hidden) checks every item, or unchecks them all when
// all are checked, and then reads "Clear all" when every item is checked and
// "Select all" otherwise. Only its own click relabels it: checking items one
// by one leaves the label as it is. The list's notice message (WM_APP + 101)
// is not handled.
//
// DoModal answers IDOK or IDCANCEL; the mask means something after IDOK.
// GUI thread only.

#include "controls/BaseDialog.h"
#include "controls/CustomBtnList.h"
#include "platform/ui/UiServices.h"

#include <cstdint>
#include <string>
#include <vector>

class CCustomButton;

inline constexpr UINT IDD_MASK_DIALOG = 578;
inline constexpr UINT IDC_MASK_SELECT_ALL = 1395;
inline constexpr UINT IDC_MASK_LIST = 1754;
inline constexpr UINT IDS_MASK_SELECT_ALL = 447;
inline constexpr UINT IDS_MASK_CLEAR_ALL = 448;
inline constexpr UINT IDS_MASK_TITLE = 484;  // "Available cameras"
inline constexpr UINT IDI_MASK_CAPTION = 244;

class CMaskDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kListNotifyMessage = WM_APP + 101;

    CMaskDlg(std::uint32_t mask, UINT icon1, UINT icon2, const std::vector<std::string>& names, BOOL hideSelectAll,
             QWidget* parent = nullptr);

    // Bit i set for each checked item i below the item count (and below 32).
    std::uint32_t GetMask() const;

    CCustomBtnList& GetButtonList() { return m_list; }
    CCustomButton* GetSelectAllButton() const { return m_selectAll; }
    CCustomButton* GetOkButton() const { return m_ok; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

public slots:
    void accept() override { done(IDOK); }
    void reject() override { done(IDCANCEL); }

private:
    void InitDialog();
    void OnSelectAll();
    void UpdateSelectAllText();

    UINT m_icon1;
    UINT m_icon2;
    BOOL m_hideSelectAll;
    CCustomBtnList m_list;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    CCustomButton* m_selectAll = nullptr;
};
