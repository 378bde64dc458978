// The display node over the whole tree and a real surface: the display
// type's sources and when it is stored, the connection states' camera
// counts and masks, the view entries that tell the cameras their cell sizes
// and the selected camera, the layouts built for outside events, and the
// surface blanked when the client runs as the shell.

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/NetworkModel.h"
#include "client/core/tests/gui/GuiTestSupport.h"
#include "client/display/DisplayFactory.h"
#include "framework/AppCmdLineInfo.h"
#include "framework/RegStorage.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <optional>

namespace {

class DisplayNodeTest : public GuiNodeFixture {
protected:
    void SetUp() override
    {
        std::string bin;
        GetProgramFolder(bin);
        GuiNodeFixture::SetUp();
        // The screen divisions the program ships, in the test's program folder.
        std::filesystem::copy_file(bin + "/zemx_display_4x3.ini", m_program.Path() + "/zemx_display_4x3.ini");
    }
    void TearDown() override
    {
        if (m_holder && m_holder->GetAppc()->IsInitialized())
            m_holder->Uninit();
        m_holder.reset();
        GuiNodeFixture::TearDown();
    }
    // The tree, initialised, with the main surface shown in an 800 x 600 window.
    void Build(bool start = true)
    {
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        gui = m_holder->GetAppc()->GetGui();
        display = gui->GetDisplay();
        core = m_holder->GetAppc()->GetCore();
        ASSERT_TRUE(m_holder->Init());
        surface = display->GetSurface();
        ASSERT_NE(surface, nullptr);
        surface->AttachWindow(RECT{0, 0, 800, 600});
        if (start)
            ASSERT_TRUE(gui->CreateMonitors());
        PumpMessages();
    }
    CAppcCoreConnection* Slot(int c) { return core->GetNetwork()->GetConnection(c); }
    CCameraStateView* Views(int camera) { return core->GetCamera(camera / 32, camera % 32)->GetState()->GetView(); }
    // A slot whose server reports the cameras of the mask, logged in on both channels.
    void Connect(int c, DWORD mask)
    {
        Slot(c)->GetStatus()->BeginConnecting();
        PumpMessages();
        Slot(c)->GetState()->GetVideo()->SetAvailableMask(mask);
        Slot(c)->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelVideo);
        Slot(c)->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelControl);
        PumpMessages();
    }
    std::optional<DWORD> StoredDisplayType()
    {
        CRegStorage root;
        DWORD value = 0;
        if (!root.ReadDword(CAppcGuiDisplay::kDisplayTypeValue, &value))
            return std::nullopt;
        return value;
    }

    std::unique_ptr<CAppcHolder> m_holder;
    CAppcGui* gui = nullptr;
    CAppcGuiDisplay* display = nullptr;
    CAppcCore* core = nullptr;
    CDisplaySurface* surface = nullptr;
};

} // namespace

TEST_F(DisplayNodeTest, DisplayTypeFromTheOptionElseTheRegistryAndSavedOnlyWhenNotTheOption)
{
    struct Case {
        const char* option; // null: no "-display"
        std::optional<DWORD> stored;
        int used;
        std::optional<DWORD> savedUnchanged; // after saving the default settings as loaded
        int chosen;                          // then the operator's choice
        std::optional<DWORD> savedChosen;
    };
    const Case cases[] = {
        {"2", 5, 2, 5, 5, 5},                    // the option wins and is not written
        {nullptr, std::nullopt, 0, 0, 3, 3},     // nothing anywhere: 0, written as it differs from -1
        {"9", std::nullopt, 6, 6, 6, 6},         // clamped to 6, which differs from the option's 9
        {nullptr, 4, 4, 4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "(none)");
        {
            CRegStorage root;
            root.DeleteValue(CAppcGuiDisplay::kDisplayTypeValue);
            if (c.stored)
                ASSERT_TRUE(root.WriteDword(CAppcGuiDisplay::kDisplayTypeValue, *c.stored));
        }
        CAppCmdLineInfo options(nullptr, nullptr);
        if (c.option)
            options.ParseCommandLine(std::vector<std::string>{"-display", c.option});
        m_environment.pCmdLine = &options;
        Build(false);
        // Known from the start: the main window chooses its OpenGL or plain
        // display window by it before the settings are loaded.
        EXPECT_EQ(display->GetDisplayFactory()->GetMode(), c.used) << "before the settings are loaded";
        ASSERT_TRUE(m_holder->LoadDefaultSettings());
        EXPECT_EQ(display->GetDisplayFactory()->GetMode(), c.used);
        ASSERT_TRUE(m_holder->SaveDefaultSettings());
        EXPECT_EQ(StoredDisplayType(), c.savedUnchanged);
        display->GetDisplayFactory()->SetMode(c.chosen);
        ASSERT_TRUE(m_holder->SaveDefaultSettings());
        EXPECT_EQ(StoredDisplayType(), c.savedChosen);
        m_holder->Uninit();
        m_holder.reset();
        m_environment.pCmdLine = nullptr;
    }
}

