// The e-map extension on the program's holder: settings sets (registry
// values and the set's e-map file), forgetting a set, the editor's working
// copy with a stub editor, the view's toggling, and its texts.
#include "EMapTestSupport.h"

#include "client/core/Appc.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplayPattern.h"
#include "client/emap/EMapExt.h"
#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

constexpr GUID kUsed = GuidLiteral("aaaaaaaa-1111-2222-3333-444444444444");
constexpr GUID kUnused = GuidLiteral("bbbbbbbb-1111-2222-3333-444444444444");

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "client_emap_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

class StubView : public IEMapView {
public:
    StubView(std::vector<std::string>& log, BOOL embedded) : m_log(log), m_bChild(embedded)
    {
        m_log.push_back(embedded ? "create embedded" : "create free");
    }
    ~StubView() override { m_log.push_back("destroy"); }
    BOOL IsChild() const override { return m_bChild; }
    BOOL IsVisible() const override { return m_bVisible; }
    void Hide() override { m_bVisible = FALSE, m_log.push_back("hide"); }
    void Restore() override { m_bVisible = TRUE, m_log.push_back("restore"); }
    CDisplaySurface::EmbeddedWindow GetEmbeddedWindow() override
    {
        return [](bool, const RECT&) {};
    }

private:
    std::vector<std::string>& m_log;
    BOOL m_bChild;
    BOOL m_bVisible = TRUE;
};

class EMapExtTest : public SettingsTest {
protected:
    void SetUp() override
    {
        App();
        m_patterns.Load("zemx_display_4x3.ini");
        SettingsTest::SetUp();
        setenv("ZEM_EMAP_DIR", (fs::path(m_program.Path()) / "emapdata").c_str(), 1);
        SelectSettingsRoot(1);
        InstallEMapExtension();
        SetEMapViewFactory([this](CEMapExt&, QWidget*, BOOL embedded) {
            return std::make_unique<StubView>(views, embedded);
        });
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        ext = static_cast<CEMapExt*>(m_holder->GetExtension());
        ASSERT_EQ(ext, GetEMapExt());
        m_surface = std::make_unique<CDisplaySurface>("display", &m_factory, &m_patterns);
        ext->SetDisplaySurface(m_surface.get());
    }
    void TearDown() override
    {
        m_holder.reset();
        m_surface.reset();
        SetEMapViewFactory(nullptr);
        SetEMapEditorFactory(nullptr);
        SetAppcExtensionFactory(nullptr);
        unsetenv("ZEM_EMAP_DIR");
        SettingsTest::TearDown();
    }
    fs::path DataFolder(int set)
    {
        CEMapFiles files;
        files.SetFolder(set);
        std::string folder;
        files.GetDataFolder(folder);
        return folder;
    }

    CAppEnvironment m_environment;
    CDisplayPatternSet m_patterns;
    CDisplayFactory m_factory;
    std::unique_ptr<CDisplaySurface> m_surface;
    std::unique_ptr<CAppcHolder> m_holder;
    CEMapExt* ext = nullptr;
    std::vector<std::string> views;
};

