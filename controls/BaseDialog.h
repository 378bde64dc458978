#pragma once
// CBaseDialog: the base of every dialog, page and panel window of both
// programs. Top-level dialogs have no system frame: this class draws their
// caption tab (with an optional icon and a shadowed bold caption) and a
// light-and-dark frame line, and moves the window when its caption tab is
// dragged. Child dialogs (pages and panels inside another window) draw no
// frame and never drag; only the colours apply to them.
//
// DoModal is exec(). The template id is kept as data; dialogs build their
// controls in code at the template's positions (DialogUnits.h).
//
// Every dialog owns a message-only window (platform/msg) made with it and
// destroyed with it: its handle (GetSafeHwnd) is what the dialog is addressed
// by in messages. Tab strips send their pages the page message through it,
// model notifiers and controls post their notices to it, and its timers tick
// on it; all of them arrive in the virtual OnMessage, on the GUI thread.
//
// GUI thread only.

#include "platform/msg/Window.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/GdiTypes.h"

#include <QDialog>
#include <QFont>
#include <QImage>

#include <string>

class QAbstractItemView;
class QLineEdit;

class CBaseDialog : public QDialog, private IMessageHandler {
    Q_OBJECT
public:
    // A top-level dialog (modal or modeless) of that template.
    explicit CBaseDialog(UINT templateId, QWidget* parent = nullptr);
    // A page created later inside another window.
    CBaseDialog();
    ~CBaseDialog() override;

    UINT GetTemplateId() const { return m_templateId; }

    // The drawn caption. A non-zero icon id replaces the caption icon (a
    // missing resource leaves none); a changed text repaints at once, an
    // icon change alone shows at the next repaint.
    void SetTitle(const std::string& text, UINT iconId);
    const std::string& GetTitle() const { return m_caption; }
    void SetFrameLines(BOOL on) { m_frameLines = on != FALSE; }
    BOOL GetFrameLines() const { return m_frameLines; }
    bool HasCaptionIcon() const { return !m_captionIcon.isNull(); }

    // The caption tab area in client coordinates (empty until the first paint
    // of a top-level dialog) and whether a drag is in progress.
    RECT GetDragStrip() const { return m_dragStrip; }
    bool IsDragging() const { return !IsRectEmpty(&m_dragWindowRect); }

    // Draws the caption tab and the frame; nothing for a child window.
    // Derived dialogs that draw more call it first.
    virtual void DrawFrame(CDrawContext& dc);

    // Handlers of the left button and mouse moves, for derived dialogs that
    // handle the mouse themselves; the point is in client coordinates.
    void BeginDragMove(POINT client);
    void DragMove(POINT client);
    void EndDragMove();

    // Runs the dialog modally; the dialog's result code.
    int DoModal() { return exec(); }

    // The dialog's message window: messages sent or posted to it, and its
    // timers (SetTimer on this handle), reach OnMessage. Valid from
    // construction until the dialog object is destroyed; afterwards posts to
    // it fail harmlessly.
    HWND GetSafeHwnd() const { return m_messageWindow.GetSafeHwnd(); }

protected:
    // A message sent or posted to GetSafeHwnd(), or its WM_TIMER, on the GUI
    // thread. The window's own creation and destruction messages are not
    // passed on. Answers 0 here.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyColours();
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) final;

    UINT m_templateId = 0;
    bool m_frameLines = true;
    QImage m_captionIcon;
    std::string m_caption = "Untitled";
    QFont m_captionFont;
    RECT m_dragWindowRect{};
    POINT m_dragStart{};
    RECT m_dragStrip{};
    // Last member: made after the rest of the dialog's state, destroyed first.
    CMessageWindow m_messageWindow{this};
};

// The message window of a widget that is a dialog; null for any other
// widget (or none).
HWND GetDialogHwnd(const QWidget* widget);
// The nearest dialog among the widget's ancestors (the widget itself not
// included); null when there is none.
CBaseDialog* FindParentDialog(const QWidget* widget);

// The dialogs' font: the template font "MS Shell Dlg" 8.
QFont DialogFont(int pointSize = 8);

// List helpers for report lists (tree or table views), rows as items.
// The first selected row, -1 when none.
int GetSelectedListItem(const QAbstractItemView* list);
// A valid row is selected and scrolled into view (in a single-selection
// list it replaces the selected row); any other index clears the selection
// of the first selected row.
void SelectListItem(QAbstractItemView* list, int index);
// Full-row selection, the field and text colours, the flat scroll bars;
// with autosizeColumns every column is sized to its header and contents and
// the last one stretched to the list's width.
void ApplyListCtrlTheme(QAbstractItemView* list, BOOL autosizeColumns);
// Text margins of the dialogs' edit fields.
void SetEditTextMargins(QLineEdit* edit);
// The control's rectangle in the dialog's client coordinates; all zero when
// the dialog has no such control.
void GetControlRect(const QWidget* dialog, RECT* out, UINT controlId);
// The folder picker; empty when cancelled.
std::string BrowseForFolder();
