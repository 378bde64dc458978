// The e-map in the running client against simulated servers over loopback:
// the automatic map built from a server's nested e-map, its pictures fetched
// one at a time, live states on the icons, and what clicks do.
#include "../EMapTestSupport.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplayPattern.h"
#include "client/emap/EMapExt.h"
#include "client/emap/EMapImplActionS.h"
#include "client/emap/EMapImplCenterS.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/EmapFile.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace EMAP;
using namespace emaptest;
using zem::sim::Channel;
using zem::sim::Match;
namespace fs = std::filesystem;

namespace {

constexpr int kSlot = 2;
constexpr const char* kSitePlan = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
constexpr const char* kFloorPlan = "5e5e5e5e-1111-2222-3333-444444444444";
constexpr GUID kSiteGuid = GuidLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
constexpr GUID kFloorGuid = GuidLiteral("5e5e5e5e-1111-2222-3333-444444444444");

std::vector<std::uint8_t> GuidBytes(const GUID& g)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&g);
    return {p, p + 16};
}

// A picture of noise, so that any cut of it fails to decode.
zem::sim::Bytes Picture(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random() & 0xFFFFFFu);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

const zem::sim::Bytes& SitePicture()
{
    static const zem::sim::Bytes bytes = Picture(120, 80, 1);
    return bytes;
}

const zem::sim::Bytes& FloorPicture()
{
    static const zem::sim::Bytes bytes = Picture(90, 60, 2);
    return bytes;
}

// A site plan with a camera, an input, an output and a sound channel, and a
// floor plan below it with the second camera.
zem::sim::Bytes NestedEmap()
{
    zem::sim::EmapDocument doc;
    doc.name = u"Site";
    doc.rootName = u"Site";
    doc.background = GuidBytes(kSiteGuid);
    doc.objects = {{40, 40, 8, 0, 0, 0}, {100, 40, 10, 2, 0, 0}, {160, 40, 12, 3, 0, 0}, {220, 40, 9, 1, 0, 0}};
    zem::sim::EmapPlan floor;
    floor.name = u"Floor";
    floor.background = GuidBytes(kFloorGuid);
    floor.objects = {{50, 60, 6, 0, 1, 0}};
    doc.plans = {floor};
    return zem::sim::BuildEmapFile(doc);
}

class EMapLive : public SettingsTest {
protected:
    void SetUp() override
    {
        m_patterns.Load("zemx_display_4x3.ini");
        SettingsTest::SetUp();
        setenv("ZEM_EMAP_DIR", (fs::path(m_program.Path()) / "emapdata").c_str(), 1);
        InstallEMapTexts();
        SelectSettingsRoot(1);
        InstallEMapExtension();
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        ASSERT_TRUE(m_holder->Init());
        ext = static_cast<CEMapExt*>(m_holder->GetExtension());
        m_surface = std::make_unique<CDisplaySurface>("display", &m_factory, &m_patterns);
        ext->SetDisplaySurface(m_surface.get());
        ext->Start();
    }
    void TearDown() override
    {
        if (ext)
            ext->Stop();
        for (int c = 0; c < 64; ++c)
            Network()->GetConnection(c)->Disconnect();
        m_holder->Uninit();
        m_holder.reset();
        m_surface.reset();
        for (auto& server : servers)
            server->Stop();
        SetAppcExtensionFactory(nullptr);
        unsetenv("ZEM_EMAP_DIR");
        SettingsTest::TearDown();
    }
    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
    zem::sim::SimServer& StartServer(bool withEmap)
    {
        zem::sim::ServerConfig cfg;
        cfg.name = "site" + std::to_string(servers.size());
        cfg.login = zem::sim::LoginMode::Challenge;
        cfg.users[kSimOperator] = kSimPassword;
        cfg.SetCameraCount(2);
        cfg.SetInputCount(1);
        cfg.SetOutputCount(1);
        cfg.SetAudioCount(1);
        if (withEmap) {
            cfg.emap = NestedEmap();
            cfg.emapImages[kSitePlan] = SitePicture();
            cfg.emapImages[kFloorPlan] = FloorPicture();
        }
        servers.push_back(std::make_unique<zem::sim::SimServer>(cfg));
        EXPECT_TRUE(servers.back()->Start());
        return *servers.back();
    }
    void Connect(int slot, zem::sim::SimServer& server, const std::string& name)
    {
        Network()->GetConnection(slot)->ConnectTo(SimServerRecord(server, name));
    }
    CEMapItemNode* SlotNode(int slot)
    {
        CEMapItemNode* root = ext->GetDocument().GetRoot();
        return root->GetChildCount() == 64 ? static_cast<CEMapItemNode*>(root->GetChild(slot)) : nullptr;
    }
    CEMapItemObject* Object(int slot, int child)
    {
        CEMapItemNode* node = SlotNode(slot);
        return node && node->GetChildCount() > child ? dynamic_cast<CEMapItemObject*>(node->GetChild(child)) : nullptr;
    }
    static size_t Requests(zem::sim::SimServer& server, std::uint32_t type)
    {
        size_t n = 0;
        for (const auto& r : server.Log().Find(Match::Msg(Channel::Control, 1100)))
            n += r.U32(64) == type ? 1 : 0;
        return n;
    }
    bool ImageOnDisk(const GUID& guid) { return ext->GetFiles().ImageExists(guid) != FALSE; }

