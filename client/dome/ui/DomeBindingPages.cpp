/*
 * Shows one binding set as a list and lets its cells be edited in place. The rows in m_rows hold
 * the data and the list is just their picture: a change goes into m_rows first, and Refill then
 * rebuilds the list from it. A double-click makes a row current and opens an editor over the cell;
 * when that editor commits, it writes to the row named by m_currentRow. The derived pages supply
 * the rows and move them between m_rows and the input object.
 */
#include "client/dome/ui/DomeBindingPages.h"

#include "client/dome/DomeCommandList.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/DomeCommandDlg.h"
#include "client/dome/ui/DomeUiIds.h"
#include "controls/CustomButton.h"
#include "controls/HotKeyST.h"
#include "controls/ResourceText.h"
#include "framework/UserTextFormat.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/UiServices.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Templates 715..717: 325 x 161 units, the list at (7, 15).
constexpr int kPageCx = 325;
constexpr int kPageCy = 161;

// Takes a size but maps a RECT of corners: (7, 15, 311, 118) becomes the corners (7, 15) and (318,
// 133) before the units turn into pixels.
QRect DialogRect(int x, int y, int cx, int cy)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + cx, y + cy}));
}

// The actions whose parameter is a direction in -1..1: the slider edits it.
bool TakesDirection(int action)
{
    // An action that is not listed here gets the edit box, whose range goes up to 999, instead of
    // the slider.
    switch (action) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 57:
    case 59:
    case 60:
        return true;
    default:
        return false;
    }
}

std::string FormatText(UINT id, int number)
{
    return FormatUserText(LoadResourceText(id), {number});
}

} // namespace

std::string FormatDouble(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Builds the shared widgets and leaves the rows empty. The derived constructors or Load fill them,
// because a virtual call made here would not reach the derived class.
CDomeBindingPage::CDomeBindingPage(CDomeControlInput* input, UINT, bool editActions)
    : m_input(input), m_editActions(editActions)
{
    resize(DialogRect(0, 0, kPageCx, kPageCy).size());

    m_paramEdit = new QLineEdit(this);
    // A signed decimal: the parameters run from -1.0 up to 999.0.
    m_paramEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9]*\\.?[0-9]*")), m_paramEdit));
    m_paramEdit->hide();
    // The loss of focus arrives in eventFilter, which commits the edit.
    m_paramEdit->installEventFilter(this);

    m_list = new QTreeWidget(this);
    m_list->setGeometry(DialogRect(7, 15, 311, 118));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Refill finds an item by its slot, so the items have to stay in the order they were added.
    m_list->setSortingEnabled(false);
    // Keeps the list's own cell editor shut; a double-click belongs to OnDoubleClick.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderLabels({LoadResourceQText(dome_ui::kTextIdColumn), LoadResourceQText(dome_ui::kTextCommandColumn),
                             LoadResourceQText(dome_ui::kTextParameters),
                             LoadResourceQText(dome_ui::kTextActionColumn)});
    m_list->header()->setSectionsMovable(false);
    // Without this the header would not let Refill shrink the id column to width 0.
    m_list->header()->setMinimumSectionSize(0);
    // Mouse events of an item view go to its viewport, so a filter on the list itself would miss
    // the clicks.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        OnDoubleClick(m_list->indexOfTopLevelItem(item), column);
    });

    m_paramSlider = new QSlider(Qt::Horizontal, this);
    // Tenths of the parameter: -10 stands for -1.0 and 7 for 0.7.
    m_paramSlider->setRange(-10, 10);
    m_paramSlider->hide();

    // The editors lie over the list.
    m_paramEdit->raise();
    m_paramSlider->raise();
}

CDomeBindingPage::~CDomeBindingPage() = default;

BOOL CDomeBindingPage::CreatePage(const RECT& area, QWidget* parent)
{
    // The plain widget flag makes the dialog an embedded child instead of a window. A change of
    // parent also hides a widget, which is why show comes last.
    setParent(parent, Qt::Widget);
    setGeometry(ToQRect(area));
    Load(0);
    show();
    return TRUE;
}

// The header and the item report positions in the viewport, while the editors are children of the
// page, so the corner is mapped from one to the other. A row that does not exist gives an empty
// rectangle.
QRect CDomeBindingPage::CellRect(int row, int column) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return {};
    const QRect rowRect = m_list->visualItemRect(item);
    const QRect cell(m_list->header()->sectionViewportPosition(column), rowRect.top(),
                     m_list->header()->sectionSize(column), rowRect.height());
    return QRect(m_list->viewport()->mapTo(this, cell.topLeft()), cell.size());
}

