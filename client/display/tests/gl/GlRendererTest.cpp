// The OpenGL renderers on a real X display (Xvfb with Mesa's software
// rasteriser under CTest): layouts of flat-colour pictures with a one-pixel
// border and captions, drawn by each off-screen display mode in the OpenGL
// window and read back from its framebuffer, match what the GDI renderer
// draws into its back buffer. Pure red catches a swap of the chroma planes;
// the border shows that the last column and row of each picture reach the
// screen. Without any OpenGL context at all the tests skip and say why.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlCanvas.h"
#include "client/display/GlChoice.h"
#include "client/display/GlDisplayWidget.h"
#include "client/display/tests/DisplaySurfaceFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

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
        CDisplayGLWidget widget(surface);
        widget.resize(kWidth, kHeight);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        surface.SetShown(true);
        surface.SetEnabled(true);
        surface.Redraw();
        ASSERT_EQ(surface.GetRendererType(), std::wstring(m.type));
        const QImage shown = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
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
        int mismatched = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!WithinNeighbourhood(shown.pixel(x, y), reference, x, y) && mismatched++ == 0)
                    first = QPoint(x, y);
        EXPECT_LE(mismatched, kWidth * kHeight / 200) << "first at " << first.x() << "," << first.y() << ": " << std::hex
                                                    << shown.pixel(first) << " where the GDI renderer has "
                                                    << reference.pixel(first);
        if (mismatched > kWidth * kHeight / 200 || std::getenv("ZEM_GL_SAVE")) {
            shown.save(QString("gl_mode%1.png").arg(m.mode));
            reference.save("gl_reference.png");
        }
    }
}

} // namespace
