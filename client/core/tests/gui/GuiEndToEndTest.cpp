// The gui and display nodes end to end, against two simulated recording
// servers over loopback: the video threads decode the servers' pictures and
// the display node's callbacks draw them into their cells; the cameras on
// screen, and only those, ask their server for video at their cells' size;
// an outside event shows every server's cameras. With ZEM_SCREENSHOT_DIR
// set the window is saved there as gui-node-all-servers.png.

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/MediaVideoThreads.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/core/tests/gui/GuiTestSupport.h"
#include "client/display/DisplayWidget.h"
#include "client/media/CodecLibraries.h"
#include "client/media/FrameAllocator.h"
#include "platform/msg/tests/PumpUntil.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

using namespace std::chrono_literals;
using zem::sim::Channel;
using zem::sim::Match;

namespace {

constexpr int kSlotA = 0;
constexpr int kSlotB = 1;

// The GUI thread's two loops: the platform's queue (sockets, notification
// windows) and Qt's (the widget's repaints).
bool PumpBothUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    return PumpUntil(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        limitMs);
}

// The mean colour of a rectangle of the image.
QRgb Mean(const QImage& image, const RECT& r)
{
    long long sum[3] = {};
    long long n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const QRgb c = image.pixel(x, y);
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
            ++n;
        }
    if (n == 0)
        return 0;
    return qRgb(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
}

int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The centre half of a cell, away from its caption and frame.
RECT Probe(const RECT& cell)
{
    const int w = cell.right - cell.left;
    const int h = cell.bottom - cell.top;
    return RECT{cell.left + w / 4, cell.top + h / 4, cell.right - w / 4, cell.bottom - h / 4};
}

class GuiEndToEndTest : public GuiNodeFixture {
protected:
    void SetUp() override
    {
        GetProgramFolder(m_bin);
        GuiNodeFixture::SetUp();
        std::filesystem::copy_file(m_bin + "/zemx_display_4x3.ini", m_program.Path() + "/zemx_display_4x3.ini");
        WriteZureIni("[ZEMC]\nvideo_threads=2\n");
        m_codecs.Load(m_bin + "/libs/");
        std::string missing;
        ASSERT_TRUE(CheckCodecLibraries(m_codecs, missing)) << missing;
        InstallMediaVideoThreads();
        m_environment.pFrameAllocator = &m_allocator;
    }
    void TearDown() override
    {
        if (m_holder) {
            for (int slot : {kSlotA, kSlotB})
                core->GetNetwork()->GetConnection(slot)->Disconnect();
            m_widget.reset();
            gui->Stop();
            m_holder->Uninit();
            m_holder.reset();
        }
        for (auto& server : m_servers)
            server->Stop();
        SetVideoThreadFactory(nullptr);
        m_codecs.Unload();
        GuiNodeFixture::TearDown();
    }

    zem::sim::SimServer& AddServer(const std::string& name, std::initializer_list<int> cameras)
    {
        zem::sim::ServerConfig cfg;
        cfg.name = name;
        cfg.users[kSimOperator] = kSimPassword;
        for (int camera : cameras) {
            cfg.cameras[camera].present = true;
            cfg.cameras[camera].name = name + " " + std::to_string(camera + 1);
            cfg.cameras[camera].fps = 8;
        }
        m_servers.push_back(std::make_unique<zem::sim::SimServer>(cfg));
        EXPECT_TRUE(m_servers.back()->Start());
        return *m_servers.back();
    }

    // The last "video wanted" (40) the server received for each camera: on or off.
    static std::map<int, bool> Wanted(zem::sim::SimServer& server)
    {
        std::map<int, bool> wanted;
        for (const auto& r : server.Log().Find(Match::Msg(Channel::Video, 40)))
            wanted[static_cast<int>(r.U32(0))] = r.U32(4) != 0;
        return wanted;
    }
    // The last picture size (44) the server received for each camera.
    static std::map<int, std::pair<int, int>> Sizes(zem::sim::SimServer& server)
    {
        std::map<int, std::pair<int, int>> sizes;
        for (const auto& r : server.Log().Find(Match::Msg(Channel::Video, 44)))
            sizes[static_cast<int>(r.U32(0))] = {static_cast<int>(r.U32(4)), static_cast<int>(r.U32(8))};
        return sizes;
    }

    std::string m_bin;
    CCodecLibraries m_codecs;
    CFrameAllocator m_allocator;
    std::vector<std::unique_ptr<zem::sim::SimServer>> m_servers;
    std::unique_ptr<CAppcHolder> m_holder;
    std::unique_ptr<CDisplayWidget> m_widget;
    CAppcGui* gui = nullptr;
    CAppcCore* core = nullptr;
};

} // namespace