TEST_F(EMapExtTest, SettingsSetsKeepTheirValuesAndTheirMaps)
{
    // Before any set is loaded the view is embedded in layout 9.
    EXPECT_EQ(ext->GetSettings().GetLayout(), 9);
    ext->Start();
    ext->ShowView(nullptr);
    EXPECT_EQ(views, (std::vector<std::string>{"create embedded"}));
    EXPECT_EQ(m_surface->GetEmbeddedWindowLayout(), 9);

    // A set whose key does not exist: the defaults, and a free-standing view.
    m_holder->LoadSettingsSet(4);
    CEMapWndSettings& s = ext->GetSettings();
    RECT r;
    s.GetRect(r);
    EXPECT_EQ(s.GetSplit(), 25);
    EXPECT_EQ(s.GetLayout(), -1);
    EXPECT_EQ(r, (RECT{100, 100, 500, 500}));
    EXPECT_EQ(s.GetState(), 1);
    EXPECT_FALSE(s.GetVisible());
    EXPECT_TRUE(s.GetAutomap());
    EXPECT_EQ(views.back(), "create free");
    EXPECT_EQ(m_surface->GetEmbeddedWindowLayout(), -1);
    EXPECT_EQ(ext->GetModel().GetLoaded(), 1);

    // Set 0 with its own values and map.
    s.SetSplit(40);
    s.SetLayout(2);
    s.SetRect({1, 2, 3, 4});
    s.SetAutomap(FALSE);
    ext->GetDocument().SetName("plan of set 0");
    m_holder->SaveSettingsSet(0);
    EXPECT_TRUE(fs::exists(DataFolder(0) / "ZURE-EMAP.bin"));
    CRegStorage key("0000\\emap");
    int layout = 0;
    BOOL automap = TRUE;
    EXPECT_TRUE(key.ReadInt("layout", &layout));
    EXPECT_TRUE(key.ReadBool("automap", &automap));
    EXPECT_EQ(layout, 2);
    EXPECT_FALSE(automap);

    // A set without a map file starts empty; loading set 0 brings its map back.
    m_holder->LoadSettingsSet(5);
    EXPECT_EQ(ext->GetDocument().GetName(), "");
    EXPECT_TRUE(ext->GetDocument().IsActive());
    m_holder->LoadSettingsSet(0);
    EXPECT_EQ(ext->GetDocument().GetName(), "plan of set 0");
    EXPECT_EQ(s.GetSplit(), 40);
    EXPECT_EQ(views.back(), "create embedded");
    ext->Stop();
}

TEST_F(EMapExtTest, ForgettingASetDeletesItsFilesAndLeavesTheStoresOnTheirSet)
{
    ext->Start();
    m_holder->LoadSettingsSet(0);
    m_holder->SaveSettingsSet(3);
    m_holder->SaveSettingsSet(0);
    ASSERT_TRUE(fs::exists(DataFolder(3) / "ZURE-EMAP.bin"));
    EXPECT_EQ(ext->GetFiles().GetFolder(), 0);

    m_holder->DeleteSettingsSet(3);
    EXPECT_FALSE(fs::exists(DataFolder(3) / "ZURE-EMAP.bin"));
    EXPECT_TRUE(fs::exists(DataFolder(0) / "ZURE-EMAP.bin"));
    EXPECT_EQ(ext->GetFiles().GetFolder(), 0);
    EXPECT_EQ(ext->GetExchange().GetFolder(), 0);
    ext->Stop();
}

TEST_F(EMapExtTest, EditWorksOnACopyUntilOk)
{
    ext->Start();
    CEMapDoc& live = ext->GetDocument();
    CEMapModelConn& slot = ext->GetModel().GetConn(0);
    slot.SetStateBits(kCategoryCamera, 1, kStatePresent, TRUE);
    CEMapItemObject* camera = AddObject(*live.GetRoot(), 0, kCategoryCamera, 1);
    live.SetActive(FALSE);
    live.SetActive(TRUE);
    ASSERT_EQ(camera->GetState(), kStatePresent);
    const std::vector<BYTE> before = Bytes(live);

    // The editor: checks the two documents while it runs, then edits.
    int answer = IDCANCEL;
    bool checked = false;
    SetEMapEditorFactory([&](CEMapDoc& work, CEMapWndSettings&, CEMapFiles& files, IEMapLayoutPictures*, QWidget*) {
        // The live map shows no live state and acts on no click; the
        // working copy is bound to the live model.
        auto* liveCamera = static_cast<CEMapItemObject*>(live.GetRoot()->GetChild(0));
        auto* workCamera = static_cast<CEMapItemObject*>(work.GetRoot()->GetChild(0));
        checked = liveCamera->GetState() == 0 && workCamera->GetState() == kStatePresent &&
                  live.GetActionSink() != ext->GetAction() && work.GetActionSink() == ext->GetAction() &&
                  ext->GetModel().GetConn(0).GetObject(kCategoryCamera, 1) == workCamera;
        work.SetName("edited");
        GUID used, unused;
        files.ImportImage(&used, (fs::path(m_program.Path()) / "plan.bin").string());
        files.ImportImage(&unused, (fs::path(m_program.Path()) / "plan.bin").string());
        work.GetRoot()->SetBackground(used);
        return answer;
    });
    m_program.Write("plan.bin", "picture");

    ext->Edit(nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(Bytes(live), before); // cancelled: byte for byte as before
    EXPECT_EQ(static_cast<CEMapItemObject*>(live.GetRoot()->GetChild(0))->GetState(), kStatePresent);
    EXPECT_EQ(live.GetActionSink(), ext->GetAction());

    // OK with the automatic map: the live map changes, no file is written.
    answer = IDOK;
    ext->Edit(nullptr);
    EXPECT_EQ(live.GetName(), "edited");
    EXPECT_FALSE(fs::exists(DataFolder(0) / "ZURE-EMAP.bin"));

    // OK with automap 0: the file is written and the unused pictures go.
    ext->GetSettings().SetAutomap(FALSE);
    ext->Edit(nullptr);
    EXPECT_TRUE(fs::exists(DataFolder(0) / "ZURE-EMAP.bin"));
    std::vector<GUID> images;
    ext->GetFiles().ListImages(images);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], live.GetRoot()->GetBackground());
    EXPECT_EQ(ext->GetModel().GetConn(0).GetObject(kCategoryCamera, 1), live.GetRoot()->GetChild(0));
    ext->Stop();
}

