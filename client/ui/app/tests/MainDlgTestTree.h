#pragma once
// The main dialog's tests on a real object tree (no servers): a fresh
// settings root, the fake UI services, the program's colour table and
// resources, a module manager and the application object. The fixture makes
// the application object (not initialised); each test's own SetUp goes on
// from there (initialising it, making the dialog), and the tear-down takes
// the tree down in the reverse order.

#include "client/core/Appc.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/app/MainDlg.h"
#include "controls/Theme.h"
#include "framework/ModuleManager.h"
#include "framework/ThemeColors.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

class MainDlgTreeTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        BeforeUiServices();
        m_guard = m_fakes.Install();
        SetUpTheme();
        RegisterClientResources();
        BeforeHolder();
        m_environment.pModuleManager = &m_modules;
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
    }
    void TearDown() override
    {
        TearDownTree();
        SettingsTest::TearDown();
    }

    // What a test sets in the process before the UI services are in place.
    virtual void BeforeUiServices() {}
    // The colour table of the controls: the theme's own colours.
    virtual void SetUpTheme()
    {
        InitThemeColors();
        ThemeColorTable table{};
        std::copy(GetThemeColors().begin(), GetThemeColors().end(), table.begin());
        SetThemeColorTable(table);
    }
    // What a test sets in the process just before the application object
    // is made.
    virtual void BeforeHolder() {}
    // The tree down to the UI services; the settings root stays.
    void TearDownTree()
    {
        m_dialog.reset();
        if (m_holder && m_holder->GetAppc()->IsInitialized())
            m_holder->Uninit();
        m_holder.reset();
        if (m_unloadModules)
            m_modules.Unload();
        m_guard.reset();
    }

    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_guard;
    CQtMessagePump m_pump;
    CModuleManager m_modules;
    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    std::unique_ptr<CZemora_CDlg> m_dialog;
    // Off: the module manager's libraries go with the manager itself.
    bool m_unloadModules = true;
};
