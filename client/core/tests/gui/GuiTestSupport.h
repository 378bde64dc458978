/*
 * Replaces what the gui node would otherwise get from the real program, and records how the node
 * uses it. GuiNodeFixture registers a window factory and a dome input factory before each test and
 * takes them back afterwards. The gui node owns the dialog and dome input made for it, while the
 * factory keeps the monitor windows and hands out plain pointers. Results are therefore read from
 * the factory and the dome log, both of which the fixture holds beyond the life of a node.
 */
#pragma once
// Surroundings for the gui and display nodes: a fresh registry and program
// folder, fake monitors, and a window factory whose main dialog runs a step
// given by the test in place of its modal loop.

#include "client/core/Appc.h"
#include "client/core/AppcGuiFactory.h"
#include "client/core/DomeControlInput.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySurface.h"
#include "framework/SettingsRoot.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/FakeUiServices.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFakeMainDialog : public IMainDialog {
public:
    explicit CFakeMainDialog(std::function<void()> modal) : m_modal(std::move(modal)) {}
    INT_PTR DoModal() override
    {
        ++runs;
        // Tests that set no step leave the function empty, and calling an empty std::function
        // would throw.
        if (m_modal)
            m_modal();
        // Neither TRUE nor FALSE, so a caller that passes the dialog's result on can be told from
        // one that returns its own.
        return 2;
    }
    int runs = 0;

private:
    std::function<void()> m_modal;
};

// A further monitor's window with a surface and spot sequence of its own.
class CFakeMonitorWindow : public IMonitorWindow {
public:
    explicit CFakeMonitorWindow(int monitor) : monitor(monitor), surface("monitor" + std::to_string(monitor), nullptr, &m_patterns) {}
    CDisplaySurface* GetSurface() override { return &surface; }
    CSpotMonitor* GetSpotMonitor() override { return nullptr; }
    int monitor;

private:
    CDisplayPatternSet m_patterns;

public:
    // Declared after m_patterns on purpose of order: the surface is given that set's address, so
    // the set must be built first and destroyed last.
    CDisplaySurface surface;
};

class CFakeGuiFactory : public IAppcGuiFactory {
public:
    std::unique_ptr<IMainDialog> CreateMainDialog(CAppc* root) override
    {
        ++dialogsMade;
        lastRoot = root;
        // Copies the step as it is now; setting modal later affects only dialogs made afterwards.
        auto dialog = std::make_unique<CFakeMainDialog>(modal);
        dialog_ = dialog.get();
        return dialog;
    }
    IMonitorWindow* CreateMonitorWindow(CAppcCore* core, int monitor, IMainDialog* mainDialog) override
    {
        (void)core;
        // Monitor windows must be given the very dialog this factory made last, or null if it made
        // none.
        EXPECT_EQ(mainDialog, dialog_);
        windows.push_back(std::make_unique<CFakeMonitorWindow>(monitor));
        // The factory stays the owner. Clearing windows while a gui node still uses them would
        // leave it with dangling pointers.
        return windows.back().get();
    }
    void SetMainWindow(IMainDialog* dialog) override { mainWindows.push_back(dialog); }

    std::function<void()> modal;
    int dialogsMade = 0;
    CAppc* lastRoot = nullptr;
    CFakeMainDialog* dialog_ = nullptr;
    std::vector<IMainDialog*> mainWindows;
    std::vector<std::unique_ptr<CFakeMonitorWindow>> windows;
};

// Records what the gui node tells the dome control input.
class CFakeDomeInput : public IDomeControlInput {
public:
    // Kept apart from the input because the input belongs to the node and dies with it, while
    // tests read the log from the fixture. The mode of -1 stands until the first exchange.
    struct Log {
        std::vector<CAppcCoreVideoCamera*> domes;
        std::vector<RECT> rects;
        int exchanges = 0;
        int lastMode = -1;
    };
    explicit CFakeDomeInput(Log& log) : m_log(log) {}
    void SetActiveDome(CAppcCoreVideoCamera* camera) override { m_log.domes.push_back(camera); }
    void SetVideoRect(const RECT& rect) override { m_log.rects.push_back(rect); }
    void Exchange(CStorage& storage) override
    {
        ++m_log.exchanges;
        m_log.lastMode = storage.GetMode();
    }

private:
    Log& m_log;
};

// Delivers the messages posted to this thread's windows.
inline void PumpMessages()
{
    MSG msg{};
    // PeekMessage returns at once when the queue is empty, so this never waits. Messages posted by
    // a handler during the loop are delivered too.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class GuiNodeFixture : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        m_factory = std::make_shared<CFakeGuiFactory>();
        SetAppcGuiFactory(m_factory);
        // The lambda holds this fixture's address, so TearDown has to unregister it before the
        // fixture goes away.
        SetDomeControlInputFactory([this] { return std::make_unique<CFakeDomeInput>(m_dome); });
        m_ui = m_fakes.Install();
    }
    void TearDown() override
    {
        // Ends the installation of the fake services while m_fakes still exists.
        m_ui.reset();
        SetAppcGuiFactory(nullptr);
        SetDomeControlInputFactory(nullptr);
        SettingsTest::TearDown();
    }
    // Lays the monitors side by side, each 1920 by 1080, with a second rectangle 40 pixels
    // shorter. Monitor 2, for example, spans 3840 to 5760. Call it before the holder is made; a
    // count of 0 leaves the list empty.
    void SetMonitorCount(int count)
    {
        m_fakes.monitors.monitors.clear();
        for (int i = 0; i < count; ++i)
            m_fakes.monitors.monitors.push_back(
                MonitorInfo{{1920 * i, 0, 1920 * (i + 1), 1080}, {1920 * i, 0, 1920 * (i + 1), 1040}, i == 0,
                            "FAKE" + std::to_string(i)});
    }

    CAppEnvironment m_environment;
    std::shared_ptr<CFakeGuiFactory> m_factory;
    CFakeDomeInput::Log m_dome;
    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_ui;
};
