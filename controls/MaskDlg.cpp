/*
 * Carries a 32-bit mask into check marks on a button list and back out. The constructor loads
 * names and marks into m_list, InitDialog then builds the widgets, and GetMask works the bits out
 * from the list whenever it is asked. The dialog keeps no mask of its own, so OnSelectAll need
 * only change the list and refresh its label.
 */
#include "controls/MaskDlg.h"

#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"

#include <algorithm>

namespace {

// Template 578 in client pixels: the 4 x 4 button list with its navigation
// row takes 175 x 175, below the caption tab; the buttons along the bottom.
constexpr int kWidth = 195;
constexpr int kHeight = 258;
constexpr QRect kListRect{10, 36, 178, 178};
constexpr QRect kSelectAllRect{10, 222, 66, 24};
constexpr QRect kOkRect{84, 222, 50, 24};
constexpr QRect kCancelRect{138, 222, 50, 24};

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    return button;
}

}  // namespace

CMaskDlg::CMaskDlg(std::uint32_t mask, UINT icon1, UINT icon2, const std::vector<std::string>& names,
                   BOOL hideSelectAll, QWidget* parent)
    : CBaseDialog(IDD_MASK_DIALOG, parent), m_icon1(icon1), m_icon2(icon2), m_hideSelectAll(hideSelectAll)
{
    // The items first: the list has no buttons yet and keeps them in its model.
    m_list.SetItemCount(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        m_list.SetItemText(static_cast<int>(i), names[i]);
        // The index test comes first because shifting a 32-bit value by 32 or more is undefined. A
        // mask of 5 checks items 0 and 2; items from 32 on get no check here.
        if (i < 32 && (mask >> i) & 1u)
            m_list.SetItemChecked(static_cast<int>(i), TRUE);
    }
    InitDialog();
}

void CMaskDlg::InitDialog()
{
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(IDS_MASK_TITLE), IDI_MASK_CAPTION);

    m_ok = MakeButton(this, IDOK, kOkRect);
    m_ok->setText(LoadResourceQText(IDS_OK));
    m_ok->setDefault(true);
    m_cancel = MakeButton(this, IDCANCEL, kCancelRect);
    m_cancel->setText(LoadResourceQText(IDS_CANCEL));
    m_selectAll = MakeButton(this, IDC_MASK_SELECT_ALL, kSelectAllRect);
    connect(m_ok, &QAbstractButton::clicked, this, &CMaskDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CMaskDlg::reject);
    connect(m_selectAll, &QAbstractButton::clicked, this, &CMaskDlg::OnSelectAll);

    // The placeholder only lends its rectangle to the list.
    auto* placeholder = new QWidget(this);
    // GetControlRect is asked for the placeholder by this id, so id and geometry must be set
    // before that call.
    SetDlgCtrlID(placeholder, IDC_MASK_LIST);
    placeholder->setGeometry(kListRect);
    placeholder->hide();
    RECT listRect;
    GetControlRect(this, &listRect, IDC_MASK_LIST);
    m_list.Create(this, &listRect, m_icon1, m_icon2, 4, 4, TRUE, TRUE, kListNotifyMessage, static_cast<UINT>(-1));

    // A hidden button still exists, so UpdateSelectAllText can set its text without a null test.
    m_selectAll->setVisible(!m_hideSelectAll);
    UpdateSelectAllText();
}

void CMaskDlg::OnSelectAll()
{
    m_list.ToggleAllChecked();
    UpdateSelectAllText();
}

void CMaskDlg::UpdateSelectAllText()
{
    m_selectAll->setText(LoadResourceQText(m_list.AreAllChecked() ? IDS_MASK_CLEAR_ALL : IDS_MASK_SELECT_ALL));
}

std::uint32_t CMaskDlg::GetMask() const
{
    std::uint32_t mask = 0;
    // The cap keeps the shift below in range; items 0 and 3 checked give 1 | 8 = 9.
    const int count = std::min(m_list.GetItemCount(), 32);
    for (int i = 0; i < count; ++i)
        if (m_list.IsItemChecked(i))
            mask |= 1u << i;
    return mask;
}
