/*
 * Edits a working copy of the display's layout list and writes it back only on OK. The rows mirror
 * m_layouts index for index: adding, removing and moving change the vector first, then Fill
 * rebuilds the table and Select restores the selection. Names and dwell times are typed into two
 * edits laid over the cells, which commit to the copy when they lose focus or on OK. The sequencer
 * is stopped while the dialog is open, and Close, reached from done() and the destructor, starts
 * it again if it was running.
 */
#include "client/ui/dialogs/settings/LayoutListDlg.h"

#include "client/core/AppcGuiDisplay.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/ZureIni.h"
#include "platform/ui/QtText.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 360;

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const QString& text, UINT icon = 0)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    if (icon)
        button->SetIcons(icon, icon, TRUE);
    return button;
}

// The pattern's cells on its lattice, light on the list's dark field.
QImage PatternIcon(CDisplayPattern* pattern)
{
    QImage icon(CLayoutListDlg::kIconSize, CLayoutListDlg::kIconSize, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    POINT lattice{};
    pattern->GetLattice(&lattice);
    // An empty lattice gives a blank icon, as the scaling below divides by both of its sides.
    if (lattice.x <= 0 || lattice.y <= 0)
        return icon;
    QPainter p(&icon);
    p.setPen(QColor(20, 22, 24));
    p.setBrush(QColor(150, 158, 168));
    // Leaves a margin of 1 pixel at the left and right and 3 at the top and bottom, matching the
    // offsets in drawRect.
    const double w = CLayoutListDlg::kIconSize - 2, h = CLayoutListDlg::kIconSize - 6;
    for (int i = 0; i < pattern->GetAreaCount(); ++i) {
        RECT a{};
        pattern->GetArea(&a, i);
        // Lattice units are scaled to pixels, less 1 as a gap between cells: on a lattice 2 wide,
        // a cell from 1 to 2 starts at 1 + w / 2 and is w / 2 - 1 wide.
        p.drawRect(QRectF(1 + w * a.left / lattice.x, 3 + h * a.top / lattice.y,
                          w * (a.right - a.left) / lattice.x - 1, h * (a.bottom - a.top) / lattice.y - 1));
    }
    return icon;
}

}  // namespace