void CDomeBindingPage::Refill()
{
    CDomeCommandList actions;
    BuildDomeCommandList(actions);
    m_list->clear();
    // Creates one blank item per row first, because the rows are then placed by slot and not by
    // their position in m_rows.
    for (size_t i = 0; i < m_rows.size(); ++i)
        new QTreeWidgetItem(m_list);
    const int count = m_list->topLevelItemCount();
    for (const DomeBindingRow& row : m_rows) {
        if (row.slot < 0 || row.slot >= count)
            continue;
        QTreeWidgetItem* item = m_list->topLevelItem(row.slot);
        std::string display, name;
        actions.GetDisplayText(display, row.action);
        actions.GetName(name, row.action);
        item->setText(kColumnId, QString::number(row.slot + 1));
        item->setText(kColumnAction, AnsiToQString(display));
        // The display text differs from the bare name for actions that show a parameter; for the
        // others the parameter cell stays blank.
        if (display != name) {
            char param[64];
            // A parameter of 4 reads " 4.0 "; OnDoubleClick trims the blanks before it uses the
            // text.
            std::snprintf(param, sizeof param, " %.1f ", row.param);
            item->setText(kColumnParam, QString::fromLatin1(param));
        }
        item->setText(kColumnInput, AnsiToQString(row.name));
    }
    ApplyListCtrlTheme(m_list, TRUE);
    m_list->setColumnWidth(kColumnId, 0);
    // Clearing the list dropped the selection, so it is set again from m_currentRow.
    SelectListItem(m_list, m_currentRow);
}

// On Cancel neither action nor text is touched, so a caller may pass in the present values.
bool CDomeBindingPage::ChooseCommand(int current, int& action, std::string& text)
{
    CDomeCommandDlg chooser(current, nullptr);
    if (chooser.DoModal() != IDOK)
        return false;
    action = chooser.GetAction();
    chooser.GetText(text);
    return true;
}

void CDomeBindingPage::OnDoubleClick(int row, int column)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    SelectListItem(m_list, row);
    // The later steps and the commits work on this row, so it has to be set before an editor
    // opens.
    m_currentRow = GetSelectedListItem(m_list);
    DomeBindingRow& binding = m_rows[static_cast<size_t>(m_currentRow)];
    QTreeWidgetItem* item = m_list->topLevelItem(m_currentRow);
    if (column == kColumnParam) {
        const QRect cell = CellRect(m_currentRow, kColumnParam);
        const QRect where(cell.left(), cell.top(), cell.width(), cell.height() + 3);
        const QString text = item->text(kColumnParam).trimmed();
        if (TakesDirection(binding.action)) {
            // The cell text "-0.5" becomes -5. A blank cell gives 0, and a value beyond the
            // slider's range, such as 4.0, stops at 10.
            m_paramSlider->setValue(static_cast<int>(text.toDouble() * 10.0));
            m_paramSlider->setGeometry(where);
            m_paramSlider->show();
            m_paramSlider->setFocus();
        } else {
            m_paramEdit->setText(text);
            m_paramEdit->setGeometry(where);
            m_paramEdit->show();
            m_paramEdit->setFocus();
        }
    } else if (column == kColumnInput) {
        OnKeyCellDoubleClick(m_currentRow);
    } else if (column == kColumnAction && m_editActions) {
        // A copy, so that a cancelled chooser leaves the binding as it was.
        int action = binding.action;
        std::string text;
        if (ChooseCommand(binding.action, action, text)) {
            // The chooser ran modally: the rows may have changed meanwhile.
            if (m_currentRow >= 0 && m_currentRow < static_cast<int>(m_rows.size())) {
                // Indexed afresh: the reference taken before the chooser ran may no longer point
                // into m_rows.
                m_rows[static_cast<size_t>(m_currentRow)].action = action;
                Refill();
            }
        }
    }
}

void CDomeBindingPage::CommitParamEdit()
{
    // Hiding the field moves the focus away once more.
    if (m_paramEdit->isHidden())
        return;
    if (m_currentRow >= 0 && m_currentRow < static_cast<int>(m_rows.size())) {
        bool ok = false;
        // The C locale reads a point as the decimal sign whatever the user's settings. The
        // validator also lets through texts like "-" or an empty one; they fail here and the row
        // keeps its value.
        const double value = QLocale::c().toDouble(m_paramEdit->text().trimmed(), &ok);
        // -1.0 and 998.9 are taken, -1.5 and 999.0 are not. After a refused value, Refill puts the
        // old one back on show.
        if (ok && value >= -1.0 && value < 999.0)
            m_rows[static_cast<size_t>(m_currentRow)].param = value;
        Refill();
    }
    m_paramEdit->hide();
}

