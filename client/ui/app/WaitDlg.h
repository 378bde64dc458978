#pragma once
// CWaitDlg: the small modeless message window of the main dialog. It tells
// the operator what a long operation is doing ("Please wait ..." by
// default) and, when the caller wants an answer, offers Cancel or Close, or
// Yes and No; the click is posted back to the caller as a window message
// (wParam 1 for Yes, 0 for No, Cancel, Close and Escape). It can hide itself
// after a number of seconds (timer 112).
//
// A new Show replaces text, buttons, target and timer of the one before: a
// timer still running from an earlier Show is stopped, so it cannot hide
// the new text.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"

#include <QLabel>
#include <QTimer>

#include <string>

inline constexpr UINT IDD_WAIT_DLG = 373;
inline constexpr UINT IDC_WAIT_TEXT = 1223;
inline constexpr UINT IDC_WAIT_YES = 1089;
inline constexpr UINT IDC_WAIT_CANCEL = 1088;
inline constexpr UINT IDC_WAIT_NO = 1091;
inline constexpr UINT IDS_WAIT_CLOSE = 455;

class CWaitDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kHideTimerId = 112;
    enum Kind : int { kKindCancel = 0, kKindClose = 1, kKindYesNo = 2 };

    explicit CWaitDlg(QWidget* parent = nullptr);
    ~CWaitDlg() override;

    // Makes the window (hidden) a child window of parent, with its caption.
    BOOL Create(QWidget* parent);

    // Disabling hides the window at once; Show does nothing while disabled.
    void SetEnabled(BOOL enabled);
    BOOL IsEnabled() const { return m_enabled; }
    void Show(const std::string& text, HWND target, UINT message, LPARAM lParam, int kind, int seconds);

    // The answers (the buttons' clicks, Escape and the timer end here).
    void OnYes();
    void OnNo();
    void OnHideTimer();
    void reject() override; // Escape: as No

    // Read-outs for the owner and the tests.
    QLabel* TextLabel() { return m_text; }
    CCustomButton* YesButton() { return m_yes; }
    CCustomButton* NoButton() { return m_no; }
    CCustomButton* CancelButton() { return m_cancel; }
    bool IsHideTimerActive() const { return m_hideTimer.isActive(); }
    int GetHideTimerInterval() const { return m_hideTimer.interval(); }
    HWND GetTarget() const { return m_target; }
    UINT GetMessage() const { return m_message; }

private:
    void Answer(WPARAM answer);

    QLabel* m_text = nullptr;
    BOOL m_enabled = TRUE;
    HWND m_target = nullptr;
    UINT m_message = 0;
    LPARAM m_lParam = 0;
    CCustomButton* m_no = nullptr;
    CCustomButton* m_yes = nullptr;
    CCustomButton* m_cancel = nullptr;
    QTimer m_hideTimer;
};
