// The import dialog against simulated servers over loopback: an e-map
// without pictures, pictures fetched one after another, a reply that does
// not read, objects renumbered to the chosen slot, and a slot without a
// server.

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/emap/EMapExt.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapImportDlg.h"
#include "client/emap/ui/EMapUi.h"
#include "client/net/tests/PumpUntil.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/EmapFile.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace EMAP;
using zem::sim::Channel;
using zem::sim::Match;
namespace fs = std::filesystem;

namespace {

constexpr int kSlot = 3;
constexpr const char* kSitePlan = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
constexpr const char* kFloorPlan = "5e5e5e5e-1111-2222-3333-444444444444";
constexpr GUID kSiteGuid = GuidLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
constexpr GUID kFloorGuid = GuidLiteral("5e5e5e5e-1111-2222-3333-444444444444");
constexpr GUID kEntry = GuidLiteral("0a0b0c0d-1111-2222-3333-444444444444");

std::vector<std::uint8_t> GuidBytes(const GUID& g)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&g);
    return {p, p + 16};
}

// The server numbers its objects as connection 0; camera 5 does not exist
// on it, so that object goes.
zem::sim::Bytes ServerEmap(bool pictures)
{
    zem::sim::EmapDocument doc;
    doc.name = u"Site";
    doc.rootName = u"Site";
    if (pictures)
        doc.background = GuidBytes(kSiteGuid);
    doc.objects = {{40, 40, 8, 0, 0, 0}, {100, 40, 10, 2, 0, 0}, {150, 40, 8, 0, 5, 0}};
    zem::sim::EmapPlan floor;
    floor.name = u"Floor";
    if (pictures)
        floor.background = GuidBytes(kFloorGuid);
    floor.objects = {{50, 60, 6, 0, 1, 0}};
    doc.plans = {floor};
    return zem::sim::BuildEmapFile(doc);
}

class EMapImportTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setenv("ZEM_EMAP_DIR", (fs::path(m_program.Path()) / "emapdata").c_str(), 1);
        auto module = std::make_shared<CResourceModule>("emap-import-tests");
        AddFrameworkTexts(*module);
        AddEMapTexts(*module);
        AddEMapUiTexts(*module);
        SetProgramResources(module);
        SetResourceModule(nullptr);
        SelectSettingsRoot(1);
        InstallEMapExtension();
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        ASSERT_TRUE(m_holder->Init());
        ext = static_cast<CEMapExt*>(m_holder->GetExtension());
        ext->Start();
        SetEMapMessageHook([this](UINT id, UINT) {
            messages.push_back(id);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetEMapMessageHook(nullptr);
        if (ext)
            ext->Stop();
        for (int c = 0; c < 64; ++c)
            Network()->GetConnection(c)->Disconnect();
        m_holder->Uninit();
        m_holder.reset();
        for (auto& server : servers)
            server->Stop();
        SetAppcExtensionFactory(nullptr);
        unsetenv("ZEM_EMAP_DIR");
        SettingsTest::TearDown();
    }
    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
    zem::sim::SimServer& StartServer(zem::sim::Bytes emap, bool pictures)
    {
        zem::sim::ServerConfig cfg;
        cfg.name = "site" + std::to_string(servers.size());
        cfg.login = zem::sim::LoginMode::Challenge;
        cfg.users[kSimOperator] = kSimPassword;
        cfg.SetCameraCount(2);
        cfg.SetInputCount(1);
        cfg.emap = std::move(emap);
        if (pictures) {
            cfg.emapImages[kSitePlan] = {1, 2, 3};
            cfg.emapImages[kFloorPlan] = {4, 5, 6, 7};
        }
        servers.push_back(std::make_unique<zem::sim::SimServer>(cfg));
        EXPECT_TRUE(servers.back()->Start());
        return *servers.back();
    }
    // Connects and waits until the model knows the channels in sync: the
    // working copy the editor imports into is bound to the slot.
    void Connect(zem::sim::SimServer& server)
    {
        ext->GetSettings().SetAutomap(FALSE); // the live map stays out of the way
        CAddress1 record = SimServerRecord(server, "North");
        record.m_id = kEntry; // the address-book entry the slot connects
        Network()->GetConnection(kSlot)->ConnectTo(record);
        CEMapModelConn& conn = ext->GetModel().GetConn(kSlot);
        // Logged in on the control connection: requests before that are not
        // answered.
        ASSERT_TRUE(PumpUntil([&] { return Network()->GetConnection(kSlot)->GetStatus()->GetState() == 3; }));
        ASSERT_TRUE(PumpUntil([&] { return conn.IsConnected() != FALSE; }));
        CEMapDoc& doc = ext->GetDocument();
        doc.SetActive(FALSE);
        doc.SetServerGuid(kSlot, conn.GetServerGuid());
        doc.SetActive(TRUE);
        ASSERT_TRUE(PumpUntil([&] {
            return (conn.GetState(kCategoryCamera, 1) & kStatePresent) && (conn.GetState(kCategoryInput, 0) & kStatePresent);
        }));
    }
    static std::vector<std::string> PictureRequests(zem::sim::SimServer& server)
    {
        std::vector<std::string> out;
        for (const auto& r : server.Log().Find(Match::Msg(Channel::Control, 1100)))
            if (r.U32(64) == 2) {
                const std::string text(reinterpret_cast<const char*>(r.body.data()), 36);
                if (out.empty() || out.back() != text)
                    out.push_back(text);
            }
        return out;
    }

    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    std::vector<std::unique_ptr<zem::sim::SimServer>> servers;
    CEMapExt* ext = nullptr;
    std::vector<UINT> messages;
};

} // namespace

