// The OpenGL renderers on a real X display (Xvfb with Mesa's software
// rasteriser under CTest): layouts of flat-colour pictures with a one-pixel
// border and captions, drawn by each off-screen display mode in the OpenGL
// window and read back from its framebuffer, match what the GDI renderer
// draws into its back buffer. Pure red catches a swap of the chroma planes;
// the border shows that the last column and row of each picture reach the
// screen. Decoded pictures in pool frames with padded rows go to the GPU
// as they are and their frames back to the pool once uploaded; a picture
// reduced more than twice is box-filtered by the GPU, not picked. Without
// any OpenGL context at all the tests skip and say why.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlCanvas.h"
#include "client/display/GlChoice.h"
#include "client/display/GlDisplayWidget.h"
#include "client/display/tests/DisplaySurfaceFixture.h"
#include "client/media/FrameAllocator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Colour {
    const char* name;
    BYTE y, cb, cr;
    QRgb rgb;
};

// BT.601 studio range.
constexpr std::array<Colour, 4> kColours = {{
    {"red", 81, 90, 240, qRgb(255, 0, 0)},
    {"green", 145, 54, 34, qRgb(0, 255, 0)},
    {"blue", 41, 240, 110, qRgb(0, 0, 255)},
    {"grey", 126, 128, 128, qRgb(128, 128, 128)},
}};
constexpr BYTE kBorderLuma = 235;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Whether each channel of c lies within the range of that channel over the
// 5 x 5 pixels of image around (x, y), give or take a little.
bool WithinNeighbourhood(QRgb c, const QImage& image, int x, int y)
{
    constexpr int kSlack = 16;
    int lo[3] = {255, 255, 255};
    int hi[3] = {0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb p = image.pixel(std::clamp(x + dx, 0, image.width() - 1), std::clamp(y + dy, 0, image.height() - 1));
            const int v[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], v[i]);
                hi[i] = std::max(hi[i], v[i]);
            }
        }
    const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
    for (int i = 0; i < 3; ++i)
        if (v[i] < lo[i] - kSlack || v[i] > hi[i] + kSlack)
            return false;
    return true;
}

int Brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

// One camera per colour, a 160 x 120 picture with a bright border in its
// outermost columns and rows, and a caption with number, name, clock and date.
class GlRenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's llvmpipe under the virtual X display: the OpenGL renderers
        // only run there when forced.
        glchoice::SetForced(true);
        std::string reason;
        if (!CGlCanvas::Probe(reason))
            GTEST_SKIP() << "no OpenGL context can be made here: " << reason;
        for (size_t i = 0; i < kColours.size(); ++i) {
            m_pictures[i] = std::make_unique<CTestPicture>(160, 120, [&](int x, int y) {
                return x == 0 || y == 0 || x == 159 || y == 119 ? kBorderLuma : kColours[i].y;
            });
            m_pictures[i]->SetChroma(kColours[i].cb, kColours[i].cr);
            m_pictures[i]->SetTime(132000000000000000LL);
            m_captions[i] = CCameraCaption("Gate", 3, 3);
        }
    }

    void Populate(CDisplaySurface& surface)
    {
        surface.SetConnectionCameraMask(0, 0xF);
        for (int i = 0; i < 4; ++i) {
            surface.SetCameraBuffer(i, m_pictures[static_cast<size_t>(i)].get());
            surface.SetCameraSettings(i, &m_captions[static_cast<size_t>(i)]);
        }
        surface.SetLayout(3, CDisplayLayout(1, 0));
    }

    QImage DrawWithGdi()
    {
        CDisplayFactory factory;
        factory.SetMode(5);
        CDisplaySurface surface("gdi", &factory);
        Populate(surface);
        surface.AttachWindow(RECT{0, 0, kWidth, kHeight});
        surface.SetShown(true);
        surface.SetEnabled(true);
        surface.Redraw();
        return surface.GrabBackBuffer().convertToFormat(QImage::Format_RGB32);
    }

    // Surface in its OpenGL window, shown and drawn; null when the window
    // was never exposed.
    static std::unique_ptr<CDisplayGLWidget> ShowInGlWindow(CDisplaySurface& surface)
    {
        auto widget = std::make_unique<CDisplayGLWidget>(surface);
        widget->resize(kWidth, kHeight);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get()))
            return nullptr;
        surface.SetShown(true);
        surface.SetEnabled(true);
        surface.Redraw();
        return widget;
    }
    // What surface's OpenGL window shows; null when it was never exposed.
    static QImage ShowWithGl(CDisplaySurface& surface)
    {
        const auto widget = ShowInGlWindow(surface);
        return widget ? widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    // The pixels of shown outside the range of the GDI picture around them.
    static int Mismatches(const QImage& shown, const QImage& reference, QPoint* first = nullptr)
    {
        int mismatched = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!WithinNeighbourhood(shown.pixel(x, y), reference, x, y) && mismatched++ == 0 && first)
                    *first = QPoint(x, y);
        return mismatched;
    }

    std::array<std::unique_ptr<CTestPicture>, 4> m_pictures;
    std::array<CCameraCaption, 4> m_captions;
};

