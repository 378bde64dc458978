// The import dialog against simulated servers over loopback: an e-map
// without pictures, pictures fetched one after another, a reply that does
// not read, objects renumbered to the chosen slot, and a slot without a
// server; and the live windows on a simulated server's plans.

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/emap/EMapExt.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapDlg.h"
#include "client/emap/ui/EMapImportDlg.h"
#include "client/emap/ui/EMapView1.h"
#include "client/emap/ui/EMapUi.h"
#include "platform/msg/tests/PumpUntil.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/tests/SettingsTestEnv.h"
#include "tools/simulator/EmapFile.h"
#include "tools/simulator/SimServer.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
        // The icons the build draws beside the test program, beside the
        // program folder the settings test stands in.
        const fs::path built = fs::read_symlink("/proc/self/exe").parent_path() / "eMap" / "ICONS";
        fs::create_directories(fs::path(m_program.Path()) / "eMap");
        fs::copy(built, fs::path(m_program.Path()) / "eMap" / "ICONS", fs::copy_options::recursive);
        SetThemeColorTable(kProgramTheme);
        auto module = std::make_shared<CResourceModule>("emap-import-tests");
        AddFrameworkTexts(*module);
        AddEMapTexts(*module);
        AddEMapUiTexts(*module);
        module->AddString(453, "Cancel");
        module->AddString(454, "OK");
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
    // Connects and waits until the model knows the server's channels. With
    // syncMap the live map is bound to the slot's entry (a map made for this
    // server); without, it knows nothing of it (a hand-made map, a server
    // just added). automap: the automatic map asks the same server too.
    void Connect(zem::sim::SimServer& server, bool syncMap = true, bool automap = false)
    {
        ext->GetSettings().SetAutomap(automap ? TRUE : FALSE);
        CAddress1 record = SimServerRecord(server, "North");
        record.m_id = kEntry; // the address-book entry the slot connects
        Network()->GetConnection(kSlot)->ConnectTo(record);
        CEMapModelConn& conn = ext->GetModel().GetConn(kSlot);
        // Logged in on the control connection: requests before that are not
        // answered.
        ASSERT_TRUE(PumpUntil([&] { return Network()->GetConnection(kSlot)->GetStatus()->GetState() == 3; }));
        ASSERT_TRUE(PumpUntil([&] { return conn.IsConnected() != FALSE; }));
        if (syncMap) {
            CEMapDoc& doc = ext->GetDocument();
            doc.SetActive(FALSE);
            doc.SetServerGuid(kSlot, conn.GetServerGuid());
            doc.SetActive(TRUE);
        }
        ASSERT_TRUE(PumpUntil([&] {
            return (conn.GetServerState(kCategoryCamera, 1) & kStatePresent) &&
                   (conn.GetServerState(kCategoryInput, 0) & kStatePresent);
        }));
        if (!automap) {
            EXPECT_EQ(conn.IsInSync(), syncMap ? TRUE : FALSE);
        }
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

// "Import from server" into a hand-made map, the server new to it: the
// slot is out of sync with the live map, yet the server offers its cameras
// and input, so they stay; only what it reports absent goes.
TEST_F(EMapImportTest, AnImportIntoAHandMadeMapKeepsWhatTheServerOffers)
{
    zem::sim::SimServer& server = StartServer(ServerEmap(false), false);
    Connect(server, false);
    CEMapDoc target;
    CEMapImportDlg dlg(nullptr, ext, &target);
    dlg.ServerList()->setCurrentIndex(kSlot);
    dlg.OnImport();
    ASSERT_TRUE(PumpUntil([&] { return dlg.result() == QDialog::Accepted; }));
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kImported}));
    CEMapItemNode* root = target.GetRoot();
    ASSERT_EQ(root->GetChildCount(), 3) << "camera 1 and input 1 on the site, the floor plan";
    EXPECT_EQ(static_cast<CEMapItemObject*>(root->GetChild(0))->GetCategory(), kCategoryCamera);
    EXPECT_EQ(static_cast<CEMapItemObject*>(root->GetChild(1))->GetCategory(), kCategoryInput);
    auto* floor = dynamic_cast<CEMapItemNode*>(root->GetChild(2));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetChildCount(), 1);
}

