#pragma once
// CCustomButtonBox: lays out a group of buttons of one size in a grid on
// their parent, in rows or in columns of a given length, from an origin and
// with a spacing. A disabled button is also hidden and leaves no gap; the
// whole group can be shown or hidden at once, and one button can be marked
// as the checked one of the group.
//
// It is not a widget and owns no button: the owner creates the buttons,
// adds them and destroys them after the box. The box sees a button only
// through the small ICustomBoxButton interface, which CCustomButton
// implements; positions are in the parent's client coordinates.
//
// GUI thread only.

#include "platform/ui/GdiTypes.h"

#include <vector>

class ICustomBoxButton {
public:
    virtual bool IsBoxButtonEnabled() const = 0;
    virtual void EnableBoxButton(bool enable) = 0;
    virtual void ShowBoxButton(bool show) = 0;
    // Moves and sizes the button and repaints it.
    virtual void MoveBoxButton(const RECT& r) = 0;
    virtual RECT GetBoxButtonRect() const = 0;
    virtual void SetBoxButtonChecked(bool checked) = 0;
    virtual void RepaintBoxButton() = 0;

protected:
    ~ICustomBoxButton() = default;
};

class CCustomButtonBox {
public:
    // Arrangements.
    static constexpr int kColumns = 0;
    static constexpr int kRows = 1;

    CCustomButtonBox() = default;
    virtual ~CCustomButtonBox() = default;
    CCustomButtonBox(const CCustomButtonBox&) = delete;
    CCustomButtonBox& operator=(const CCustomButtonBox&) = delete;

    // Appends the button; FALSE (nothing changes) when it is in the box
    // already. No layout.
    BOOL Add(ICustomBoxButton* button);
    // The enabled buttons in box order, placed row by row (kRows: perLine
    // from left to right, then the next row) or column by column (kColumns);
    // with any other arrangement all of them at (0, 0). Disabled buttons
    // keep their place on screen.
    void Layout();
    // Each stores its values (sizes at least 1) and lays out again.
    void SetOrigin(int x, int y);
    void SetButtonSize(int width, int height);
    void SetArrangement(int arrangement, int perLine);
    // Stores the spacing only; the next layout uses it.
    void SetSpacing(int spacing) { m_spacing = spacing; }
    // Shows every enabled button, or hides them all.
    void Show(BOOL visible);
    // FALSE when the button is not in the box. A disabled button is hidden;
    // an enabled one is shown while the box is visible.
    BOOL EnableButton(ICustomBoxButton* button, BOOL enable, BOOL relayout);
    // That button checked, every other one unchecked (all of them for a
    // button outside the box).
    void SetCheckedButton(const ICustomBoxButton* button);
    // The union of the enabled buttons' rectangles; empty when none.
    void GetBoundingRect(RECT* out) const;

    BOOL IsVisible() const { return m_visible; }
    POINT GetOrigin() const { return POINT{m_originX, m_originY}; }
    SIZE GetButtonSize() const { return SIZE{m_buttonWidth, m_buttonHeight}; }
    int GetSpacing() const { return m_spacing; }
    int GetArrangement() const { return m_arrangement; }
    int GetPerLine() const { return m_perLine; }
    const std::vector<ICustomBoxButton*>& GetButtons() const { return m_buttons; }

private:
    bool Contains(const ICustomBoxButton* button) const;

    BOOL m_visible = TRUE;
    int m_originX = 0;
    int m_originY = 0;
    int m_spacing = 0;
    int m_arrangement = kColumns;
    int m_perLine = 1;
    int m_buttonWidth = 24;
    int m_buttonHeight = 24;
    std::vector<ICustomBoxButton*> m_buttons;
};