TEST_F(GlRenderer, EveryOffscreenModeMatchesTheGdiPicture)
{
    const QImage reference = DrawWithGdi();
    struct Mode {
        int mode;
        const wchar_t* type;
    };
    for (const Mode m : {Mode{1, L"Display type: OVERLAY(fastest)"},
                         Mode{2, L"Display type: DIRECTX/YUV12(fastest)"},
                         Mode{3, L"Display type: DIRECTX/YUY2(fastest)"},
                         Mode{4, L"Display type: DIRECTX/YUY2(fastest)"}}) {
        SCOPED_TRACE("display mode " + std::to_string(m.mode));
        CDisplayFactory factory;
        factory.SetMode(m.mode);
        CDisplaySurface surface("gl", &factory);
        Populate(surface);
        const auto widget = ShowInGlWindow(surface);
        ASSERT_TRUE(widget);
        ASSERT_EQ(surface.GetRendererType(), std::wstring(m.type));
        const QImage shown = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), reference.size());

        // Each cell's middle has the camera's colour.
        const CCellMap map = surface.GetCellMap();
        for (int i = 0; i < 4; ++i) {
            const RECT cell = map.GetCameraRect(i, 0);
            const QPoint middle((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 + 20);
            EXPECT_LE(Distance(shown.pixel(middle), kColours[static_cast<size_t>(i)].rgb), 12)
                << kColours[static_cast<size_t>(i)].name << " at " << middle.x() << "," << middle.y();
            // The picture's last column and row are on the screen: the
            // cell's last column and row are brighter than its middle.
            // One in from the edge: the selected cell has a red frame there.
            // The overlay mode keeps each cell's outermost pixels for the
            // frame and scales into even-aligned places, so its pictures'
            // edges are under the frame (the whole-window check below
            // still holds it to the GDI picture).
            if (m.mode == 1)
                continue;
            const QPoint lastColumn(cell.right - 2, middle.y());
            const QPoint lastRow(middle.x(), cell.bottom - 2);
            EXPECT_GT(Brightness(shown.pixel(lastColumn)), Brightness(shown.pixel(middle)) + 60)
                << kColours[static_cast<size_t>(i)].name << " last column";
            EXPECT_GT(Brightness(shown.pixel(lastRow)), Brightness(shown.pixel(middle)) + 60)
                << kColours[static_cast<size_t>(i)].name << " last row";
        }

        // The whole window: each pixel within a tolerance of the range the
        // GDI picture spans up to two pixels around the same place. The GPU
        // filters a scaled picture where the GDI renderer picks pixels, and
        // a filtered pixel is a blend of its neighbours.
        QPoint first(-1, -1);
        const int mismatched = Mismatches(shown, reference, &first);
        // Tolerance: 0.5% of the window. The overlay mode keeps each cell's
        // outermost pixels for the frame (black where GDI has the picture or
        // the selected frame), and the GPU's linear filtering of a picture
        // enlarged twice blends its last row and column into the one beside
        // them, there under the selected cell's frame: 1%.
        const int allowed = m.mode == 1 ? kWidth * kHeight / 100 : kWidth * kHeight / 200;
        EXPECT_LE(mismatched, allowed) << "first at " << first.x() << "," << first.y() << ": " << std::hex
                                       << shown.pixel(first) << " where the GDI renderer has " << reference.pixel(first);
        if (mismatched > allowed || std::getenv("ZEM_GL_SAVE")) {
            shown.save(QString("gl_mode%1.png").arg(m.mode));
            reference.save("gl_reference.png");
        }
    }
}