void CDomeBindingPage::OnListClick()
{
    // isHidden asks for the slider's own state; isVisible would also be false when the page around
    // it is not showing.
    const bool wasVisible = !m_paramSlider->isHidden();
    if (wasVisible && m_currentRow >= 0 && m_currentRow < static_cast<int>(m_rows.size())) {
        // Through its text, as the cell would show it.
        const std::string text = FormatDouble(m_paramSlider->value() / 10.0);
        // Slider position 7 becomes "0.700000" and then 0.7.
        m_rows[static_cast<size_t>(m_currentRow)].param = std::strtod(text.c_str(), nullptr);
        Refill();
    }
    m_paramSlider->hide();
}

bool CDomeBindingPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_paramEdit && event->type() == QEvent::FocusOut) {
        CommitParamEdit();
    } else if (watched == m_list->viewport()) {
        // A double-click is a press, a release, a double-click and a
        // release: only the first release is a click.
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Set before the list handles the double-click. Otherwise the release that ends it
            // would count as a click and close the slider that was just opened.
            m_ignoreNextRelease = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (m_ignoreNextRelease)
                m_ignoreNextRelease = false;
            else
                OnListClick();
        }
    }
    // The events are only watched here; the widgets still get them.
    return CBaseDialog::eventFilter(watched, event);
}

// ---- Keyboard

CDomeKeyboardDlg::CDomeKeyboardDlg(CDomeControlInput* input)
    : CDomeBindingPage(input, dome_ui::kKeyboardTemplate, true)
{
    m_keyEditor = new CHotKeyST(this);
    m_keyEditor->hide();
    // Its focus events go to this class's eventFilter, as the base page knows nothing of the key
    // editor.
    m_keyEditor->installEventFilter(this);
    m_keyEditor->raise();

    m_addButton = new CCustomButton(this);
    m_addButton->setGeometry(DialogRect(7, 140, 70, 14));
    m_addButton->setText(QStringLiteral("Add new"));
    m_deleteButton = new CCustomButton(this);
    m_deleteButton->setGeometry(DialogRect(80, 140, 70, 14));
    m_deleteButton->setText(QStringLiteral("Delete"));
    connect(m_addButton, &QAbstractButton::clicked, this, &CDomeKeyboardDlg::OnAdd);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &CDomeKeyboardDlg::OnDelete);
}

void CDomeKeyboardDlg::Load(DWORD set)
{
    // m_currentRow survives a load and may lie beyond the end of a shorter set, which is why the
    // commits compare it with the size of m_rows.
    m_rows.clear();
    const int count = m_input ? m_input->GetKeyCount(set) : 0;
    for (int i = 0; i < count; ++i) {
        DomeBindingRow row;
        row.slot = i;
        m_input->GetKeyAt(set, i, &row.virtualKey, &row.modifiers);
        row.name = FormatHotKeyName(row.virtualKey, row.modifiers);
        // By index: a set may bind one key twice.
        row.param = m_input->GetKeyParamAt(set, i);
        row.action = m_input->GetKeyCommandAt(set, i);
        m_rows.push_back(row);
    }
    Refill();
}

void CDomeKeyboardDlg::Save(DWORD set)
{
    if (!m_input)
        return;
    // The number of keys varies, so the set is emptied and written again in row order; without the
    // clearing, each save would add to the old bindings.
    m_input->ClearKeyBindings(set);
    for (const DomeBindingRow& row : m_rows)
        m_input->AddKeyBinding(set, row.virtualKey, row.modifiers, row.action, row.param);
}

void CDomeKeyboardDlg::OnKeyCellDoubleClick(int row)
{
    const QRect param = CellRect(row, kColumnParam);
    const QRect key = CellRect(row, kColumnInput);
    // Starts from no key, so CommitKey can tell by vk 0 that nothing was pressed. The row's
    // present key is shown as text alone.
    m_keyEditor->SetHotKey(0, 0);
    m_keyEditor->setText(m_list->topLevelItem(row)->text(kColumnInput));
    m_keyEditor->setGeometry(key.left(), param.top(), key.width(), key.height() + 3);
    m_keyEditor->show();
    m_keyEditor->setFocus();
}

void CDomeKeyboardDlg::CommitKey()
{
    WORD vk = 0, modifiers = 0;
    m_keyEditor->GetHotKey(&vk, &modifiers);
    // Leaving the editor without pressing a key gives vk 0, and the row keeps its old key.
    if (m_currentRow >= 0 && m_currentRow < static_cast<int>(m_rows.size()) && vk != 0) {
        DomeBindingRow& row = m_rows[static_cast<size_t>(m_currentRow)];
        row.virtualKey = vk;
        row.modifiers = modifiers;
        row.name = FormatHotKeyName(vk, modifiers);
        Refill();
        // A second commit, set off by hiding the editor, then finds vk 0 and changes nothing.
        m_keyEditor->SetHotKey(0, 0);
    }
    m_keyEditor->hide();
}