TEST_F(EMapExtTest, ToggleViewHidesAndRestoresAFreeViewAndSelectsTheEmbeddingLayout)
{
    ext->ShowView(nullptr);
    m_holder->LoadSettingsSet(1); // free-standing
    views.clear();
    ext->ToggleView(nullptr);
    ext->ToggleView(nullptr);
    EXPECT_EQ(views, (std::vector<std::string>{"hide", "restore"}));

    ext->GetSettings().SetLayout(3);
    ext->ShowView(nullptr);
    views.clear();
    m_surface->SelectLayout(0);
    ext->ToggleView(nullptr);
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 3);
}

// The view exists only between ShowView and CloseView: neither a settings
// set loaded before the main window shows it nor one loaded after the main
// window closed it (the disconnect of a closing window loads set 0), nor
// the editor, makes a view; the next ShowView does.
TEST_F(EMapExtTest, AClosedViewIsNotMadeAgainUntilShown)
{
    ext->Start();
    m_holder->LoadSettingsSet(0);
    EXPECT_TRUE(views.empty()) << "no view before ShowView";
    EXPECT_FALSE(ext->IsViewShown());

    ext->ShowView(nullptr);
    ASSERT_EQ(views, (std::vector<std::string>{"create free"}));
    ext->GetSettings().SetLayout(3);
    SetEMapEditorFactory([](CEMapDoc&, CEMapWndSettings&, CEMapFiles&, IEMapLayoutPictures*, QWidget*) {
        return IDCANCEL;
    });
    ext->Edit(nullptr);
    EXPECT_EQ(views, (std::vector<std::string>{"create free", "destroy", "create embedded"}))
        << "the editor makes the shown view again";

    ext->CloseView(nullptr);
    EXPECT_EQ(ext->GetView(), nullptr);
    views.clear();
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"load set", [&] { m_holder->LoadSettingsSet(0); }},
        {"load other set", [&] { m_holder->LoadSettingsSet(2); }},
        {"edit", [&] { ext->Edit(nullptr); }},
        {"toggle", [&] { ext->ToggleView(nullptr); }},
        {"close again", [&] { ext->CloseView(nullptr); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_TRUE(views.empty());
        EXPECT_EQ(ext->GetView(), nullptr);
    }

    ext->ShowView(nullptr);
    EXPECT_EQ(views, (std::vector<std::string>{"create free"}));
    EXPECT_NE(ext->GetView(), nullptr);
    ext->Stop();
}

// The files kept aside in a folder: "<name>.damaged-<time>".
std::vector<fs::path> KeptAside(const fs::path& folder)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(std::string(kEMapFileName) + ".damaged-", 0) == 0)
            out.push_back(e.path());
    return out;
}