// With the automatic map on, its own fetch of the same server's picture
// lands just after "Import": the import goes on waiting for its own e-map
// and ends with the whole of it, not with an empty document.
TEST_F(EMapImportTest, TheAutomaticMapsPictureDoesNotEndTheImport)
{
    zem::sim::EmapDocument map;
    map.name = u"Site";
    map.rootName = u"Site";
    map.background = GuidBytes(kSiteGuid);
    map.objects = {{40, 40, 8, 0, 0, 0}, {100, 40, 10, 2, 0, 0}};
    zem::sim::SimServer& server = StartServer(zem::sim::BuildEmapFile(map), true);
    server.HoldEmapImages(true);
    Connect(server, false, true);
    // The automatic map asked for the e-map and then for its one picture.
    ASSERT_TRUE(PumpUntil([&] { return server.HeldEmapImages() == 1; }));
    auto emapRequests = [&] {
        size_t n = 0;
        for (const auto& r : server.Log().Find(Match::Msg(Channel::Control, 1100)))
            n += r.U32(64) == 1 ? 1 : 0;
        return n;
    };
    ASSERT_EQ(emapRequests(), 1u);

    CEMapDoc target;
    CEMapImportDlg dlg(nullptr, ext, &target);
    dlg.ServerList()->setCurrentIndex(kSlot);
    // The picture's reply goes out first, the import's e-map after it.
    server.SetStalled(zem::sim::Target::Control, true);
    ASSERT_TRUE(server.ReleaseEmapImage());
    dlg.OnImport();
    ASSERT_TRUE(PumpUntil([&] { return emapRequests() == 2; }));
    server.HoldEmapImages(false);
    server.SetStalled(zem::sim::Target::Control, false);

    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kImported}));
    EXPECT_EQ(target.GetRoot()->GetChildCount(), 2);
    EXPECT_EQ(target.GetRoot()->GetBackground(), kSiteGuid);
    // The import fetched its picture itself; the automatic map's list is done.
    EXPECT_EQ(ext->GetExchange().GetGuidCount(kSlot), 0);
    EXPECT_TRUE(ext->GetFiles().ImageExists(kSiteGuid));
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

namespace {

// A floor plan picture: rooms, doors and a few labels.
zem::sim::Bytes PlanPicture(int width, int height, const char* title, QColor tint)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(236, 233, 224));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(20, 20, width - 40, height - 40), tint);
    p.setPen(QPen(QColor(70, 70, 70), 4));
    p.drawRect(QRect(20, 20, width - 40, height - 40));
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawLine(width / 2, 20, width / 2, height / 2 - 30);
    p.drawLine(width / 2, height / 2 + 30, width / 2, height - 20);
    p.drawLine(20, height / 2, width / 3, height / 2);
    p.drawLine(width / 3 + 50, height / 2, width / 2, height / 2);
    p.setPen(QColor(60, 60, 60));
    QFont font("Sans");
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(30, height - 50, 300, 24), Qt::AlignLeft, title);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

zem::sim::Bytes SiteEmap()
{
    zem::sim::EmapDocument doc;
    doc.name = u"Site";
    doc.rootName = u"Site";
    doc.background = GuidBytes(kSiteGuid);
    doc.objects = {{110, 90, 7, 0, 0, 0}, {250, 300, 10, 2, 0, 0}, {420, 120, 12, 3, 0, 0}, {180, 320, 9, 1, 0, 0}};
    zem::sim::EmapPlan floor;
    floor.name = u"Floor";
    floor.x = 480;
    floor.y = 330;
    floor.background = GuidBytes(kFloorGuid);
    floor.objects = {{150, 120, 8, 0, 1, 0}};
    doc.plans = {floor};
    return zem::sim::BuildEmapFile(doc);
}

void Save(QWidget& widget, const char* name)
{
    const char* folder = std::getenv("ZEM_EMAP_SCREENSHOTS");
    if (!folder)
        return;
    widget.grab().save(QString::fromStdString((fs::path(folder) / name).string()), "PNG");
}

// Handles what is queued now (posted placements, pending repaints).
void Flush()
{
    QApplication::processEvents();
    PumpPending();
    QApplication::processEvents();
}

// Runs both loops until the condition holds or a generous limit passes.
bool FlushUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        PumpPending();
    }
    return true;
}

} // namespace