void CDomeKeyboardDlg::OnAdd()
{
    int action = 0;
    std::string text;
    if (!ChooseCommand(0, action, text))
        return;
    DomeBindingRow row;
    // The slot is the index the new row is about to get: with three rows present it is 3. Refill
    // needs the two to agree.
    row.slot = static_cast<int>(m_rows.size());
    row.name = FormatHotKeyName(0, 0);
    row.param = 1.0;
    row.action = action;
    m_rows.push_back(row);
    m_currentRow = row.slot;
    Refill();
}

void CDomeKeyboardDlg::OnDelete()
{
    const int selected = GetSelectedListItem(m_list);
    if (selected < 0 || selected >= static_cast<int>(m_rows.size())) {
        SelectListItem(m_list, -1);
        return;
    }
    // The editors close before the row goes, so none of them stays open over a row that has moved
    // and commits into the wrong one.
    m_paramEdit->hide();
    m_paramSlider->hide();
    m_keyEditor->hide();
    m_rows.erase(m_rows.begin() + selected);
    // Closes the gap in the slots. After deleting row 1 of 4, the slots would be 0, 2 and 3 with
    // just three items, and Refill would skip slot 3.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].slot = static_cast<int>(i);
    // The row above becomes current: deleting row 2 selects row 1, deleting row 0 selects the new
    // row 0, and an emptied list has no current row.
    m_currentRow = m_rows.empty() ? -1 : (selected > 0 ? selected - 1 : 0);
    Refill();
}

bool CDomeKeyboardDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_keyEditor && event->type() == QEvent::FocusOut)
        CommitKey();
    return CDomeBindingPage::eventFilter(watched, event);
}

// ---- Joystick

CDomeJoystickDlg::CDomeJoystickDlg(CDomeControlInput* input)
    : CDomeBindingPage(input, dome_ui::kJoystickTemplate, true)
{
    // The rows are fixed for the life of the page; Load changes just their action and parameter.
    // Axis names are consecutive text ids, and button names count from 1, so slot 8 is button 3.
    for (int slot = 0; slot < kJoystickSlots; ++slot) {
        DomeBindingRow row;
        row.slot = slot;
        row.name = slot < kJoystickAxisSlots ? LoadResourceText(dome_ui::kTextFirstAxis + static_cast<UINT>(slot))
                                             : FormatText(dome_ui::kTextButton, slot - kJoystickFirstButtonSlot + 1);
        m_rows.push_back(row);
    }
    Refill();
}

void CDomeJoystickDlg::Load(DWORD set)
{
    // Without an input object the rows keep what they have and are merely shown again.
    if (m_input)
        for (DomeBindingRow& row : m_rows) {
            row.action = m_input->GetJoystickCommand(set, static_cast<DWORD>(row.slot));
            row.param = m_input->GetJoystickParam(set, static_cast<DWORD>(row.slot));
        }
    Refill();
}

void CDomeJoystickDlg::Save(DWORD set)
{
    if (!m_input)
        return;
    for (const DomeBindingRow& row : m_rows)
        m_input->SetJoystickBinding(set, static_cast<DWORD>(row.slot), row.action, row.param);
}

// ---- Mouse

CDomeMouseDlg::CDomeMouseDlg(CDomeControlInput* input) : CDomeBindingPage(input, dome_ui::kMouseTemplate, false)
{
    const UINT names[kDomeMouseSlots] = {dome_ui::kTextMouseX, dome_ui::kTextMouseY, dome_ui::kTextMouseWheel};
    for (int slot = 0; slot < kDomeMouseSlots; ++slot) {
        DomeBindingRow row;
        row.slot = slot;
        row.name = LoadResourceText(names[slot]);
        m_rows.push_back(row);
    }
    Refill();
}

void CDomeMouseDlg::Load(DWORD set)
{
    if (m_input)
        for (DomeBindingRow& row : m_rows) {
            // The action is read for display; the mouse page does not let the user change it.
            row.action = m_input->GetMouseCommand(set, static_cast<DWORD>(row.slot));
            row.param = m_input->GetMouseParam(set, static_cast<DWORD>(row.slot));
        }
    Refill();
}

void CDomeMouseDlg::Save(DWORD set)
{
    if (!m_input)
        return;
    // Slot k gets action k + 1 whatever the row shows, so the wheel in slot 2 is saved with action
    // 3.
    for (int k = 0; k < kDomeMouseSlots && k < static_cast<int>(m_rows.size()); ++k)
        m_input->SetMouseBinding(set, static_cast<DWORD>(k), k + 1, m_rows[static_cast<size_t>(k)].param);
}