CLayoutListDlg::CLayoutListDlg(CAppcGuiDisplay* display, QWidget* parent)
    : CBaseDialog(IDD_LAYOUT_LIST, parent), m_display(display)
{
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(sett_text::kLayoutManager), IDI_LAYOUTS_CAPTION);
    // OnAdd and OnRemove ask through this callable and go on only when it returns IDYES.
    m_question = [this](UINT textId) { return ShowMessageBoxById(textId, MB_YESNO, this); };

    if (m_display) {
        m_layouts = m_display->GetLayoutList()->GetLayouts();
        // The running state must be read before the sequencer is stopped, or Close could not tell
        // whether to start it again.
        m_sequencerWasRunning = m_display->GetSequencer()->IsRunning();
        m_display->GetSequencer()->SetRunning(false);
    }

    m_list = new QTableWidget(this);
    SetDlgCtrlID(m_list, kIdList);
    m_list->setGeometry(10, 40, 350, 270);
    m_list->setColumnCount(4);
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("  Icon  "), QStringLiteral(" Number "), QStringLiteral(" Name   "), QStringLiteral(" Dwell  ")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->verticalHeader()->setDefaultSectionSize(kIconSize + 4);
    ApplyListCtrlTheme(m_list, FALSE);
    const int widths[4] = {48, 66, 160, 60};
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, widths[c]);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CLayoutListDlg::OnDoubleClick);

    // The edits lie over the list's cells while in use.
    m_nameEdit = new QLineEdit(this);
    SetDlgCtrlID(m_nameEdit, kIdNameEdit);
    m_nameEdit->setMaxLength(CDisplayLayout::kMaxNameLength);
    m_dwellEdit = new QLineEdit(this);
    SetDlgCtrlID(m_dwellEdit, kIdDwellEdit);
    // Limits typing to digits in this range; the tighter limit is applied by the layout when
    // CommitDwell stores the value.
    m_dwellEdit->setValidator(new QIntValidator(0, 999999, m_dwellEdit));
    for (QLineEdit* edit : {m_nameEdit, m_dwellEdit}) {
        SetEditTextMargins(edit);
        edit->hide();
        edit->raise();
        // The filter sees the edits lose focus, which is what commits them.
        edit->installEventFilter(this);
    }

    auto* ok = MakeButton(this, IDOK, QRect(100, 322, 80, 26), LoadResourceQText(IDS_OK));
    auto* cancel = MakeButton(this, IDCANCEL, QRect(190, 322, 80, 26), LoadResourceQText(IDS_CANCEL));
    auto* add = MakeButton(this, kIdAdd, QRect(370, 40, 60, 40), QString(), IDI_LAYOUTS_CAPTION);
    add->SetTooltipText("Add current layout");
    auto* remove = MakeButton(this, kIdRemove, QRect(370, 86, 60, 26), QStringLiteral("Remove"));
    auto* up = MakeButton(this, kIdMoveUp, QRect(370, 150, 60, 40), QString(), IDI_MOVE_UP);
    auto* down = MakeButton(this, kIdMoveDown, QRect(370, 196, 60, 40), QString(), IDI_MOVE_DOWN);
    auto* show = MakeButton(this, kIdShow, QRect(370, 270, 60, 40), QString(), IDI_SHOW_LAYOUT);
    ok->setDefault(true);
    connect(ok, &QAbstractButton::clicked, this, &CLayoutListDlg::OnOK);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
    connect(add, &QAbstractButton::clicked, this, &CLayoutListDlg::OnAdd);
    connect(remove, &QAbstractButton::clicked, this, &CLayoutListDlg::OnRemove);
    connect(up, &QAbstractButton::clicked, this, &CLayoutListDlg::OnMoveUp);
    connect(down, &QAbstractButton::clicked, this, &CLayoutListDlg::OnMoveDown);
    connect(show, &QAbstractButton::clicked, this, &CLayoutListDlg::OnShow);

    // One icon per pattern of the pattern file the surfaces read.
    CDisplayPatternSet patterns;
    patterns.Load(GetProgramIniPath(kDefaultPatternFileName));
    // m_icons is indexed by pattern number, so each pattern adds exactly one icon, even a blank
    // one. It must be complete before Fill looks icons up.
    for (int i = 0; i < patterns.GetCount(); ++i)
        m_icons.push_back(PatternIcon(patterns.GetPattern(i)));
    Fill();
}

// Covers a dialog destroyed without passing through done(); after done() the call does nothing.
CLayoutListDlg::~CLayoutListDlg() { Close(); }

void CLayoutListDlg::Fill()
{
    // Dropping to zero rows first deletes the old items and the selection with them, which is why
    // callers select a row again after Fill.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(m_layouts.size()));
    for (int i = 0; i < static_cast<int>(m_layouts.size()); ++i) {
        const CDisplayLayout& layout = m_layouts[static_cast<size_t>(i)];
        auto* icon = new QTableWidgetItem;
        const int pattern = layout.GetPatternIndex();
        // A layout whose pattern has no icon keeps an empty icon cell; its pattern number is still
        // stored in the item.
        if (pattern >= 0 && pattern < static_cast<int>(m_icons.size()))
            icon->setIcon(QIcon(QPixmap::fromImage(m_icons[static_cast<size_t>(pattern)])));
        icon->setData(Qt::UserRole, pattern);
        m_list->setItem(i, kColumnIcon, icon);
        m_list->setItem(i, kColumnNumber, new QTableWidgetItem(QString::number(i + 1)));
        m_list->setItem(i, kColumnName, new QTableWidgetItem(AnsiToQString(layout.GetName())));
        // The item has to exist before SetDwellText runs, since that skips a row without one.
        m_list->setItem(i, kColumnDwell, new QTableWidgetItem);
        SetDwellText(i);
    }
}

