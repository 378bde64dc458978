// The renderer factory, the GDI renderer and the display surface, drawn
// offscreen into the surface's back buffer and checked at known pixels.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/DisplayVideoGDI.h"
#include "framework/LogWrapper.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A camera picture buffer holding one flat planar 4:2:0 picture.
class CFlatPicture final : public TComImpl<ICameraBuffer> {
public:
    CFlatPicture(int width, int height, BYTE y, BYTE u = 128, BYTE v = 128)
        : m_width(width), m_height(height), m_y(static_cast<size_t>(width * height), y),
          m_u(static_cast<size_t>(width * height / 4), u), m_v(static_cast<size_t>(width * height / 4), v)
    {
        std::memset(&m_layout, 0, sizeof m_layout);
        m_layout.biSize = sizeof m_layout;
        m_layout.biWidth = width;
        m_layout.biHeight = height;
    }
    void SetLuma(BYTE y) { std::fill(m_y.begin(), m_y.end(), y); }

    void LockRead() override {}
    void Unlock() override {}
    INT64 GetTime() override { return 0; }
    INT64 GetFrameCount() override { return 1; }
    const WCHAR* GetCaption() override { return nullptr; }
    const BITMAPINFOHEADER* GetLayout() override { return &m_layout; }
    BYTE* GetPlaneY() override { return m_y.data(); }
    BYTE* GetPlaneU() override { return m_u.data(); }
    BYTE* GetPlaneV() override { return m_v.data(); }
    LONG GetStrideY() override { return m_width; }
    LONG GetStrideU() override { return m_width / 2; }
    LONG GetStrideV() override { return m_width / 2; }
    BOOL GetFrame(IFrame**) override { return FALSE; }
    BOOL CopyExtra(IBuffer*) override { return FALSE; }
    BYTE* GetExtraData() override { return nullptr; }
    LONG GetExtraSize() override { return 0; }
    LONG IsWatermarkVerified() override { return 0; }
    HRESULT NonDelegatingQueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    int m_width;
    int m_height;
    BITMAPINFOHEADER m_layout;
    std::vector<BYTE> m_y, m_u, m_v;
};

// Keeps the log lines for inspection.
class CKeepLog final : public TComImpl<IAppLog> {
public:
    BOOL Log(LONG, const char* text, const char*, const char*) override
    {
        lines += text ? text : "";
        return TRUE;
    }
    BOOL LogEx(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return TRUE; }
    HRESULT NonDelegatingQueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::string lines;
};

// A renderer of a kind this platform lacks: its set-up always fails.
class CFailingRenderer final : public CDisplayVideoGDI {
public:
    CFailingRenderer(int* inits, int* closes) : CDisplayVideoGDI(CRenderTarget{}, 0, nullptr, "%d"), m_inits(inits), m_closes(closes) {}
    BOOL Init() override
    {
        ++*m_inits;
        return FALSE;
    }
    void Close() override { ++*m_closes; }
    const wchar_t* GetTypeText() override { return L"failing"; }

private:
    int* m_inits;
    int* m_closes;
};

int Luma(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; }

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "client_display_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

class DisplayRender : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    CDibImage m_window{640, 480, 24};
};

TEST_F(DisplayRender, ModesAndNames)
{
    CDisplayFactory factory;
    struct Case {
        int set;
        int stored;
        const char* name;
    };
    const Case cases[] = {{9, 6, "Unknown"},   {-3, 0, "DX default"}, {1, 1, "DX Overlay"}, {2, 2, "DX YUV12"},
                          {3, 3, "DX YUY2"},   {4, 4, "DX RGB565"},   {5, 5, "GDI"}};
    for (const Case& c : cases) {
        factory.SetMode(c.set);
        EXPECT_EQ(factory.GetMode(), c.stored) << c.set;
        EXPECT_STREQ(factory.GetModeName(c.stored), c.name) << c.set;
    }
    EXPECT_EQ(factory.GetModeCount(), 6);
    EXPECT_EQ(CDisplayFactory::KindForMode(4), CDisplayFactory::KindForMode(3));
}

TEST_F(DisplayRender, EveryModeEndsWithAWorkingGdiRenderer)
{
    CDisplayFactory factory;
    for (int mode = 0; mode <= 6; ++mode) {
        factory.SetMode(mode);
        IDisplayVideo* renderer = factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
        ASSERT_NE(renderer, nullptr) << mode;
        EXPECT_STREQ(renderer->GetTypeText(), L"Display type: GDI(slowest)") << mode;
        EXPECT_FALSE(static_cast<CDisplayVideoGDI*>(renderer)->MemoryImage().IsNull()) << mode;
        factory.ReleaseRenderer(renderer);
    }
    factory.ReleaseRenderer(nullptr);
}

