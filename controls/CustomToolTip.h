#pragma once
// CCustomToolTip: a tracking tooltip that its owner shows, fills and moves
// itself (the tip never follows the mouse on its own). The owner moves it
// along with the mouse and gives it the text of the item under the cursor.
//
// The tip is a frameless tool window sized to its text; MoveTo places its top
// left corner at the owner's window origin + (x + 20, y + 10) and then moves
// it, size kept, onto the monitor nearest to it, so that a tip near a screen
// edge stays whole on that monitor.
//
// The tip window is a child of the owner in Qt's sense: it goes with the
// owner, and this object may outlive it (its calls then do nothing).
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <QPointer>

#include <string>

class QLabel;
class QWidget;

class CCustomToolTip {
public:
    CCustomToolTip() = default;
    ~CCustomToolTip();
    CCustomToolTip(const CCustomToolTip&) = delete;
    CCustomToolTip& operator=(const CCustomToolTip&) = delete;

    // Creates the (hidden) tip for that owner with an empty text. A second
    // Create replaces the first tip. FALSE without an owner.
    BOOL Create(QWidget* owner);
    // Shows or hides the tip where it was last placed.
    void Activate(BOOL show);
    void SetText(const std::string& text);
    // Longer texts wrap at this width; 0 or less: no limit (the default).
    void SetMaxTipWidth(int width);
    // x and y in the owner's client coordinates.
    void MoveTo(int x, int y);
    void MoveTo(const POINT* p);

    QWidget* GetOwner() const { return m_owner; }
    bool IsActive() const;
    std::string GetText() const { return m_text; }
    // The tip's rectangle on the screen (empty before Create).
    RECT GetTipRect() const;
    // The tip window itself, for screenshots; null before Create.
    QWidget* GetTipWindow() const;

private:
    void Resize();

    QPointer<QWidget> m_owner;
    QPointer<QLabel> m_tip;
    std::string m_text;
    int m_maxWidth = 0;
};