TEST_F(DisplayNodeTest, ConnectionStatesSetTheSlotsCamerasAndReportTheCellsShown)
{
    Build();
    // Layout 0 shows slot 2's first cameras.
    surface->SetLayout(0, CDisplayLayout::MakeForConnection(2, 4, 0xF));
    PumpMessages();

    Slot(2)->GetStatus()->BeginConnecting();
    PumpMessages();
    EXPECT_EQ(surface->GetConnectionCameraCount(2), 32);
    EXPECT_EQ(surface->GetConnectionCameraMask(2), 0xFFFFFFFFu);

    Connect(2, 0x9);
    EXPECT_EQ(surface->GetConnectionCameraMask(2), 0x9u);
    // Cameras 0 and 3 are on screen: active with their cells' sizes; a
    // camera outside the layout is not.
    for (int j : {0, 3}) {
        SCOPED_TRACE(j);
        const SIZE cell = surface->GetCameraCellSize(64 + j);
        ASSERT_GT(cell.cx, 0);
        int w = 0, h = 0;
        Views(64 + j)->GetSize(w, h);
        EXPECT_EQ(w, cell.cx);
        EXPECT_EQ(h, cell.cy);
        EXPECT_TRUE(Views(64 + j)->IsActive());
    }
    EXPECT_FALSE(Views(64 + 5)->IsActive());

    // Back to idle: no cameras for the slot.
    Slot(2)->GetStatus()->Reset();
    PumpMessages();
    EXPECT_EQ(surface->GetConnectionCameraCount(2), 0);
    EXPECT_EQ(surface->GetConnectionCameraMask(2), 0u);
}