TEST_F(DisplayRender, FailedRendererFallsBackAndSaysSo)
{
    CKeepLog log;
    log.AddRef();
    GetAppLog().SetSink(&log);
    log.lines.clear(); // lines held from before the sink was installed
    int inits = 0;
    int closes = 0;
    CDisplayFactory factory;
    factory.SetMaker([&](CDisplayFactory::Kind kind, const CRenderTarget& t, COLORREF bg, const QImage* logo,
                         const char* fps) -> IDisplayVideo* {
        if (kind == CDisplayFactory::kGdi)
            return CDisplayFactory::MakeStandard(kind, t, bg, logo, fps);
        return new CFailingRenderer(&inits, &closes);
    });

    factory.SetMode(0);
    IDisplayVideo* automatic = factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
    EXPECT_STREQ(automatic->GetTypeText(), L"Display type: GDI(slowest)");
    EXPECT_EQ(inits, 3);
    EXPECT_EQ(closes, 3); // each failed one released
    EXPECT_EQ(log.lines.find("could not be set up"), std::string::npos);
    factory.ReleaseRenderer(automatic);

    factory.SetMode(2);
    IDisplayVideo* chosen = factory.CreateRenderer(CRenderTarget{&m_window, RECT{0, 0, 640, 480}}, 0, nullptr, "%d");
    EXPECT_STREQ(chosen->GetTypeText(), L"Display type: GDI(slowest)");
    EXPECT_NE(log.lines.find("YUV12 renderer of display mode 2 could not be set up"), std::string::npos) << log.lines;
    factory.ReleaseRenderer(chosen);
    GetAppLog().SetSink(nullptr);
}

TEST_F(DisplayRender, CellGeometryRules)
{
    EXPECT_FALSE(CDisplayVideo::IsLargeCell(RECT{0, 0, 140, 200}));
    EXPECT_TRUE(CDisplayVideo::IsLargeCell(RECT{0, 0, 141, 111}));
    struct Case {
        int cell;
        int font;
    };
    for (const Case& c : {Case{1000, 3}, Case{600, 3}, Case{500, 2}, Case{334, 2}, Case{333, 1}})
        EXPECT_EQ(CDisplayVideo::FontIndexFor(1000, c.cell), c.font) << c.cell;
    const RECT bars = CDisplayVideo::PictureArea(RECT{0, 0, 320, 240}, 1);
    EXPECT_EQ(bars.top, 24);
    EXPECT_EQ(bars.bottom, 216);
}

TEST_F(DisplayRender, OddWindowGetsEvenMemoryPicture)
{
    CDibImage window(101, 75, 24);
    CDisplayVideoGDI renderer(CRenderTarget{&window, RECT{0, 0, 101, 75}}, 0, nullptr, "%d");
    ASSERT_TRUE(renderer.Init());
    EXPECT_EQ(renderer.MemoryImage().Width(), 102);
    EXPECT_EQ(renderer.MemoryImage().Height(), 76);
}

TEST_F(DisplayRender, FailedInitDrawsNothingButFillsBackground)
{
    CDisplayVideoGDI renderer(CRenderTarget{nullptr, RECT{0, 0, 64, 48}}, 0, nullptr, "%d");
    EXPECT_FALSE(renderer.Init());
    CFlatPicture picture(16, 16, 200);
    const BYTE* planes[3] = {picture.GetPlaneY(), picture.GetPlaneU(), picture.GetPlaneV()};
    const int strides[3] = {16, 8, 8};
    CCellDrawInfo info;
    renderer.DrawPicture(0, 0, 16, 16, planes, strides, &info); // must not crash
    renderer.FillBackground();
}

// A surface of 640 x 480 showing the 2 x 2 pattern (layout 3) with cameras
// 0..3, each with a flat picture of its own brightness.
class SurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_GT(m_surface.LoadPatterns("zemx_display_4x3.ini"), 2);
        m_surface.SetRepaintRequest([this] { ++m_repaints; });
        QImage logo(30, 20, QImage::Format_RGB888);
        logo.fill(QColor(0, 255, 0));
        m_surface.SetLogo(logo);
        m_surface.SetConnectionCameraMask(0, 0xF);
        for (int i = 0; i < 4; ++i) {
            m_surface.SetCameraBuffer(i, &m_pictures[i]);
            m_surface.SetCameraCaption(i, CCameraCaption{"Gate", 1, 3});
        }
        CDisplayLayout layout(1, 0);
        m_surface.SetLayout(3, layout);
        m_surface.AttachWindow(RECT{0, 0, 640, 480});
        m_surface.Show(true);
        m_surface.Enable(true);
        m_surface.TakeDirtyRect();
        m_repaints = 0;
    }
    COLORREF Pixel(int x, int y) const
    {
        const QImage image = m_surface.GrabBackBuffer();
        const QRgb p = image.pixel(x, y);
        return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
    }
    bool AnyPixelOf(const RECT& r, COLORREF colour) const
    {
        const QImage image = m_surface.GrabBackBuffer();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb p = image.pixel(x, y);
                if (RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p))) == colour)
                    return true;
            }
        return false;
    }

    CDisplayFactory m_factory;
    CDisplaySurface m_surface{"display", &m_factory};
    CFlatPicture m_pictures[4] = {{64, 48, 200}, {64, 48, 40}, {64, 48, 120}, {64, 48, 90}};
    std::atomic<int> m_repaints{0};
};