    CAppEnvironment m_environment;
    CDisplayPatternSet m_patterns;
    CDisplayFactory m_factory;
    std::unique_ptr<CDisplaySurface> m_surface;
    std::unique_ptr<CAppcHolder> m_holder;
    std::vector<std::unique_ptr<zem::sim::SimServer>> servers;
    CEMapExt* ext = nullptr;
};

TEST_F(EMapLive, TheServersMapBecomesTheSlotsPlanAndItsPicturesAreFetchedOneByOne)
{
    zem::sim::SimServer& server = StartServer(true);
    server.HoldEmapImages(true);
    Connect(kSlot, server, "North");

    // 1100 type 1 on connect; the slot's plan is the server's root.
    ASSERT_TRUE(PumpUntil([&] { return Requests(server, 1) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return SlotNode(kSlot) && SlotNode(kSlot)->GetChildCount() == 5; }));
    CEMapItemNode* node = SlotNode(kSlot);
    EXPECT_EQ(node->GetName(), "North");
    EXPECT_EQ(node->GetPosition(), (POINT{2 * 128, 0}));
    EXPECT_EQ(node->GetBackground(), kSiteGuid);
    EXPECT_EQ(ext->GetDocument().GetRoot()->GetChildCount(), 64);
    auto* floor = dynamic_cast<CEMapItemNode*>(node->GetChild(4));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(static_cast<CEMapItemObject*>(floor->GetChild(0))->GetConnection(), kSlot);
    // In sync with the connected entry: the camera has its name and state.
    EXPECT_TRUE(PumpUntil([&] { return Object(kSlot, 0) && Object(kSlot, 0)->GetName() == " C1 Camera 1"; }))
        << (Object(kSlot, 0) ? Object(kSlot, 0)->GetName() : "");
    EXPECT_TRUE(Object(kSlot, 0)->IsBound());

    // One picture request at a time, in the map's order.
    ASSERT_TRUE(PumpUntil([&] { return server.HeldEmapImages() == 1; }));
    EXPECT_EQ(Requests(server, 2), 1u);
    EXPECT_TRUE(server.ReleaseEmapImage());
    ASSERT_TRUE(PumpUntil([&] { return ImageOnDisk(kSiteGuid) && server.HeldEmapImages() == 1; }));
    EXPECT_EQ(Requests(server, 2), 2u);
    EXPECT_TRUE(server.ReleaseEmapImage());
    ASSERT_TRUE(PumpUntil([&] { return ImageOnDisk(kFloorGuid); }));
    EXPECT_EQ(ext->GetExchange().GetGuidCount(kSlot), 0);

    // A picture already on disk is not asked for again when the map comes
    // anew (the server reconnects).
    server.HoldEmapImages(false);
    Network()->GetConnection(kSlot)->Disconnect();
    // Idle: the slot's plan is rebuilt empty; an idle slot names no server.
    ASSERT_TRUE(PumpUntil([&] { return SlotNode(kSlot)->GetChildCount() == 0; }));
    EXPECT_EQ(SlotNode(kSlot)->GetName(), "");
    Connect(kSlot, server, "North");
    ASSERT_TRUE(PumpUntil([&] { return Requests(server, 1) == 2 && SlotNode(kSlot)->GetChildCount() == 5; }));
    PumpUntil([&] { return ext->GetExchange().GetGuidCount(kSlot) == 0; });
    EXPECT_EQ(Requests(server, 2), 2u);
}

