/*
 * Offers the action table as a one-column list and hands back the chosen row. The constructor
 * fills the table and the list, and accept turns the selection into m_action and m_text before the
 * dialog closes, so the caller reads both after DoModal. Row number and action number are the same
 * thing throughout, which holds because the list is filled in table order and not sorted.
 */
#include "client/dome/ui/DomeCommandDlg.h"

#include "client/dome/ui/DomeUiIds.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "platform/ui/DialogUnits.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

QRect DialogRect(int x, int y, int cx, int cy)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + cx, y + cy}));
}

} // namespace

CDomeCommandDlg::CDomeCommandDlg(int currentAction, QWidget* parent)
    : CBaseDialog(dome_ui::kChooserTemplate, parent), m_action(currentAction)
{
    BuildDomeCommandList(m_actions);

    // Template 712: 227 x 162 units, the list above OK and Cancel.
    const QRect client = DialogRect(0, 0, 227, 162);
    resize(client.size());
    SetTitle(LoadResourceText(dome_ui::kTextParameters), dome_ui::kCaptionIcon);

    m_list = new QTreeWidget(this);
    SetDlgCtrlID(m_list, kListId);
    m_list->setGeometry(DialogRect(7, 24, 213, 111));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting would break the match of row and action number.
    m_list->setSortingEnabled(false);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({LoadResourceQText(dome_ui::kTextCommandList)});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignLeft);

    m_okButton = new CCustomButton(this);
    SetDlgCtrlID(m_okButton, IDOK);
    m_okButton->setGeometry(DialogRect(115, 140, 50, 14));
    m_okButton->setText(LoadResourceQText(IDS_OK));
    m_okButton->setDefault(true);
    m_cancelButton = new CCustomButton(this);
    SetDlgCtrlID(m_cancelButton, IDCANCEL);
    m_cancelButton->setGeometry(DialogRect(170, 140, 50, 14));
    m_cancelButton->setText(LoadResourceQText(IDS_CANCEL));
    connect(m_okButton, &QAbstractButton::clicked, this, &CDomeCommandDlg::accept);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &CDomeCommandDlg::reject);

    m_list->clear();
    // Goes through the numbers from 0 without skipping any, so that row i is action i.
    for (int action = 0; action < m_actions.GetCount(); ++action) {
        std::string name;
        m_actions.GetName(name, action);
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, AnsiToQString(name));
    }
    ApplyListCtrlTheme(m_list, TRUE);
    // Comes after the filling, since there is no row to select before.
    SelectListItem(m_list, m_action);
    // The keyboard goes on from the selected row.
    if (QTreeWidgetItem* current = m_list->topLevelItem(m_action))
        m_list->selectionModel()->setCurrentIndex(m_list->indexFromItem(current), QItemSelectionModel::NoUpdate);
}

void CDomeCommandDlg::accept()
{
    // The row is taken over as the action without a lookup. With nothing selected it is -1, and
    // the text is made from that same number.
    const int row = GetSelectedListItem(m_list);
    m_actions.GetDisplayText(m_text, row);
    m_action = row;
    CBaseDialog::accept();
}
