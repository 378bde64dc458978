#pragma once
// The dome settings window. CDomePanelsDlg is the modal window (OK, Apply,
// Cancel and one tab); its tab holds CDomeDlg, the settings page: which
// joystick is read and its dead zone, a live test view of that joystick,
// and the keyboard, joystick and mouse binding pages of the binding set
// chosen in the mode box. Nothing reaches CDomeControlInput before Apply,
// OK or a switch of the edited set (which saves the pages into the set left
// and loads the set chosen).
//
// The test view is drawn every 200 ms (timer 1 of the page) off-screen from
// a direct read of the joystick: the six axes as bars, the pressed buttons,
// the dead zone as a circle whose outline blinks while the raw stick lies
// outside it, a cross at the raw stick point, or the read's error text.
//
// GUI thread only.

#include "client/dome/ui/DomeBindingPages.h"
#include "controls/BaseDialog.h"
#include "controls/TabPageStrip.h"

#include <QImage>
#include <QWidget>

#include <memory>

class CCustomButton;
class CCustomSlider;
class CDomeControlInput;
class QComboBox;

// The test view: shows the picture the page drew last.
class CJoystickTestView : public QWidget {
    Q_OBJECT
public:
    explicit CJoystickTestView(QWidget* parent) : QWidget(parent) {}
    void SetPicture(const QImage& picture)
    {
        m_picture = picture;
        update();
    }
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

class CDomeDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT_PTR kTestViewTimer = 1;
    static constexpr UINT kTestViewPeriodMs = 200;

    CDomeDlg();
    ~CDomeDlg() override;

    // Keeps the input object, becomes a child of parent over the area, builds
    // its controls and pages, starts the test view's timer and loads.
    BOOL CreatePage(CDomeControlInput* input, const RECT& area, QWidget* parent);
    // The input object's joystick and dead zone, and the current set into
    // the three pages.
    void Load();
    // The joystick choice (opened), the dead zone, and the pages into the
    // current set.
    virtual void Apply();

    // Draws the test view's picture for the page's current choice; the
    // timer does this five times a second.
    QImage DrawTestPicture();

    DWORD GetCurrentSet() const { return m_currentSet; }
    CCustomButton* JoystickButton(int index) const { return index == 0 ? m_joystick1 : m_joystick2; }
    CCustomSlider* DeadZoneSlider() const { return m_deadZone; }
    CJoystickTestView* TestView() const { return m_testView; }
    QComboBox* ModeCombo() const { return m_modeCombo; }
    CTabPageStrip& Tabs() { return m_tabs; }
    CDomeKeyboardDlg* KeyboardPage() const { return m_keyboard.get(); }
    CDomeJoystickDlg* JoystickPage() const { return m_joystickPage.get(); }
    CDomeMouseDlg* MousePage() const { return m_mouse.get(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnJoystickButton(int index);
    void OnModeChanged(int index);
    // 0, 1, or kNoJoystick when neither button is checked.
    DWORD CheckedJoystick() const;

    QWidget* m_frame = nullptr;
    CCustomSlider* m_deadZone = nullptr;
    CJoystickTestView* m_testView = nullptr;
    CDomeControlInput* m_input = nullptr;
    CCustomButton* m_joystick1 = nullptr;
    CCustomButton* m_joystick2 = nullptr;
    CTabPageStrip m_tabs;
    std::unique_ptr<CDomeKeyboardDlg> m_keyboard;
    std::unique_ptr<CDomeJoystickDlg> m_joystickPage;
    std::unique_ptr<CDomeMouseDlg> m_mouse;
    DWORD m_currentSet = 0;
    QComboBox* m_modeCombo = nullptr;
};

class CDomePanelsDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kApplyId = 1125;

    CDomePanelsDlg(CDomeControlInput* input, QWidget* parent = nullptr);
    ~CDomePanelsDlg() override;

    CDomeDlg& Page() { return m_page; }
    CCustomButton* OkButton() const { return m_ok; }
    CCustomButton* ApplyButton() const { return m_apply; }
    CCustomButton* CancelButton() const { return m_cancel; }

    void accept() override;  // OK: Apply, then close

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_frame = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    CCustomButton* m_apply = nullptr;
    CTabPageStrip m_tabs;
    CDomeDlg m_page;
    CDomeControlInput* m_input;
};