TEST_F(DisplayNodeTest, AllServersLayoutFitsThePatternAndLeavesSpareCellsEmpty)
{
    struct Case {
        std::vector<std::pair<int, DWORD>> available;
        int pattern;
        std::vector<int> cameras; // in cell order
    };
    const Case cases[] = {
        {{{1, 0x7}, {4, 0x3}}, 4, {32, 33, 34, 128, 129}},
        {{{6, 0x10}}, 0, {6 * 32 + 4}},
        {{}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Build();
        for (const auto& [slot, mask] : c.available)
            Slot(slot)->GetState()->GetVideo()->SetAvailableMask(mask);
        display->ShowAllServersCameras();
        const CDisplayLayout layout = surface->GetLayout(0);
        EXPECT_EQ(layout.GetPatternIndex(), c.pattern);
        EXPECT_EQ(surface->GetCurrentLayoutIndex(), 0);
        for (int cell = 0; cell < kMaxCells; ++cell) {
            const int want = cell < static_cast<int>(c.cameras.size()) ? c.cameras[static_cast<size_t>(cell)] : -1;
            EXPECT_EQ(layout.GetCell(cell).camera, want) << cell;
        }
        m_holder->Uninit();
        m_holder.reset();
    }
}

TEST_F(DisplayNodeTest, ServerEventShowsOneServerOrAll)
{
    struct Case {
        const char* ini;
        std::vector<int> cameras;
    };
    const Case cases[] = {
        {"[ZEMC]\nserver_events.show_all_servers=0\n", {3 * 32 + 1, 3 * 32 + 2}},
        {"", {32, 3 * 32 + 1, 3 * 32 + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteZureIni(c.ini);
        Build();
        Slot(1)->GetState()->GetVideo()->SetAvailableMask(0x1);
        Slot(3)->GetState()->GetVideo()->SetAvailableMask(0x6);
        display->ShowServerEventCameras(3);
        const CDisplayLayout layout = surface->GetLayout(0);
        for (size_t k = 0; k < c.cameras.size(); ++k)
            EXPECT_EQ(layout.GetCell(static_cast<int>(k)).camera, c.cameras[k]) << k;
        m_holder->Uninit();
        m_holder.reset();
    }
}

// The automatic layout of one connection, as the first login, the Layout
// menu and a server's event show it: the available cameras packed from the
// first cell in camera order, the pattern chosen by how many there are (not
// by the highest camera number); nothing for a slot that does not exist.
TEST_F(DisplayNodeTest, AConnectionsLayoutPacksItsAvailableCameras)
{
    Build();
    struct Case {
        int connection;
        DWORD mask;
        int pattern;
        std::vector<int> first; // the first cells' cameras
    };
    const Case cases[] = {
        {2, 0x00100001u, 1, {64, 64 + 20}}, // two cameras far apart: four cells, not twenty-five
        {0, 0x0000FFFFu, 7, {0, 1, 2, 3}},  // sixteen
        {5, 0x0u, 1, {}},                   // none yet
        {1, 0x4u, 0, {34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        Slot(c.connection)->GetState()->GetVideo()->SetAvailableMask(c.mask);
        const std::optional<CDisplayLayout> layout = CAppcGuiDisplay::MakeConnectionLayout(core, c.connection);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->GetPatternIndex(), c.pattern);
        for (size_t k = 0; k < c.first.size(); ++k)
            EXPECT_EQ(layout->GetCell(static_cast<int>(k)), (CameraView{c.first[k], 0})) << k;
        EXPECT_TRUE(*layout == CDisplayLayout::MakeForConnection(c.connection, std::popcount(c.mask), c.mask));
    }
    EXPECT_FALSE(CAppcGuiDisplay::MakeConnectionLayout(core, 64).has_value());
    EXPECT_FALSE(CAppcGuiDisplay::MakeConnectionLayout(core, -1).has_value());
    EXPECT_FALSE(CAppcGuiDisplay::MakeConnectionLayout(nullptr, 0).has_value());
}

TEST_F(DisplayNodeTest, SelectionMovesTheFirstStreamFlagOnlyBetweenCameras)
{
    Build();
    // At start the surface's first selection (camera 0) asks for the first stream.
    EXPECT_TRUE(Views(0)->GetFirstStreamFlag());
    surface->SetLayout(0, CDisplayLayout::MakeForConnection(0, 8, 0xFF));
    surface->SetSelectedCell(5, 0);
    PumpMessages();
    EXPECT_FALSE(Views(0)->GetFirstStreamFlag());
    EXPECT_TRUE(Views(5)->GetFirstStreamFlag());
    // Another view of the same camera: nothing changes.
    surface->SetSelectedCell(5, 1);
    PumpMessages();
    EXPECT_TRUE(Views(5)->GetFirstStreamFlag());
    surface->SetSelectedCell(6, 0);
    PumpMessages();
    EXPECT_FALSE(Views(5)->GetFirstStreamFlag());
    EXPECT_TRUE(Views(6)->GetFirstStreamFlag());
}

TEST_F(DisplayNodeTest, SelectionRetargetsTheDomeInput)
{
    Build();
    surface->SetLayout(0, CDisplayLayout::MakeForConnection(2, 8, 0xFF));
    m_dome.domes.clear();
    m_dome.rects.clear();
    surface->SetSelectedCell(70, 0);
    PumpMessages();
    ASSERT_FALSE(m_dome.domes.empty());
    EXPECT_EQ(m_dome.domes.back(), core->GetCamera(2, 6));
    ASSERT_FALSE(m_dome.rects.empty());
    const RECT cell = surface->GetCellRect(70, 0);
    EXPECT_FALSE(IsRectEmpty(&cell));
    EXPECT_EQ(m_dome.rects.back(), cell);
}

TEST_F(DisplayNodeTest, AsTheShellTheSurfaceStaysBlankedWhileIndicatorsAreStored)
{
    struct Case {
        bool taskbar;
        bool logonShell; // this program is the logon shell
        const char* ini;
        bool enabled;
    };
    const Case cases[] = {
        {false, true, "", false},
        {false, true, "[ZURE]\nenable_display_when_shell=1\n", true},
        {true, true, "", true},
        // A desktop without a notification area is not the client as shell.
        {false, false, "", true},
    };
    std::string program;
    GetProgramPath(program);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + (c.logonShell ? " shell" : " desktop"));
        m_fakes.tray.available = c.taskbar;
        SetWinlogonShell(c.logonShell ? program : std::string());
        WriteZureIni(c.ini);
        Build();
        EXPECT_EQ(surface->IsEnabled(), c.enabled);
        EXPECT_TRUE(surface->IsShown());
        EXPECT_EQ(surface->IsSaverActive(), !c.enabled);
        EXPECT_EQ(surface->GetRendererType().empty(), !c.enabled);
        // A decoded picture of camera 1 runs its callback: the indicator is
        // kept, blanked or not.
        core->GetCamera(0, 1)->GetState()->SetAlarmState(FALSE, FALSE, TRUE, FALSE);
        core->GetCamera(0, 1)->GetPictureNotify()->Fire(nullptr, 0, 0);
        EXPECT_EQ(surface->GetCameraIndicator(1), 1);
        m_holder->Uninit();
        m_holder.reset();
    }
}

TEST_F(DisplayNodeTest, SpotMonitorSettingsLayoutListAndTheSequencerOfLayoutOne)
{
    WriteZureIni("[ZEMC]\ndisplay.spot_monitor.mode=2\ndisplay.spot_monitor.min_time_sec=3\n"
                 "display.spot_monitor.max_time_sec=7\n");
    Build();
    CSpotMonitor* spot = display->GetSpotMonitor();
    EXPECT_EQ(spot->GetMode(), 2);
    EXPECT_EQ(spot->GetMinTime(), 3);
    EXPECT_EQ(spot->GetMaxTime(), 7);
    EXPECT_EQ(gui->GetSpotSettings(), spot) << "one monitor: the spot sequence is the main surface's";
    ASSERT_NE(display->GetCameraPreview(), nullptr);

    // The saved layouts belong to a settings set, not to the default settings.
    const std::vector<CDisplayLayout> saved = {CDisplayLayout(1, 0), CDisplayLayout(4, 32)};
    display->GetLayoutList()->SetLayouts(saved);
    ASSERT_TRUE(m_holder->SaveSettingsSet(3));
    display->GetLayoutList()->SetLayouts({});
    ASSERT_TRUE(m_holder->LoadSettingsSet(0));
    EXPECT_EQ(display->GetLayoutList()->GetCount(), 0);
    ASSERT_TRUE(m_holder->LoadSettingsSet(3));
    EXPECT_EQ(display->GetLayoutList()->GetLayouts(), saved);

    // Choosing layout 1 starts the cycling through the saved layouts, any
    // other layout stops it.
    surface->SelectLayout(1);
    PumpMessages();
    EXPECT_TRUE(display->GetSequencer()->IsRunning());
    EXPECT_EQ(surface->GetLayout(1), saved[0]) << "the first saved layout shows at once";
    surface->SelectLayout(2);
    PumpMessages();
    EXPECT_FALSE(display->GetSequencer()->IsRunning());
}