TEST_F(SurfaceFixture, CellsShowPicturesCaptionsAndFrames)
{
    EXPECT_EQ(m_surface.GetRendererType(), L"Display type: GDI(slowest)");
    const RECT cell0 = m_surface.GetCameraRect(0, 0);
    const RECT cell1 = m_surface.GetCameraRect(1, 0);
    EXPECT_EQ(cell0.right, 319);
    EXPECT_EQ(cell0.bottom, 239);
    EXPECT_EQ(cell1.left, 320);
    // Pictures: bright camera 0, dark camera 1, scaled over the whole cell.
    EXPECT_GT(Luma(Pixel(160, 200)), 180);
    EXPECT_LT(Luma(Pixel(480, 200)), 50);
    EXPECT_GT(Luma(Pixel(310, 230)), 180);
    // The gap between cells keeps the background.
    EXPECT_EQ(Pixel(319, 100), 0x000000u);
    // Camera 1's white caption "C2 Gate" at the top-left, its shadow beside it.
    EXPECT_TRUE(AnyPixelOf(RECT{cell1.left + 5, 5, cell1.left + 120, 40}, 0xFFFFFF));
    EXPECT_TRUE(AnyPixelOf(RECT{cell1.left + 5, 5, cell1.left + 120, 40}, CDisplayVideo::kShadow));
    // Camera 0 starts selected: red frame round its cell only.
    EXPECT_EQ(Pixel(0, 100), 0x0000FFu);
    EXPECT_EQ(Pixel(100, 0), 0x0000FFu);
    EXPECT_NE(Pixel(320, 100), 0x0000FFu);
}

TEST_F(SurfaceFixture, APictureRedrawsOnlyItsCamerasCells)
{
    m_pictures[0].SetLuma(40);
    m_pictures[1].SetLuma(220);
    m_surface.OnCameraPicture(1);
    m_surface.OnCameraPicture(1);
    EXPECT_EQ(m_repaints.load(), 1); // coalesced until the GUI thread takes the rectangle
    const RECT dirty = m_surface.TakeDirtyRect();
    const RECT cell1 = m_surface.GetCameraRect(1, 0);
    EXPECT_TRUE(EqualRect(&dirty, &cell1));
    EXPECT_GT(Luma(Pixel(480, 200)), 180); // camera 1 redrawn
    EXPECT_GT(Luma(Pixel(160, 200)), 180); // camera 0 still shows its old picture
    m_surface.OnCameraPicture(7); // a camera in no cell changes nothing
    const RECT none = m_surface.TakeDirtyRect();
    EXPECT_TRUE(IsRectEmpty(&none));
    EXPECT_EQ(m_repaints.load(), 1);
}

TEST_F(SurfaceFixture, CameraWithoutPictureShowsTheLogo)
{
    m_surface.SetConnectionCameraMask(0, 0xD); // camera 1 disabled
    m_surface.SetCameraBuffer(1, nullptr);
    m_surface.OnCameraPicture(1);
    m_surface.SelectLayout(4);
    m_surface.SelectLayout(3);
    EXPECT_EQ(Pixel(480, 200), RGB(0, 255, 0));
}

TEST_F(SurfaceFixture, SelectionMaximiseAndRestore)
{
    m_surface.SetSelectedCell(2, 0);
    const RECT cell2 = m_surface.GetCameraRect(2, 0);
    EXPECT_EQ(Pixel(cell2.left, cell2.top + 50), 0x0000FFu);
    EXPECT_NE(Pixel(0, 100), 0x0000FFu); // the old frame is gone
    EXPECT_EQ(m_surface.CellFromPoint(POINT{100, 300}), (CameraView{2, 0}));

    m_surface.MaximizeSelected();
    EXPECT_TRUE(m_surface.IsMaximized());
    EXPECT_EQ(m_surface.GetCurrentLayout(), 2);
    const RECT whole = m_surface.GetCameraRect(2, 0);
    EXPECT_EQ(whole.right, 639);
    EXPECT_EQ(whole.bottom, 479);
    EXPECT_NEAR(Luma(Pixel(320, 240)), Luma(Pixel(100, 300)), 2);

    m_surface.ToggleMaximize();
    EXPECT_FALSE(m_surface.IsMaximized());
    EXPECT_EQ(m_surface.GetCurrentLayout(), 3);
    EXPECT_EQ(m_surface.GetCameraRect(1, 0).left, 320);
    m_surface.RestoreLayout(); // nothing remembered: stays
    EXPECT_EQ(m_surface.GetCurrentLayout(), 3);
}

TEST_F(SurfaceFixture, VideoThreadsDrawWhileTheGuiThreadChangesLayouts)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!stop.load())
                m_surface.OnCameraPicture(t);
        });
    QImage screen(640, 480, QImage::Format_RGB32);
    for (int round = 0; round < 40; ++round) {
        m_surface.SelectLayout(round % 2 ? 3 : 4);
        if (round % 5 == 0)
            m_surface.ToggleMaximize();
        QPainter painter(&screen);
        m_surface.Paint(painter, m_surface.TakeDirtyRect());
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_GE(m_repaints.load(), 1);
}

} // namespace
