/*
 * Provides the shared look and behaviour of the program's dialogs on top of QDialog, plus free
 * helpers for lists, edit fields and control positions. Construction sets fonts and theme colours;
 * each paint of a top-level dialog then draws the caption tab and edge lines and records the strip
 * by which the window can be dragged. The mouse handlers depend on that recorded strip, so
 * painting feeds dragging. Window messages pass through a filter to a virtual handler that derived
 * dialogs override. The list helpers work through Qt's selection model and the same theme colours.
 */
#include "controls/BaseDialog.h"

#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiServices.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

QFont DialogFont(int pointSize)
{
    // The font helper takes tenths of a point, so a pointSize of 8 is passed as 80.
    return MakePointFont(pointSize * 10, "MS Shell Dlg");
}

CBaseDialog::CBaseDialog(UINT templateId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_templateId(templateId)
{
    // The caption has its own font, 100 tenths or 10 points bold, kept apart from the widget font
    // that child controls inherit. DrawFrame both measures and draws with it.
    m_captionFont = MakePointFont(100, "Tahoma", FW_BOLD);
    setFont(DialogFont());
    ApplyColours();
}

// Sets no template id and does not ask for a frameless window. Once the dialog is placed inside a
// parent as a plain widget, isWindow() is false and DrawFrame draws no caption or edges.
CBaseDialog::CBaseDialog() : QDialog(nullptr, Qt::Widget)
{
    m_captionFont = MakePointFont(100, "Tahoma", FW_BOLD);
    setFont(DialogFont());
    ApplyColours();
}

CBaseDialog::~CBaseDialog()
{
    // No message reaches a half-destroyed dialog: the window goes first.
    m_messageWindow.Destroy();
}

LRESULT CBaseDialog::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window is created in the constructor and destroyed in the
    // destructor, where a virtual call would not reach the derived dialog.
    if (message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY)
        return 0;
    return OnMessage(message, wParam, lParam);
}

// Default for dialogs that handle no messages: everything is answered with 0. The creation and
// destruction messages are filtered out before this point, so an override never sees them.
LRESULT CBaseDialog::OnMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

HWND GetDialogHwnd(const QWidget* widget)
{
    // qobject_cast gives null both for a null widget and for one that is not a CBaseDialog, so
    // either case ends in a null handle.
    const auto* dialog = qobject_cast<const CBaseDialog*>(widget);
    return dialog ? dialog->GetSafeHwnd() : nullptr;
}

CBaseDialog* FindParentDialog(const QWidget* widget)
{
    // The walk starts at the parent, so a dialog passed in is never returned as its own parent.
    // The nearest enclosing dialog wins; a null widget skips the loop.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<CBaseDialog*>(w))
            return dialog;
    return nullptr;
}

void CBaseDialog::ApplyColours()
{
    // Dialog, static texts, buttons and scroll bars on theme colour 0 with
    // text colour 1; edit fields and lists on theme colour 4.
    QPalette p = palette();
    // Qt keeps separate colours for each group. Setting all three keeps the dialog from changing
    // colour when it loses focus or a control is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, ToQColor(ThemeColor(0)));
        p.setColor(group, QPalette::WindowText, ToQColor(ThemeColor(1)));
        p.setColor(group, QPalette::Button, ToQColor(ThemeColor(0)));
        p.setColor(group, QPalette::ButtonText, ToQColor(ThemeColor(1)));
        p.setColor(group, QPalette::Base, ToQColor(ThemeColor(4)));
        p.setColor(group, QPalette::AlternateBase, ToQColor(ThemeColor(4)));
        p.setColor(group, QPalette::Text, ToQColor(ThemeColor(1)));
    }
    setPalette(p);
    // Makes Qt fill the background with the Window colour before paintEvent. An embedded dialog
    // relies on this, since DrawFrame paints nothing for it.
    setAutoFillBackground(true);
}

void CBaseDialog::SetTitle(const std::string& text, UINT iconId)
{
    // An id of 0 keeps the icon loaded earlier, so the text can be changed alone.
    if (iconId != 0)
        m_captionIcon = LoadResourceIcon(iconId);
    if (text != m_caption) {
        m_caption = text;
        // The repaint also makes DrawFrame measure the new text and resize the drag strip to
        // match.
        update();
    }
}

void CBaseDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    DrawFrame(dc);
}