// A picture on disk that does not decode (cut by a crash while an older
// program wrote it in place) is fetched again and replaced whole; a whole
// one is not asked for.
TEST_F(EMapLive, APictureOnDiskThatDoesNotDecodeIsFetchedAgain)
{
    zem::sim::SimServer& server = StartServer(true);
    ASSERT_TRUE(ext->GetFiles().WriteImage(kFloorGuid, FloorPicture().data(), FloorPicture().size()));
    const zem::sim::Bytes cut(SitePicture().begin(), SitePicture().begin() + SitePicture().size() / 2);
    ASSERT_TRUE(ext->GetFiles().WriteImage(kSiteGuid, cut.data(), cut.size()));
    ASSERT_TRUE(ImageOnDisk(kSiteGuid));

    Connect(kSlot, server, "North");
    ASSERT_TRUE(PumpUntil([&] { return SlotNode(kSlot) && SlotNode(kSlot)->GetChildCount() == 5; }));
    ASSERT_TRUE(PumpUntil([&] { return Requests(server, 2) >= 1 && ext->GetExchange().GetGuidCount(kSlot) == 0; }));
    std::vector<std::string> asked;
    for (const auto& r : server.Log().Find(Match::Msg(Channel::Control, 1100)))
        if (r.U32(64) == 2)
            asked.emplace_back(reinterpret_cast<const char*>(r.body.data()), 36);
    EXPECT_EQ(asked, std::vector<std::string>{kSitePlan});
    QImage image;
    EXPECT_TRUE(ext->GetFiles().LoadImage(kSiteGuid, image));
    std::string folder;
    ext->GetFiles().GetDataFolder(folder);
    const std::string onDisk = ReadWhole(fs::path(folder) / kSitePlan);
    EXPECT_EQ(zem::sim::Bytes(onDisk.begin(), onDisk.end()), SitePicture());
}

TEST_F(EMapLive, AServerWithoutEMapsIsNotAsked)
{
    zem::sim::SimServer& plain = StartServer(false);
    Connect(3, plain, "Plain");
    ASSERT_TRUE(PumpUntil([&] { return Network()->GetConnection(3)->GetStatus()->GetState() == 3; }));
    // A control message queued after the connect arrives after anything the
    // connect queued: an output click.
    ASSERT_TRUE(PumpUntil([&] {
        return Network()->GetConnection(3)->GetState()->GetInout()->GetOutput(0)->GetState()->IsAvailable();
    }));
    ext->GetAction()->OnOutputClick(3, 0);
    ASSERT_TRUE(PumpUntil([&] { return !plain.Log().Find(Match::Msg(Channel::Control, 22)).empty(); }));
    EXPECT_TRUE(plain.Log().Find(Match::Msg(Channel::Control, 1100)).empty());
}