TEST_F(GlRenderer, APaintDrawsOnlyTheCellsThatChangedAndTheWindowStaysWhole)
{
    CDisplayFactory factory;
    factory.SetMode(2);
    CDisplaySurface surface("gl", &factory);
    Populate(surface);
    const auto shownWidget = ShowInGlWindow(surface);
    ASSERT_TRUE(shownWidget);
    CDisplayGLWidget& widget = *shownWidget;
    widget.grabFramebuffer();
    const int whole = widget.Canvas().GetWholePaints();
    const int tiles = widget.Canvas().GetTilesDrawn();
    ASSERT_GE(whole, 1);

    // Camera 2 turns from blue to green: one cell is drawn again, the
    // framebuffer keeps the other three, and the window is what the GDI
    // renderer shows for the same pictures.
    m_pictures[2]->SetLuma([](int x, int y) { return x == 0 || y == 0 || x == 159 || y == 119 ? kBorderLuma : kColours[1].y; });
    m_pictures[2]->SetChroma(kColours[1].cb, kColours[1].cr);
    surface.OnCameraPicture(2);
    const QImage shown = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(widget.Canvas().GetWholePaints(), whole);
    EXPECT_EQ(widget.Canvas().GetTilesDrawn(), tiles + 1);
    const QImage reference = DrawWithGdi();
    EXPECT_LE(Mismatches(shown, reference), kWidth * kHeight / 200);

    // A new size loses the framebuffer: everything is drawn again.
    widget.resize(kWidth - 40, kHeight - 40);
    widget.grabFramebuffer();
    EXPECT_GT(widget.Canvas().GetWholePaints(), whole);
}

TEST_F(GlRenderer, AWidgetLaidOverTheVideoStaysAboveTheNativeGlWindow)
{
    CDisplayFactory factory;
    factory.SetMode(2);
    CDisplaySurface surface("gl", &factory);
    Populate(surface);
    CDisplayGLWidget widget(surface);
    widget.resize(kWidth, kHeight);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // As the e-map view over the panel: a plain child of the video window.
    QWidget over(&widget);
    over.setGeometry(100, 100, 200, 150);
    over.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(over.testAttribute(Qt::WA_NativeWindow)) << "a plain widget is drawn under a native sibling";
    QWidget* top = nullptr;
    for (QObject* child : widget.children())
        if (auto* w = qobject_cast<QWidget*>(child))
            top = w;
    EXPECT_EQ(top, &over);
}

// A decoded picture in a pool frame, rows padded past the picture as a
// decoder pads them, with the camera's colour and the bright border.
TComPtr<IFrame> PaddedPicture(CFrameAllocator& allocator, int width, int height, const Colour& colour)
{
    const int stride = width + 48;
    const int chromaStride = width / 2 + 40;
    const DWORD luma = static_cast<DWORD>(stride * height);
    const DWORD chroma = static_cast<DWORD>(chromaStride * height / 2);
    TComPtr<IFrame> frame = TComPtr<IFrame>::Adopt(allocator.Alloc(luma + 2 * chroma));
    IFrameMeta* meta = frame->GetMeta();
    meta->SetWidth(width);
    meta->SetHeight(height);
    meta->SetFormat(0, kFrameTypePicture);
    IFrameRaw* raw = frame->GetRaw();
    raw->SetPlane(0, 0);
    raw->SetPlane(1, static_cast<LONG>(luma));
    raw->SetPlane(2, static_cast<LONG>(luma + chroma));
    raw->SetStride(0, stride);
    raw->SetStride(1, chromaStride);
    raw->SetStride(2, chromaStride);
    BYTE* data = frame->GetData();
    // The padding holds what a picture must never show.
    std::fill(data, data + luma + 2 * chroma, BYTE(255));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data[y * stride + x] = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? kBorderLuma : colour.y;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            data[luma + static_cast<DWORD>(y * chromaStride + x)] = colour.cb;
            data[luma + chroma + static_cast<DWORD>(y * chromaStride + x)] = colour.cr;
        }
    return frame;
}

