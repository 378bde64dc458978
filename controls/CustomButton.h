#pragma once
// CCustomButton: the owner-drawn push button of every dialog, panel and
// button box. It paints its face in the theme colours (a rounded gradient
// face, or a flat face that shows a frame only while hovered), an icon pair
// or a bitmap pair beside an optional caption, keeps a checked state (flipped
// by each click in toggle mode), tracks hover, carries its own tooltip and
// posts caller-chosen window messages when it is pressed, right-clicked or
// double-clicked.
//
// paintEvent draws the current state only; every setter that changes what is
// drawn calls update(). In toggle mode the button flips its state before any
// other receiver of clicked() runs, so handlers read the new state.
//
// GUI thread only.

#include "controls/CustomButtonBox.h"
#include "controls/WindowNotify.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>
#include <QPushButton>

#include <string>

class CDrawContext;

class CCustomButton : public QPushButton, public ICustomBoxButton {
    Q_OBJECT
public:
    explicit CCustomButton(QWidget* parent = nullptr);
    ~CCustomButton() override;

    // Creation in code: parent, control id, rectangle {0, 0, 10, 10}, shown
    // with an empty caption. Callers move it afterwards. Always TRUE.
    BOOL CreateButton(QWidget* parent, UINT id);

    // Images. Icon and bitmap ids are numbered resources of the current
    // resource module or the program; a missing one leaves no image.
    void SetIcons(UINT iconId, UINT checkedIconId, BOOL drawFace);
    void SetIcon(int reserved, UINT iconId, BOOL drawFace);
    void SetIconHandles(const QImage& icon, const QImage& checkedIcon, BOOL drawFace);
    void SetBitmapsById(UINT bitmapId, UINT checkedBitmapId, BOOL drawFace);
    // A bitmap pair takes precedence over the icons. Pictures are values
    // here, so "owned" only records the caller's wish.
    void SetBitmaps(const QImage& bitmap, const QImage& checkedBitmap, BOOL drawFace, BOOL owned);
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }

    // Checked state; each setter repaints.
    BOOL IsChecked() const { return m_checked; }
    void Check() { SetCheck(TRUE); }
    void Uncheck() { SetCheck(FALSE); }
    void SetCheck(BOOL check);
    void ToggleCheck() { SetCheck(!m_checked); }
    void SetToggleMode(BOOL toggle) { m_toggleMode = toggle != FALSE; }
    BOOL GetToggleMode() const { return m_toggleMode; }
    void SetCentred(BOOL centred) { m_centred = centred != FALSE; }

    void SetTooltipText(const std::string& text);
    void SetTooltipTextById(UINT stringId);

    // The pressed state, as BM_SETSTATE sets it: a change posts the state
    // notification with wParam = the new state.
    void SetState(BOOL pressed);
    void SetStateNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
    void SetLButtonDownNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
    void SetRButtonUpNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
    void SetDblClickNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam);

    // Read-outs for the owner and the tests.
    BOOL IsHover() const { return m_hover; }
    BOOL GetDrawFace() const { return m_drawFace; }
    SIZE GetImageSize() const;
    std::string GetCaption() const;

    // What a button box does with the button.
    bool IsBoxButtonEnabled() const override { return isEnabled(); }
    void EnableBoxButton(bool enable) override { setEnabled(enable); }
    void ShowBoxButton(bool show) override { setVisible(show); }
    void MoveBoxButton(const RECT& r) override;
    RECT GetBoxButtonRect() const override { return FromQRect(geometry()); }
    void SetBoxButtonChecked(bool checked) override { SetCheck(checked); }
    void RepaintBoxButton() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Draws the whole face into the item rectangle; derived buttons may add.
    virtual void DrawItem(CDrawContext& dc, const RECT& item);

private:
    void OnClicked();
    void NotifyPressedState(bool pressed);

    bool m_checked = false;
    bool m_centred = true;
    bool m_toggleMode = false;
    bool m_hover = false;
    bool m_drawFace = true;
    COLORREF m_backgroundColor = 0;
    bool m_bitmapsOwned = true;
    QImage m_checkedIcon;
    QImage m_icon;
    QImage m_checkedBitmap;
    QImage m_bitmap;
    CWindowNotify m_stateNotify;
    CWindowNotify m_rButtonUpNotify;
    CWindowNotify m_lButtonDownNotify;
    CWindowNotify m_dblClickNotify;
    bool m_lastPressedState = false;
    bool m_inDoubleClick = false;
};

// CCustomTipButton: a small flat "information" button whose tooltip is a
// titled balloon. Its text is the template's: a title, "\r\n", and the tip
// (without "\r\n" the whole text is the tip and the title is empty); the
// button itself shows the information glyph.
class CCustomTipButton : public CCustomButton {
    Q_OBJECT
public:
    explicit CCustomTipButton(QWidget* parent = nullptr);
    // Sets up the tip from the template text, as attaching does.
    void SetTemplateText(const std::string& text);
    const std::string& GetTipTitle() const { return m_tipTitle; }
    const std::string& GetTipText() const { return m_tipText; }

private:
    std::string m_tipTitle;
    std::string m_tipText;
};
