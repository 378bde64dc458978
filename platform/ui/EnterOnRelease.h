#pragma once
// CEnterOnRelease: Enter (Return or the keypad's Enter) confirms a dialog
// when the key is let go, and only for a press the dialog itself saw.
//
// A dialog that closes on the press leaves the rest of the key stroke (the
// key's repeats while it is held, its release) to the window that has the
// focus next; when that window opens at once and has a default button
// (a wizard's Next), the one Enter the user meant for the dialog presses
// that button too. Held here, the whole stroke ends in the dialog: the
// press and its repeats are kept back, and the release hands the press on
// to the widget it was meant for, which does what Enter always does there
// (the default button, a focused button, a line edit's return).
//
// Keys meant for another window (a combo box's open list) pass untouched.
// A release whose press the dialog never saw does nothing.
//
// GUI thread only; lives as long as the dialog is shown (typically a local
// beside the exec(), or a member of the dialog).

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

class CEnterOnRelease final : public QObject {
public:
    explicit CEnterOnRelease(QWidget& dialog) : m_dialog(&dialog) { qApp->installEventFilter(this); }
    ~CEnterOnRelease() override { qApp->removeEventFilter(this); }
    CEnterOnRelease(const CEnterOnRelease&) = delete;
    CEnterOnRelease& operator=(const CEnterOnRelease&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_passing || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_dialog || widget->window() != m_dialog)
            return false;
        key->accept();
        if (event->type() == QEvent::KeyPress) {
            if (!key->isAutoRepeat()) {
                m_target = widget;
                m_key = key->key();
                m_modifiers = key->modifiers();
            }
            return true;
        }
        if (key->isAutoRepeat() || !m_target || key->key() != m_key)
            return true;
        // The press goes on to where it was meant for, unfiltered.
        QPointer<QWidget> target = m_target;
        m_target = nullptr;
        QKeyEvent press(QEvent::KeyPress, m_key, m_modifiers, QStringLiteral("\r"));
        m_passing = true;
        QApplication::sendEvent(target, &press);
        m_passing = false;
        return true;
    }

private:
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_target; // where the press of the stroke went; null: no stroke begun here
    int m_key = 0;
    Qt::KeyboardModifiers m_modifiers;
    bool m_passing = false;
};