TEST_F(EMapLive, LiveStatesAndClicks)
{
    zem::sim::SimServer& server = StartServer(true);
    Connect(kSlot, server, "North");
    ASSERT_TRUE(PumpUntil([&] { return Object(kSlot, 3) && (Object(kSlot, 3)->GetState() & kStatePresent); }));
    CEMapItemObject* camera = Object(kSlot, 0);
    CEMapItemObject* input = Object(kSlot, 1);
    CEMapItemObject* output = Object(kSlot, 2);
    CEMapItemObject* sound = Object(kSlot, 3);
    CEMapIfAction* action = ext->GetAction();

    // A camera without signal.
    server.SetCameraState(0, false, false, false);
    ASSERT_TRUE(PumpUntil([&] { return camera->GetStatusText() == "NO SIGNAL"; }));
    EXPECT_TRUE(camera->GetState() & kStateAlarm);
    EXPECT_TRUE(SlotNode(kSlot)->GetState() & kStateAlarm);
    server.SetCameraState(0, true, false, false);
    ASSERT_TRUE(PumpUntil([&] { return camera->GetStatusText().empty(); }));
    EXPECT_FALSE(camera->GetState() & kStateAlarm);

    // An input that was active stays latched until a click resets it.
    server.SetInputContact(0, true);
    ASSERT_TRUE(PumpUntil([&] { return (input->GetState() & kStateActive) != 0; }));
    EXPECT_FALSE(input->GetStatusText().empty());
    server.SetInputContact(0, false);
    ASSERT_TRUE(PumpUntil([&] { return (input->GetState() & kStateAlarm) != 0; }));
    EXPECT_FALSE(input->GetState() & kStateActive);
    EXPECT_FALSE(input->GetStatusText().empty());
    input->OnClick(action);
    ASSERT_TRUE(PumpUntil([&] { return (input->GetState() & kStateAlarm) == 0; }));
    EXPECT_TRUE(input->GetStatusText().empty());

    // An output click switches the relay once (control 22 {0, 1}); the
    // double click that follows does not switch it back.
    const auto before22 = server.Log().LastSeq();
    output->OnClick(action);
    output->OnDoubleClick(action);
    ASSERT_TRUE(PumpUntil([&] { return !server.Log().Find(Match::Msg(Channel::Control, 22), before22).empty(); }));
    // A later message proves that no second switch was queued before it.
    sound->OnClick(action);
    ASSERT_TRUE(PumpUntil([&] { return !server.Log().Find(Match::Msg(Channel::Control, 39), before22).empty(); }));
    const auto switches = server.Log().Find(Match::Msg(Channel::Control, 22), before22);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].body, (zem::sim::Bytes{0, 1}));
    const auto listen = server.Log().Find(Match::Msg(Channel::Control, 39), before22);
    EXPECT_EQ(listen[0].U32(0), 1u); // the mask: channel 0 switched on
}

TEST_F(EMapLive, CameraClicksPlaceAndEnlarge)
{
    m_surface->SelectLayout(0);
    const CameraView selected = m_surface->GetSelectedCell();
    const int position = m_surface->FindCameraPosition(selected.camera, selected.view);
    ASSERT_NE(position, -1);
    auto* action = static_cast<CEMapImplActionS*>(ext->GetAction());
    CEMapItemObject camera(kSlot, kCategoryCamera, 1); // camera 65

    // A click then a double click: the camera is selected and its cell
    // enlarged; the click's timer, should it still come, places nothing.
    camera.OnClick(action);
    camera.OnDoubleClick(action);
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{65, 0}));
    EXPECT_TRUE(m_surface->IsMaximized());
    m_surface->RestoreLayout();
    m_surface->SetSelectedCell(selected.camera, selected.view);
    PostMessage(action->GetWindow(), WM_TIMER, CEMapImplActionS::kClickTimer, 0);
    PumpPending();
    EXPECT_EQ(m_surface->FindCameraPosition(65, 0), -1);

    // A click alone: 500 ms later the camera is in the selected cell.
    m_surface->SetSelectedCell(selected.camera, selected.view);
    camera.OnClick(action);
    EXPECT_EQ(m_surface->FindCameraPosition(65, 0), -1);
    ASSERT_TRUE(PumpUntil([&] { return m_surface->FindCameraPosition(65, 0) == position; }));
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{65, 0}));

    // A double click on a shown camera enlarges its cell, the next restores.
    camera.OnDoubleClick(action);
    EXPECT_TRUE(m_surface->IsMaximized());
    camera.OnDoubleClick(action);
    EXPECT_FALSE(m_surface->IsMaximized());
}

} // namespace