void CBaseDialog::DrawFrame(CDrawContext& dc)
{
    if (!isWindow())
        return;  // a child window: colours only
    // The caption font must be selected before GetTextExtent, or the tab and the drag strip would
    // be sized for another font. The old font, brush and pen are kept for restoring at the end.
    const QFont oldFont = dc.SelectFont(m_captionFont);
    const CBrush oldBrush = dc.SelectBrush(CBrush::Solid(ThemeColor(24)));
    const CPen oldPen = dc.SelectPen(CPen::Null());
    const SIZE extent = dc.GetTextExtent(std::string_view(m_caption));
    const int cx = extent.cx, cy = extent.cy;

    // The caption tab: only the lower right, rounded corner of this shape
    // lies inside the window.
    if (!m_caption.empty())
        dc.RoundRect(-40, -40, cx + 65, cy + 7, 40, 60);

    if (m_frameLines) {
        const int w = width(), h = height();
        // One unbroken path in two colours: the left and top edges use colour 21, then the pen
        // changes and the right and bottom edges continue from the current point. The -1 keeps the
        // lines on the last pixel column and row inside the window.
        dc.SelectPen(CPen::Solid(ThemeColor(21)));
        dc.MoveTo(0, h - 1);
        dc.LineTo(0, 0);
        dc.LineTo(w - 1, 0);
        dc.SelectPen(CPen::Solid(ThemeColor(22)));
        dc.LineTo(w - 1, h - 1);
        dc.LineTo(0, h - 1);
    }

    // This is the area BeginDragMove tests, in client coordinates. For a text extent of 100 by 16
    // it is 150 wide and 23 high, while the tab reaches x = 165. It is set even when the caption
    // is empty.
    m_dragStrip = RECT{0, 0, cx + 50, cy + 7};

    if (!m_caption.empty()) {
        dc.SetBkMode(TRANSPARENT);
        if (!m_captionIcon.isNull())
            dc.DrawIcon(3, 3, m_captionIcon, 24, 24);
        // The shadow is drawn first, one pixel right of and below the text, so the text lands on
        // top of it. The shift of about 30 pixels leaves room for the 24-pixel icon at x = 3.
        RECT shadow = m_dragStrip;
        OffsetRect(&shadow, 31, 2);
        dc.SetTextColor(ThemeColor(25));
        dc.DrawText(std::string_view(m_caption), shadow, DT_SINGLELINE | DT_VCENTER);
        RECT text = m_dragStrip;
        OffsetRect(&text, 30, 1);
        dc.SetTextColor(ThemeColor(23));
        dc.DrawText(std::string_view(m_caption), text, DT_SINGLELINE | DT_VCENTER);
    }

    dc.SelectFont(oldFont);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// ---------------------------------------------------------------- dragging

void CBaseDialog::BeginDragMove(POINT client)
{
    // Only a press inside the strip starts a drag. PtInRect leaves out the right and bottom edges.
    if (!PtInRect(&m_dragStrip, client))
        return;
    // This rectangle doubles as the drag flag: while it is not empty, DragMove moves the window.
    // The start point is stored in screen coordinates because client coordinates shift along with
    // the moving window.
    m_dragWindowRect = FromQRect(frameGeometry());
    m_dragStart = FromQPoint(mapToGlobal(ToQPoint(client)));
    grabMouse();
}

void CBaseDialog::DragMove(POINT client)
{
    if (IsRectEmpty(&m_dragWindowRect))
        return;
    const QPoint cursor = mapToGlobal(ToQPoint(client));
    // The position is always worked out from the start of the drag, so rounding or skipped events
    // do not add up. With the window's left at 200 and a start at x = 250, a cursor at 270 gives
    // 200 + 270 - 250 = 220.
    move(m_dragWindowRect.left + cursor.x() - m_dragStart.x, m_dragWindowRect.top + cursor.y() - m_dragStart.y);
}

void CBaseDialog::EndDragMove()
{
    // Must be read before the rectangle is cleared below, as the rectangle is the only record of a
    // drag.
    const bool wasDragging = !IsRectEmpty(&m_dragWindowRect);
    // The capture is released in every case, even after a click that did
    // not start a drag.
    releaseMouse();
    m_dragWindowRect = RECT{};
    m_dragStart = POINT{};
    if (wasDragging)
        update();  // repaint the whole window at its new place
}

void CBaseDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        BeginDragMove(FromQPoint(event->position().toPoint()));
    QDialog::mousePressEvent(event);
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Called for every move event; DragMove itself returns at once when no drag is running.
    DragMove(FromQPoint(event->position().toPoint()));
    QDialog::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        EndDragMove();
    QDialog::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- helpers

int GetSelectedListItem(const QAbstractItemView* list)
{
    if (!list || !list->selectionModel())
        return -1;
    // The selection model promises no order, so the lowest row is searched for: selected rows 7, 3
    // and 5 give 3. The result is -1 when nothing is selected.
    int first = -1;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    if (first < 0)  // views that select cells, not rows
        for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
            if (first < 0 || index.row() < first)
                first = index.row();
    return first;
}

void SelectListItem(QAbstractItemView* list, int index)
{
    if (!list || !list->model() || !list->selectionModel())
        return;
    QAbstractItemModel* model = list->model();
    if (index >= 0 && index < model->rowCount()) {
        const QModelIndex item = model->index(index, 0);
        // A single-selection list holds one selected row: the new one
        // replaces the old, as the list control does by itself.
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        if (list->selectionMode() == QAbstractItemView::SingleSelection)
            flags |= QItemSelectionModel::Clear;
        // Changes the selection only; the view's current item stays where it was.
        list->selectionModel()->select(item, flags);
        list->scrollTo(item, QAbstractItemView::EnsureVisible);
        return;
    }
    // An index out of range, such as -1, means deselect. Only the lowest selected row is cleared,
    // so in a multi-selection list the other rows stay selected.
    const int selected = GetSelectedListItem(list);
    if (selected >= 0)
        list->selectionModel()->select(model->index(selected, 0),
                                       QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void ApplyListCtrlTheme(QAbstractItemView* list, BOOL autosizeColumns)
{
    if (!list)
        return;
    // With whole rows selected, GetSelectedListItem finds its answer through selectedRows().
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette p = list->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, ToQColor(ThemeColor(4)));
        p.setColor(group, QPalette::Window, ToQColor(ThemeColor(4)));
        p.setColor(group, QPalette::Text, ToQColor(ThemeColor(1)));
    }
    list->setPalette(p);
    list->setAutoFillBackground(true);
    // Flat scroll bar on a light track, as the list's own.
    const QColor track = ToQColor(ThemeColor(1));
    const QColor handle = ToQColor(ThemeColor(3));
    // The track colour fills %1 and the handle colour %2, both as the hex text from name(). Zero
    // height removes the arrow buttons at the two ends.
    list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: %1; width: 14px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %2; min-height: 20px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }")
            .arg(track.name(), handle.name()));
    if (!autosizeColumns)
        return;
    // Every column fits its contents and header; the last one then fills
    // what is left of the list's width.
    if (auto* tree = qobject_cast<QTreeView*>(list); tree && tree->header()) {
        for (int c = 0; c < tree->header()->count(); ++c)
            tree->resizeColumnToContents(c);
        tree->header()->setStretchLastSection(true);
    } else if (auto* table = qobject_cast<QTableView*>(list); table && table->horizontalHeader()) {
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
    }
}

void SetEditTextMargins(QLineEdit* edit)
{
    // 5-pixel side margins, then a formatting rectangle 3 pixels inside the
    // field on every side, which is what the text ends up with.
    if (edit)
        edit->setTextMargins(3, 3, 3, 3);
}

// The result is in the dialog's client coordinates. It is cleared before the lookup, so an unknown
// id leaves an empty rectangle instead of old values.
void GetControlRect(const QWidget* dialog, RECT* out, UINT controlId)
{
    if (!out)
        return;
    *out = RECT{};
    const QWidget* control = GetDlgItem(dialog, controlId);
    if (!control)
        return;
    // mapTo adds up the offsets of all parents in between: a control at (10, 20) in a group box at
    // (100, 50) gives (110, 70). The dialog must be an ancestor of the control.
    const QPoint topLeft = control->mapTo(dialog, QPoint(0, 0));
    *out = FromQRect(QRect(topLeft, control->size()));
}

std::string BrowseForFolder()
{
    // When the service returns no value, the caller gets an empty string, so callers must check
    // for empty before using the path.
    return GetUiServices().dialogs->BrowseForFolder(nullptr, "", "").value_or(std::string());
}