TEST_F(GlRenderer, DecodedFramesGoToTheGpuAsTheyAreAndBackToThePoolOnceUploaded)
{
    const QImage reference = DrawWithGdi();
    CFrameAllocator allocator;
    std::vector<std::unique_ptr<CEncodedFrameBuffer>> buffers;
    for (size_t i = 0; i < kColours.size(); ++i) {
        buffers.push_back(std::make_unique<CEncodedFrameBuffer>(nullptr, &allocator));
        TComPtr<IFrame> picture = PaddedPicture(allocator, 160, 120, kColours[i]);
        picture->GetMeta()->SetTime(132000000000000000LL);
        buffers.back()->Decode(picture.Get());
    }
    CDisplayFactory factory;
    factory.SetMode(2);
    CDisplaySurface surface("gl", &factory);
    surface.SetConnectionCameraMask(0, 0xF);
    for (int i = 0; i < 4; ++i) {
        surface.SetCameraBuffer(i, buffers[static_cast<size_t>(i)].get());
        surface.SetCameraSettings(i, &m_captions[static_cast<size_t>(i)]);
    }
    surface.SetLayout(3, CDisplayLayout(1, 0));
    const QImage shown = ShowWithGl(surface);
    ASSERT_EQ(shown.size(), reference.size());
    // Uploaded and painted: the window holds none of the frames.
    EXPECT_EQ(allocator.GetInUseCount(), 4);

    // The same tolerance as for the copied pictures: the padding (white)
    // never shows, and the border (the last column and row) does.
    EXPECT_LE(Mismatches(shown, reference), kWidth * kHeight / 200);
    const CCellMap map = surface.GetCellMap();
    for (int i = 0; i < 4; ++i) {
        const RECT cell = map.GetCameraRect(i, 0);
        const QPoint middle((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 + 20);
        EXPECT_LE(Distance(shown.pixel(middle), kColours[static_cast<size_t>(i)].rgb), 12);
        EXPECT_GT(Brightness(shown.pixel(cell.right - 2, middle.y())), Brightness(shown.pixel(middle)) + 60);
    }
}

TEST_F(GlRenderer, ALargeReductionIsFilteredAtLeastAsWellAsTheGdiPathPicks)
{
    // One bright column in four, 1280 wide, into a cell about a quarter as
    // wide. Its true average is luma 16 + 219 / 4, grey 64. A pick (the GDI
    // path) shows black or white (64 or 191 off); two bilinear texels are
    // mostly both black (64 off); the shader's four taps weigh the pixel's
    // texels, the bright one by a quarter to a half as the pixels drift
    // across the stripes.
    CTestPicture stripes(1280, 480, [](int x, int) { return x % 4 == 0 ? kBorderLuma : BYTE(16); });
    CCameraCaption plain("", 0);
    const auto populate = [&](CDisplaySurface& surface) {
        surface.SetConnectionCameraMask(0, 0xF);
        for (int i = 0; i < 4; ++i) {
            surface.SetCameraBuffer(i, &stripes);
            surface.SetCameraSettings(i, &plain);
        }
        surface.SetLayout(3, CDisplayLayout(1, 0));
    };
    CDisplayFactory gdiFactory;
    gdiFactory.SetMode(5);
    CDisplaySurface gdi("gdi", &gdiFactory);
    populate(gdi);
    gdi.AttachWindow(RECT{0, 0, kWidth, kHeight});
    gdi.SetShown(true);
    gdi.SetEnabled(true);
    gdi.Redraw();
    const QImage picked = gdi.GrabBackBuffer().convertToFormat(QImage::Format_RGB32);

    CDisplayFactory factory;
    factory.SetMode(2);
    CDisplaySurface surface("gl", &factory);
    populate(surface);
    const QImage shown = ShowWithGl(surface);
    ASSERT_FALSE(shown.isNull());
    const RECT cell = surface.GetCellMap().GetCameraRect(1, 0);
    const int w = cell.right - cell.left;
    const int h = cell.bottom - cell.top;
    ASSERT_GT(1280.0 / w, 3.5);
    // The filter's tolerance: on average within 40 of the true grey, never
    // more than 70 off, and on average no further off than the pick.
    long filteredOff = 0;
    long pickedOff = 0;
    int worst = 0;
    int count = 0;
    for (int y = cell.top + h / 4; y < cell.bottom - h / 4; ++y)
        for (int x = cell.left + w / 4; x < cell.right - w / 4; ++x) {
            const int off = std::abs(qGreen(shown.pixel(x, y)) - 64);
            filteredOff += off;
            pickedOff += std::abs(qGreen(picked.pixel(x, y)) - 64);
            worst = std::max(worst, off);
            ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LE(filteredOff / count, 40);
    EXPECT_LE(worst, 70);
    EXPECT_LE(filteredOff, pickedOff);
}

} // namespace
