#pragma once
// The client tree with its display node for the camera settings dialogs:
// a fresh registry and program folder, the screen divisions the program
// ships, and helpers that give connection slots a server entry and cameras
// without a network (the link tests connect real simulated servers).

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/tests/gui/GuiTestSupport.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/resources/ClientResources.h"
#include "controls/Theme.h"
#include "framework/ThemeColors.h"

#include <QCoreApplication>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <string>

class CamDlgFixture : public GuiNodeFixture {
protected:
    void SetUp() override
    {
        std::string bin;
        GetProgramFolder(bin);
        GuiNodeFixture::SetUp();
        std::filesystem::copy_file(bin + "/zemx_display_4x3.ini", m_program.Path() + "/zemx_display_4x3.ini");
        RegisterClientResources();
        // The program's colours, as its start installs them.
        InitThemeColors();
        ThemeColorTable table{};
        std::copy(GetThemeColors().begin(), GetThemeColors().end(), table.begin());
        SetThemeColorTable(table);
    }
    void TearDown() override
    {
        if (m_holder && m_holder->GetAppc()->IsInitialized())
            m_holder->Uninit();
        m_holder.reset();
        SetProgramResources(nullptr);
        SetThemeColorTable(ThemeColorTable{});
        GuiNodeFixture::TearDown();
    }
    void Build()
    {
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        root = m_holder->GetAppc();
        gui = root->GetGui();
        core = root->GetCore();
        ASSERT_TRUE(m_holder->Init());
        display = gui->GetDisplay();
        surface = display->GetSurface();
        ASSERT_NE(surface, nullptr);
        surface->AttachWindow(RECT{0, 0, 800, 600});
        PumpMessages();
    }
    CAppcCoreConnection* Slot(int c) { return core->GetNetwork()->GetConnection(c); }
    CAppcCoreVideoCamera* Camera(int number) { return core->GetCamera(number / 32, number % 32); }
    CCameraSettings* Settings(int number) { return Camera(number)->GetSettings(); }
    // The slot has a server entry (so a server name) with the speed bits.
    void Name(int c, const std::string& name, DWORD speed = 2)
    {
        CAddress1 record;
        record.m_name = name;
        record.m_host = "127.0.0.1";
        record.m_speed = speed;
        Slot(c)->GetStatus()->SetServer(record, 0);
    }
    void Offer(int number, const std::string& name)
    {
        Camera(number)->GetState()->SetName(name, FALSE);
        Camera(number)->GetState()->SetAvailable(TRUE, FALSE);
    }

    std::unique_ptr<CAppcHolder> m_holder;
    CAppc* root = nullptr;
    CAppcGui* gui = nullptr;
    CAppcCore* core = nullptr;
    CAppcGuiDisplay* display = nullptr;
    CDisplaySurface* surface = nullptr;
};