TEST_F(GuiEndToEndTest, TwoServersPicturesReachTheirCellsAndOnlyShownCamerasAskForVideo)
{
    zem::sim::SimServer& a = AddServer("North", {0, 1, 2});
    zem::sim::SimServer& b = AddServer("South", {0, 3});
    m_holder = std::make_unique<CAppcHolder>(&m_environment);
    gui = m_holder->GetAppc()->GetGui();
    core = m_holder->GetAppc()->GetCore();
    ASSERT_TRUE(m_holder->Init());
    CAppcGuiDisplay* display = gui->GetDisplay();
    CDisplaySurface* surface = display->GetSurface();
    ASSERT_NE(surface, nullptr);

    // Every camera asks for its views' size in each stream mode.
    for (int slot : {kSlotA, kSlotB})
        for (int j = 0; j < 32; ++j) {
            CStreamParams params;
            params.SetSize(1);
            for (int mode = 0; mode < 3; ++mode)
                core->GetCamera(slot, j)->GetSettings()->GetStreamModes()->SetMode(mode, params);
        }

    m_widget = std::make_unique<CDisplayWidget>(*surface);
    m_widget->resize(1024, 768);
    m_widget->setWindowTitle(QStringLiteral("ZEM-C display node: two servers"));
    m_widget->show();
    ASSERT_TRUE(gui->CreateMonitors());
    // Only the first server's cameras to begin with.
    surface->SetLayout(0, CDisplayLayout::MakeForConnection(kSlotB, 2, 0x9));
    PumpBothUntil([] { return false; }, 50);

    core->GetNetwork()->GetConnection(kSlotA)->ConnectTo(SimServerRecord(a, "North"));
    core->GetNetwork()->GetConnection(kSlotB)->ConnectTo(SimServerRecord(b, "South"));
    // The state changes on the socket thread; the display node hears of it
    // by a posted message, so the masks follow a little later.
    const bool connected = PumpBothUntil([&] {
        for (int slot : {kSlotA, kSlotB})
            if (core->GetNetwork()->GetConnection(slot)->GetStatus()->GetState() != CConnectionStatus::kStateConnected)
                return false;
        return surface->GetConnectionCameraMask(kSlotA) == 0x7u && surface->GetConnectionCameraMask(kSlotB) == 0x9u;
    });
    ASSERT_TRUE(connected) << "masks " << surface->GetConnectionCameraMask(kSlotA) << " "
                           << surface->GetConnectionCameraMask(kSlotB);
    // An outside event names the first server: every server's cameras show.
    display->ShowServerEventCameras(kSlotA);
    const int shown[] = {0, 1, 2, 32, 35};
    const CDisplayLayout layout = surface->GetLayout(0);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(layout.GetCell(k).camera, shown[k]) << k;
    EXPECT_EQ(layout.GetCell(5).camera, -1);

    // Each shown camera's cell comes to show its pictures: the camera's
    // buffer holds decoded pictures and its cells are drawn again and again,
    // by the display node's callback on the video thread that decoded them
    // (nothing else redraws a cell per picture).
    ASSERT_TRUE(PumpBothUntil([&] {
        for (int camera : shown) {
            if (core->GetCamera(camera / 32, camera % 32)->GetPictureBuffer()->GetFrameCount() == 0)
                return false;
            if (surface->GetMeasuredFrameRate(camera) <= 0)
                return false;
        }
        return true;
    })) << [&] {
        std::string text = "cells without pictures:";
        for (int camera : shown)
            text += " " + std::to_string(camera) + " fps=" + std::to_string(surface->GetMeasuredFrameRate(camera)) +
                    " frames=" +
                    std::to_string(core->GetCamera(camera / 32, camera % 32)->GetPictureBuffer()->GetFrameCount());
        return text;
    }();
    // And the pictures are in the back buffer: each cell's centre differs
    // from the empty cell of the spare positions.
    const QImage now = surface->GrabBackBuffer();
    const RECT spare = surface->GetCellMap().GetCellRect(5);
    for (int camera : shown)
        EXPECT_GT(Distance(Mean(now, Probe(surface->GetCellRect(camera, 0))), Mean(now, Probe(spare))), 20) << camera;

    // The servers hear exactly the cameras on screen, at their cells' sizes
    // (sent one second after the last resize).
    auto expected = [&](int slot) {
        std::map<int, bool> wanted;
        for (int camera : shown)
            if (camera / 32 == slot)
                wanted[camera % 32] = true;
        return wanted;
    };
    auto matches = [&](zem::sim::SimServer& server, int slot) {
        std::map<int, bool> on;
        for (const auto& [camera, value] : Wanted(server))
            if (value)
                on[camera] = true;
        if (on != expected(slot))
            return false;
        const auto sizes = Sizes(server);
        for (const auto& [camera, value] : expected(slot)) {
            (void)value;
            const SIZE cell = surface->GetCameraCellSize(slot * 32 + camera);
            const auto it = sizes.find(camera);
            if (it == sizes.end() || it->second != std::make_pair(static_cast<int>(cell.cx), static_cast<int>(cell.cy)))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(PumpBothUntil([&] { return matches(a, kSlotA) && matches(b, kSlotB); }));
    if (const char* dir = std::getenv("ZEM_SCREENSHOT_DIR")) {
        m_widget->repaint();
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_widget->grab().toImage().save(QString::fromUtf8(dir) + "/gui-node-all-servers.png"));
    }
}
