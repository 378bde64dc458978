#pragma once
// The launcher's windows: frmMain (the form shown while the pass runs),
// frmPassword (the start-up password), frmDisableDirectX (the DirectX
// notice with the pictures of its two steps, that counts down and closes
// itself unless the mouse moves over its background), frmWaitPleaseWindow (a
// top-most "please wait" with the busy pointer) and frmDisableCtrlS (never
// shown: it holds the global key Win+A while it lives).
//
// GUI thread only.

#include <QDialog>
#include <QWidget>

#include "launcher/ui/HotkeySubclass.h"
#include "launcher/ui/VBHotKey.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace zem::launcher {

class CMainForm : public QWidget {
    Q_OBJECT
public:
    explicit CMainForm(QWidget* parent = nullptr);
};

class CPasswordForm : public QDialog {
    Q_OBJECT
public:
    // key: the scrambling key text ("" accepts nothing).
    CPasswordForm(std::string key, QWidget* parent = nullptr);
    // Whether the password was accepted.
    bool PasswordOK() const { return m_ok; }
    QLineEdit* PasswordField() const { return m_password; }
    // The OK button's action: accepts when the entry scrambles to the
    // stored value, else puts the focus back in the field.
    void Confirm();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string m_key;
    std::string m_stored;
    QLineEdit* m_password;
    bool m_ok = false;
};

class CDirectXNotice : public QDialog {
    Q_OBJECT
public:
    explicit CDirectXNotice(QWidget* parent = nullptr);
    // One second of the countdown: the fifth closes the notice.
    void Tick();
    QTimer* Timer() const { return m_timer; }
    QLabel* Countdown() const { return m_countdown; }
    QCheckBox* DontShowAgain() const { return m_dontShow; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnDontShowAgain(bool checked);
    QLabel* m_countdown;
    QCheckBox* m_dontShow;
    QTimer* m_timer;
};

class CWaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit CWaitWindow(QWidget* parent = nullptr);
    ~CWaitWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_busy = false;
};

// Holds VBHotKey1 on its window from construction to destruction; a press
// does nothing else. A key that cannot be held is logged, not shown.
class CDisableCtrlSForm : public QObject {
    Q_OBJECT
public:
    explicit CDisableCtrlSForm(QObject* parent = nullptr);
    VBHotKey& HotKey() { return m_hotkey; }
    HWND Window() const { return m_window.Handle(); }

private:
    CFormWindow m_window;
    VBHotKey m_hotkey;
};

// The forms by their names.
using frmMain = CMainForm;
using frmPassword = CPasswordForm;
using frmDisableDirectX = CDirectXNotice;
using frmWaitPleaseWindow = CWaitWindow;
using frmDisableCtrlS = CDisableCtrlSForm;

} // namespace zem::launcher