void CLayoutListDlg::SetDwellText(int row)
{
    if (QTableWidgetItem* item = m_list->item(row, kColumnDwell))
        item->setText(QStringLiteral("%1s").arg(m_layouts[static_cast<size_t>(row)].GetTime()));
}

int CLayoutListDlg::Selected() const { return GetSelectedListItem(m_list); }

// Selects one row, or none when the row is out of range, as with the -1 that OnRemove passes once
// the list is empty.
void CLayoutListDlg::Select(int row)
{
    m_list->clearSelection();
    if (row >= 0 && row < m_list->rowCount()) {
        m_list->setCurrentCell(row, kColumnName);
        m_list->selectRow(row);
    }
}

// Takes the surface's current layout into the list: appended when no row is selected, otherwise
// put in place of the selected row after a question.
void CLayoutListDlg::OnAdd()
{
    CDisplaySurface* surface = m_display ? m_display->GetSurface() : nullptr;
    if (!surface)
        return;
    CDisplayLayout layout = surface->GetCurrentLayout();
    if (layout.GetName().empty())
        layout.SetName("L1");
    const int row = Selected();
    if (row < 0) {
        m_layouts.push_back(layout);
        Fill();
        Select(static_cast<int>(m_layouts.size()) - 1);
        return;
    }
    if (m_question(sett_text::kReplaceSelected) != IDYES)
        return;
    CDisplayLayout& old = m_layouts[static_cast<size_t>(row)];
    // The replaced row keeps its name and dwell time. Both are taken over before the assignment
    // below overwrites them, so a default name set above does not survive here.
    layout.SetName(old.GetName());
    layout.SetTime(old.GetTime());
    old = layout;
    Fill();
    Select(row);
}

void CLayoutListDlg::OnRemove()
{
    const int row = Selected();
    if (row < 0 || m_question(sett_text::kRemoveSelected) != IDYES)
        return;
    m_layouts.erase(m_layouts.begin() + row);
    Fill();
    // The selection stays at the same position or falls back to the new last row: removing row 2
    // of rows 0 to 2 selects min(2, 1) = 1.
    Select(std::min(row, static_cast<int>(m_layouts.size()) - 1));
}

void CLayoutListDlg::OnMoveUp()
{
    const int row = Selected();
    // Covers both no selection, which is negative, and the top row, which has nothing above it.
    if (row <= 0)
        return;
    std::swap(m_layouts[static_cast<size_t>(row)], m_layouts[static_cast<size_t>(row - 1)]);
    Fill();
    Select(row - 1);
}

void CLayoutListDlg::OnMoveDown()
{
    const int row = Selected();
    if (row < 0 || row + 1 >= static_cast<int>(m_layouts.size()))
        return;
    std::swap(m_layouts[static_cast<size_t>(row)], m_layouts[static_cast<size_t>(row + 1)]);
    Fill();
    Select(row + 1);
}

void CLayoutListDlg::OnShow()
{
    const int row = Selected();
    CDisplaySurface* surface = m_display ? m_display->GetSurface() : nullptr;
    if (row < 0 || !surface)
        return;
    // The surface changes at once, from the working copy, so edits not yet stored by OK can be
    // looked at.
    surface->SetLayout(0, m_layouts[static_cast<size_t>(row)]);
}

void CLayoutListDlg::PlaceEdit(QLineEdit* edit, int row, int column)
{
    // visualRect answers in the viewport's coordinates, but the edits are children of the dialog,
    // so the corner is mapped before use.
    const QRect cell = m_list->visualRect(m_list->model()->index(row, column));
    const QPoint topLeft = m_list->viewport()->mapTo(this, cell.topLeft());
    edit->setGeometry(QRect(topLeft, cell.size()).adjusted(0, 3, 0, -3));
    edit->show();
    edit->raise();
    // The edit needs the focus, because losing it later is what triggers the commit.
    edit->setFocus();
    edit->selectAll();
}