TEST_F(EMapImportTest, AnEMapWithoutPicturesSucceedsAtOnceWithTheChosenSlot)
{
    zem::sim::SimServer& server = StartServer(ServerEmap(false), false);
    Connect(server);
    CEMapDoc target;
    CEMapImportDlg dlg(nullptr, ext, &target);
    EXPECT_EQ(dlg.ServerList()->itemText(0).toStdString(), "Not connected");
    EXPECT_EQ(dlg.ServerList()->itemText(kSlot).toStdString(), "North");

    // A slot without a server: nothing is asked.
    dlg.OnImport();
    EXPECT_TRUE(dlg.ImportButton()->isEnabled());

    dlg.ServerList()->setCurrentIndex(kSlot);
    dlg.ReplaceBox()->setChecked(true);
    dlg.OnImport();
    EXPECT_FALSE(dlg.ImportButton()->isEnabled());
    EXPECT_EQ(dlg.Status()->text().toStdString(), "Loading e-maps. Please wait ...");
    ASSERT_TRUE(PumpUntil([&] { return dlg.result() == QDialog::Accepted; }));
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kImported}));
    EXPECT_TRUE(dlg.GetReplace());
    EXPECT_EQ(dlg.GetConnection(), kSlot);
    EXPECT_TRUE(PictureRequests(server).empty());

    // Camera 5 is not on the server: gone; the rest carries the slot.
    CEMapItemNode* root = target.GetRoot();
    ASSERT_EQ(root->GetChildCount(), 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(static_cast<CEMapItemObject*>(root->GetChild(i))->GetConnection(), kSlot);
    auto* floor = dynamic_cast<CEMapItemNode*>(root->GetChild(2));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(static_cast<CEMapItemObject*>(floor->GetChild(0))->GetConnection(), kSlot);
    EXPECT_EQ(target.GetServerGuid(kSlot), ext->GetModel().GetConn(kSlot).GetServerGuid());
    EXPECT_EQ(target.GetServerName(kSlot), ext->GetModel().GetConn(kSlot).GetServerName());
}

TEST_F(EMapImportTest, PicturesComeOneAfterAnotherInTheMapsOrder)
{
    zem::sim::SimServer& server = StartServer(ServerEmap(true), true);
    Connect(server);
    server.HoldEmapImages(true);
    CEMapDoc target;
    CEMapImportDlg dlg(nullptr, ext, &target);
    dlg.ServerList()->setCurrentIndex(kSlot);
    dlg.OnImport();
    ASSERT_TRUE(PumpUntil([&] { return server.HeldEmapImages() >= 1; }));
    EXPECT_EQ(PictureRequests(server), (std::vector<std::string>{kSitePlan}));
    EXPECT_EQ(dlg.Status()->text().toStdString(), "Loading bitmaps. Please wait ...  2");
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    while (server.ReleaseEmapImage()) {
    }
    ASSERT_TRUE(PumpUntil([&] { return PictureRequests(server).size() == 2 && server.HeldEmapImages() >= 1; }));
    EXPECT_EQ(PictureRequests(server), (std::vector<std::string>{kSitePlan, kFloorPlan}));
    EXPECT_EQ(dlg.Status()->text().toStdString(), "Loading bitmaps. Please wait ...  1");
    server.HoldEmapImages(false);
    ASSERT_TRUE(PumpUntil([&] { return dlg.result() == QDialog::Accepted; }));
    EXPECT_TRUE(ext->GetFiles().ImageExists(kSiteGuid));
    EXPECT_TRUE(ext->GetFiles().ImageExists(kFloorGuid));
    EXPECT_FALSE(dlg.GetReplace());
}

TEST_F(EMapImportTest, AReplyThatDoesNotReadShowsTheErrorAndTheDialogStaysOpen)
{
    zem::sim::SimServer& server = StartServer(zem::sim::Bytes{0xff, 0xff, 0xff, 0x7f, 1, 2, 3}, false);
    Connect(server);
    CEMapDoc target;
    CEMapImportDlg dlg(nullptr, ext, &target);
    dlg.ServerList()->setCurrentIndex(kSlot);
    dlg.OnImport();
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kImportError}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.ImportButton()->isEnabled());
    EXPECT_TRUE(dlg.Status()->text().isEmpty());
}