// The windows against a simulated server: the live view (floating and
// embedded) with a blinking alarm and a sub-plan opened by double click,
// and the editor. With ZEM_EMAP_SCREENSHOTS set, each is saved there.
TEST_F(EMapImportTest, LiveWindowsShowTheServersPlans)
{
    zem::sim::ServerConfig cfg;
    cfg.name = "site";
    cfg.login = zem::sim::LoginMode::Challenge;
    cfg.users[kSimOperator] = kSimPassword;
    cfg.SetCameraCount(2);
    cfg.SetInputCount(1);
    cfg.SetOutputCount(1);
    cfg.SetAudioCount(1);
    cfg.emap = SiteEmap();
    cfg.emapImages[kSitePlan] = PlanPicture(560, 400, "Site - ground floor", QColor(214, 226, 214));
    cfg.emapImages[kFloorPlan] = PlanPicture(420, 300, "First floor", QColor(214, 220, 232));
    servers.push_back(std::make_unique<zem::sim::SimServer>(cfg));
    ASSERT_TRUE(servers.back()->Start());
    zem::sim::SimServer& server = *servers.back();

    ext->GetModel().SetLoaded(1);
    CAddress1 record = SimServerRecord(server, "North");
    record.m_id = kEntry;
    Network()->GetConnection(kSlot)->ConnectTo(record);
    CEMapDoc& doc = ext->GetDocument();
    auto slotNode = [&]() -> CEMapItemNode* {
        CEMapItemNode* root = doc.GetRoot();
        return root->GetChildCount() == 64 ? static_cast<CEMapItemNode*>(root->GetChild(kSlot)) : nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return slotNode() && slotNode()->GetChildCount() == 5; }));
    ASSERT_TRUE(PumpUntil([&] {
        return ext->GetFiles().ImageExists(kSiteGuid) && ext->GetFiles().ImageExists(kFloorGuid) &&
               (slotNode()->GetChild(1)->GetState() & kStatePresent);
    }));
    auto* input = static_cast<CEMapItemObject*>(slotNode()->GetChild(1));
    server.SetInputContact(0, true);
    ASSERT_TRUE(PumpUntil([&] { return (input->GetState() & kStateActive) != 0; }));

    // Floating, on the site plan, the input blinking.
    ext->GetSettings().SetRect(RECT{40, 40, 900, 620});
    ext->GetSettings().SetVisible(TRUE);
    auto floating = CreateEMapView(*ext, nullptr, FALSE);
    auto* view = static_cast<CEMapView1*>(floating.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    doc.SetCurrent(slotNode());
    view->Tree().expandAll();
    view->Tree().SelectItem(input);
    EXPECT_EQ(view->Caption().text().toStdString(), "North");
    ASSERT_EQ(view->Canvas().GetBlinkList(), (std::vector<CEMapItem*>{input}));
    while (!view->Canvas().GetBlinkPhase())
        view->Canvas().OnTimerTick();
    Flush();
    Save(*view, "emap-view-floating.png");

    // A double click on the floor's icon opens it.
    auto* floor = static_cast<CEMapItemNode*>(slotNode()->GetChild(4));
    const POINT at = view->Canvas().GetGeometry().MapToClient(floor->GetPosition());
    QTest::mouseDClick(view->Canvas().viewport(), Qt::LeftButton, {}, QPoint(at.x, at.y));
    EXPECT_EQ(doc.GetCurrent(), floor);
    EXPECT_EQ(view->Caption().text().toStdString(), "Floor");
    Flush();
    Save(*view, "emap-view-submap.png");
    view->OnLevelUp();
    floating.reset();

    // Embedded over the cells of a layout of the video area.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    host.setPalette(palette);
    host.resize(1000, 640);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto embedded = CreateEMapView(*ext, &host, TRUE);
    embedded->GetEmbeddedWindow()(true, RECT{250, 2, 998, 638});
    EXPECT_TRUE(FlushUntil([&] { return embedded->IsVisible() != FALSE; }));
    Flush();
    Save(host, "emap-view-embedded.png");
    embedded.reset();

    // The editor on a working copy, as the extension runs it.
    CEMapDoc work;
    work.CopyFrom(doc);
    CEMapIfAction inert;
    doc.SetActive(FALSE);
    work.SetModel(&ext->GetModel());
    work.SetActionSink(&inert);
    work.SetActive(TRUE);
    ext->GetSettings().SetAutomap(FALSE); // editing switched on
    {
        CEMapDlg editor(&work, &ext->GetSettings(), &ext->GetFiles(), nullptr);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        work.SetCurrent(static_cast<CEMapItemNode*>(work.GetRoot()->GetChild(kSlot)));
        editor.Panel().SelectSlot(kSlot);
        editor.Panel().ChannelList()->expandAll();
        editor.Tree().expandAll();
        editor.Canvas().SelectItem(work.GetCurrent()->GetChild(0), FALSE, -1);
        EXPECT_TRUE(editor.Panel().ChannelList()->isVisible()) << editor.Panel().GetMessageText();
        Flush();
        Save(editor, "emap-editor.png");
    }
    work.SetActive(FALSE);
    doc.SetActive(TRUE);
    server.SetInputContact(0, false);
}

// A damaged e-map file at start: with the program's windows installed, the
// operator gets one message box, after the start itself.
TEST_F(EMapImportTest, ADamagedMapFileIsReportedOnceAfterTheStart)
{
    ext->Stop();
    std::string folder;
    ext->GetFiles().GetDataFolder(folder);
    ext->GetFiles().EnsureFolders();
    std::ofstream(fs::path(folder) / kEMapFileName, std::ios::binary) << "EMAP, cut";
    InstallEMapUi();
    ext->Start();
    EXPECT_TRUE(messages.empty()) << "not while starting";
    ASSERT_TRUE(FlushUntil([&] { return !messages.empty(); }));
    Flush();
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kDamagedMap}));
    EXPECT_FALSE(fs::exists(fs::path(folder) / kEMapFileName));
    SetEMapViewFactory(nullptr);
    SetEMapEditorFactory(nullptr);
    SetEMapDamagedFileNotice(nullptr);
}