void CLayoutListDlg::OnDoubleClick(int row, int column)
{
    if (row < 0 || row >= static_cast<int>(m_layouts.size()))
        return;
    const CDisplayLayout& layout = m_layouts[static_cast<size_t>(row)];
    if (column == kColumnName) {
        m_nameEdit->setText(AnsiToQString(layout.GetName()));
        PlaceEdit(m_nameEdit, row, column);
    } else if (column == kColumnDwell) {
        m_dwellEdit->setText(QString::number(layout.GetTime()));
        PlaceEdit(m_dwellEdit, row, column);
    }
    // Set only after PlaceEdit: moving the focus there can commit the other edit, which must still
    // find its own row here and then resets it to -1. For the icon and number columns no edit
    // opens, so the value goes unused.
    m_editedRow = row;
}

void CLayoutListDlg::CommitName()
{
    // Hiding a focused edit makes Qt move the focus on and send another FocusOut. The edit is no
    // longer visible by then, so eventFilter does not commit a second time.
    m_nameEdit->hide();
    if (m_editedRow < 0 || m_editedRow >= static_cast<int>(m_layouts.size()))
        return;
    m_layouts[static_cast<size_t>(m_editedRow)].SetName(QStringToAnsi(m_nameEdit->text()));
    if (QTableWidgetItem* item = m_list->item(m_editedRow, kColumnName))
        item->setText(m_nameEdit->text());
    m_editedRow = -1;
}

void CLayoutListDlg::CommitDwell()
{
    m_dwellEdit->hide();
    if (m_editedRow < 0 || m_editedRow >= static_cast<int>(m_layouts.size()))
        return;
    // The layout clamps the time to 1..99 s; the list shows what it kept.
    m_layouts[static_cast<size_t>(m_editedRow)].SetTime(std::atoi(QStringToAnsi(m_dwellEdit->text()).c_str()));
    // The text is rebuilt from the stored value, not the typed one: an emptied field reads as 0
    // and shows "1s", and 250 shows "99s".
    SetDwellText(m_editedRow);
    m_editedRow = -1;
}

bool CLayoutListDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_nameEdit && m_nameEdit->isVisible())
            CommitName();
        else if (watched == m_dwellEdit && m_dwellEdit->isVisible())
            CommitDwell();
    }
    // The event is passed on in every case, so the edit still does its own focus handling.
    return CBaseDialog::eventFilter(watched, event);
}

void CLayoutListDlg::mousePressEvent(QMouseEvent* event)
{
    // A press on the dialog's own area takes no focus: move it to the list
    // so that an open edit commits.
    if (event->button() == Qt::LeftButton && (m_nameEdit->hasFocus() || m_dwellEdit->hasFocus()))
        m_list->setFocus();
    CBaseDialog::mousePressEvent(event);
}

void CLayoutListDlg::OnOK()
{
    // OK can be triggered while an edit is still open, for instance from the keyboard. Committing
    // first puts the typed text into the list that SetLayouts receives.
    if (m_nameEdit->isVisible())
        CommitName();
    if (m_dwellEdit->isVisible())
        CommitDwell();
    if (m_display)
        m_display->GetLayoutList()->SetLayouts(m_layouts);
    done(IDOK);
}

void CLayoutListDlg::Close()
{
    // Runs once, as both done() and the destructor call it; a second run could restart a sequencer
    // that was stopped in the meantime.
    if (m_closed)
        return;
    m_closed = true;
    if (m_display && m_sequencerWasRunning)
        m_display->GetSequencer()->SetRunning(true);
}

void CLayoutListDlg::done(int result)
{
    // OK and Cancel both end here. On OK the new layouts are already stored, so the sequencer
    // restarts with them in place.
    Close();
    CBaseDialog::done(result);
}
