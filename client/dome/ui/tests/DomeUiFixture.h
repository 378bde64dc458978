#pragma once
// What the dome window tests share: the program's texts and theme, domes of
// their own behind a recording sender, a panel site over them, and a pump of
// the GUI thread's posted messages.

#include "client/dome/DomeControl.h"
#include "client/dome/DomeState.h"
#include "client/dome/DomeTexts.h"
#include "client/dome/tests/DomeTestSupport.h"
#include "client/dome/ui/DomePanelSite.h"
#include "controls/Theme.h"
#include "controls/testing/ProgramTheme.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/ResourceModule.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

// Delivers every message posted to the GUI thread's windows, then Qt's events.
inline void PumpPostedMessages()
{
    for (int round = 0; round < 4; ++round) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        QApplication::processEvents();
    }
}

// One camera's dome as the camera node makes it, sending into a recorder.
struct TestDome {
    CRecordingSender sender;
    CDomeState state;
    CDomeControl control{&sender, &state};
};

// Domes by camera number, and a selection the test moves.
class CTestPanelSite : public IDomePanelSite {
public:
    TestDome& Add(int cameraNumber)
    {
        auto& slot = m_domes[cameraNumber];
        slot = std::make_unique<TestDome>();
        return *slot;
    }
    TestDome& Dome(int cameraNumber) { return *m_domes.at(cameraNumber); }
    IDomeDevice* GetDome(int cameraNumber) override
    {
        auto it = m_domes.find(cameraNumber);
        return it == m_domes.end() ? nullptr : &it->second->control;
    }
    int GetSelectedCamera() override { return selected; }
    INotify* GetSelectionNotify() override { return &selection; }
    void ForEachDome(const std::function<void(IDomeDevice*)>& visit) override
    {
        for (auto& [number, dome] : m_domes)
            visit(&dome->control);
    }
    // As the display surface does when a cell is selected.
    void Select(int cameraNumber)
    {
        selected = cameraNumber;
        selection.NotifyCodeValue(static_cast<UINT>(cameraNumber), 0);
    }

    int selected = 0;
    CNotify selection;

private:
    std::map<int, std::unique_ptr<TestDome>> m_domes;
};

class DomeUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTheme = GetThemeColorTable();
        SetThemeColorTable(kProgramTheme);
        m_savedResources = GetProgramResources();
        auto module = std::make_shared<CResourceModule>("dome-ui-test");
        AddDomeTexts(*module);
        module->AddString(451, "Yes");
        module->AddString(452, "No");
        module->AddString(453, "Cancel");
        module->AddString(454, "OK");
        SetProgramResources(module);
    }
    void TearDown() override
    {
        PumpPostedMessages();
        SetProgramResources(m_savedResources);
        SetThemeColorTable(m_savedTheme);
    }

    // Runs `answer` on the modal window that the next step opens.
    static void AnswerNextModal(std::function<void(QWidget*)> answer)
    {
        QTimer::singleShot(0, [answer = std::move(answer)] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            answer(modal);
        });
    }

private:
    ThemeColorTable m_savedTheme{};
    ResourceModulePtr m_savedResources;
};