// An e-map file that does not read, at start or when a settings set loads:
// the operator is told once where it was kept, the file is moved aside and
// never overwritten, and the map starts empty; the next save writes a new
// file beside the kept one. A missing file is no damage.
TEST_F(EMapExtTest, ADamagedMapFileIsKeptAsideReportedAndNeverOverwritten)
{
    std::vector<std::pair<std::string, std::string>> notices;
    SetEMapDamagedFileNotice([&](const std::string& path, const std::string& keptAs) {
        notices.emplace_back(path, keptAs);
    });
    CEMapDoc good;
    good.SetName("site plan");
    AddObject(*AddNode(*good.GetRoot(), "floor"), 2, kCategoryCamera, 1);
    const std::vector<BYTE> goodBytes = Bytes(good);
    const std::string whole(goodBytes.begin(), goodBytes.end());
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"cut in half", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << whole.substr(0, whole.size() / 2); }},
        {"empty", [&](const fs::path& p) { std::ofstream(p, std::ios::binary); }},
        {"0xFF filled", [&](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(whole.size(), '\xFF'); }},
        {"random", [&](const fs::path& p) {
             std::string bytes(5000, 0);
             std::mt19937 random(7);
             for (char& c : bytes)
                 c = static_cast<char>(random());
             std::ofstream(p, std::ios::binary) << bytes;
         }},
        {"larger than any map", [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << whole;
             fs::resize_file(p, CEMapStream::kMaxFileSize + 1);
         }},
    };
    const fs::path folder = DataFolder(0);
    const fs::path file = folder / kEMapFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.damage(file);
        const std::string damaged = ReadWhole(file);

        ext->Start();
        EXPECT_EQ(ext->GetDocument().GetRoot()->GetChildCount(), 0);
        EXPECT_EQ(ext->GetDocument().GetName(), "");
        EXPECT_TRUE(ext->GetDocument().IsActive());
        const std::vector<fs::path> kept = KeptAside(folder);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(notices, (std::vector<std::pair<std::string, std::string>>{{file.string(), kept[0].string()}}));
        EXPECT_FALSE(fs::exists(file));

        // Exit saves the (empty) map: a new file, the damaged one untouched.
        m_holder->SaveSettingsSet(0);
        ext->Stop();
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(ReadWhole(kept[0]), damaged);
        EXPECT_EQ(notices.size(), 1u);
    }

    // A settings set whose file is damaged: the same.
    notices.clear();
    ext->Start();
    for (int set : {6, 7})
        fs::create_directories(DataFolder(set));
    std::ofstream(DataFolder(6) / kEMapFileName, std::ios::binary) << whole.substr(0, 20);
    m_holder->LoadSettingsSet(6);
    EXPECT_EQ(ext->GetDocument().GetRoot()->GetChildCount(), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, (DataFolder(6) / kEMapFileName).string());
    EXPECT_EQ(KeptAside(DataFolder(6)).size(), 1u);

    // A whole file loads; a missing one is no damage.
    std::ofstream(DataFolder(7) / kEMapFileName, std::ios::binary) << whole;
    m_holder->LoadSettingsSet(7);
    EXPECT_EQ(ext->GetDocument().GetName(), "site plan");
    m_holder->LoadSettingsSet(8);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_TRUE(KeptAside(DataFolder(7)).empty());
    ext->Stop();
    SetEMapDamagedFileNotice(nullptr);
}

TEST_F(EMapExtTest, CaptionsChannelsAndSending)
{
    InstallEMapTexts();
    std::string caption = "x";
    ext->GetExtraCommandCaption(caption);
    EXPECT_EQ(caption, "");
    ext->GetEditCommandCaption(caption);
    EXPECT_EQ(caption, "E-map editor ...");
    ext->GetViewCommandCaption(caption);
    EXPECT_EQ(caption, "E-map ...");
    auto channel = ext->CreateChannel(3, nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->OnMessage(1100, nullptr, 0), CExtIfSocket2::kNotMine);
    // A slot that does not exist sends nothing and does not fail.
    const BYTE body[4] = {};
    ext->SendToServer(64, 1100, body, 4);
    ext->SendToServer(-1, 1100, body, 4);
}

} // namespace
