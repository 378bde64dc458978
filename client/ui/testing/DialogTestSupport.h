#pragma once
// What the dialog tests need: the program's texts, icons and theme, fakes of
// the beeps and system dialogs, a fresh registry, and a script that answers
// the modal windows the code under test opens, one action per window as it
// comes to the top.

#include "client/ui/resources/ClientResources.h"
#include "controls/BaseDialog.h"
#include "controls/MessageBox.h"
#include "controls/Theme.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/ResourceModule.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DialogTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        SetThemeColorTable(kProgramTheme);
        RegisterClientResources();
        SetResourceModule(nullptr);
        m_services = m_fakes.Install();
    }
    void TearDown() override
    {
        m_services.reset();
        SetProgramResources(nullptr);
        SetThemeColorTable(ThemeColorTable{});
        SettingsTest::TearDown();
    }

    CFakeUiServices m_fakes;

private:
    std::unique_ptr<CScopedUiServices> m_services;
};

// Answers modal windows in order: each window that comes to the top of the
// modal stack gets the next action, once (a window that is on top again
// after a box above it closed gets nothing more). Actions assert nothing (a failed assertion
// in there would leave the window waiting); they record, and the test checks
// afterwards. A modal window beyond the script is rejected and counted, so
// a run never hangs.
class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;

    ModalScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    ModalScript& Then(Action action)
    {
        m_actions.push_back(std::move(action));
        return *this;
    }

    // What each handled window was: "box:<text>" for a message box,
    // "dlg:<caption>" for another dialog.
    std::vector<std::string> seen;
    int unexpected = 0;
    bool Done() const { return m_actions.empty(); }

private:
    void Poll()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        for (const QPointer<QWidget>& handled : m_handled)
            if (handled && handled.data() == top)
                return;
        m_handled.emplace_back(top);
        if (auto* box = dynamic_cast<CMessageBox*>(top))
            seen.push_back("box:" + box->TextLabel()->text().toStdString());
        else if (auto* dlg = dynamic_cast<CBaseDialog*>(top))
            seen.push_back("dlg:" + dlg->GetTitle());
        else
            seen.push_back("widget");
        if (m_actions.empty()) {
            ++unexpected;
            if (auto* d = qobject_cast<QDialog*>(top))
                d->reject();
            return;
        }
        // Run from a timer of its own: Qt does not fire a timer again while
        // its handler runs, and an action may open a window that the next
        // action answers from inside that window's modal loop.
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        QTimer::singleShot(0, this, [action = std::move(action), target = QPointer<QWidget>(top)] {
            if (target)
                action(target.data());
        });
    }

    QTimer m_timer;
    std::vector<QPointer<QWidget>> m_handled;
    std::deque<Action> m_actions;
};

// Common actions.
inline ModalScript::Action AcceptBox()
{
    return [](QWidget* w) {
        if (auto* box = dynamic_cast<CMessageBox*>(w))
            box->accept();
    };
}
inline ModalScript::Action AnswerNo()
{
    return [](QWidget* w) {
        if (auto* box = dynamic_cast<CMessageBox*>(w))
            QTest::mouseClick(box->NoButton(), Qt::LeftButton);
    };
}
inline ModalScript::Action Reject()
{
    return [](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    };
}
