// A software rasteriser is no OpenGL for the display modes that stand for
// DirectDraw: on Mesa's llvmpipe (the virtual X display of these tests) they
// fall back to GDI, in a plain window, with the factory's one log line,
// unless the user forces OpenGL. And GDI mode makes no context.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlCanvas.h"
#include "client/display/GlChoice.h"
#include "client/display/GlDisplayWidget.h"
#include "client/display/tests/KeepLog.h"

#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Shows the window a surface in the mode gets and returns its renderer's type.
std::wstring ShowAndGetRenderer(int mode, bool& isGlWindow)
{
    CDisplayFactory factory;
    factory.SetMode(mode);
    CDisplaySurface surface("software", &factory);
    std::unique_ptr<QWidget> window = MakeDisplayWindow(surface, mode);
    isGlWindow = dynamic_cast<CDisplayGLWidget*>(window.get()) != nullptr;
    window->resize(320, 240);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    surface.SetShown(true);
    surface.SetEnabled(true);
    const std::wstring type = surface.GetRendererType();
    window.reset();
    return type;
}

TEST(SoftwareGl, TheOffscreenModesFallBackToGdiUnlessOpenGlIsForced)
{
    std::string renderer;
    if (!CGlCanvas::Probe(renderer))
        GTEST_SKIP() << "no OpenGL context can be made here: " << renderer;
    if (!glchoice::IsSoftwareRenderer(renderer))
        GTEST_SKIP() << "the OpenGL renderer here is a GPU's: " << renderer;

    CKeepLog log;
    log.AddRef();
    GetAppLog().SetSink(&log);
    glchoice::SetForced(false);
    const std::string why = "(the OpenGL renderer is a software rasteriser (" + renderer + "))";
    struct Case {
        int mode;
        std::string line;
    } cases[] = {
        {0, "Display: no OpenGL renderer is available " + why + "; using the GDI renderer."},
        {1, "Display: the OVERLAY renderer of display mode 1 could not be set up " + why +
                "; using the GDI renderer instead."},
        {2, "Display: the YUV12 renderer of display mode 2 could not be set up " + why +
                "; using the GDI renderer instead."},
        {3, "Display: the YUY2 renderer of display mode 3 could not be set up " + why +
                "; using the GDI renderer instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("display mode " + std::to_string(c.mode));
        log.lines.clear();
        bool glWindow = true;
        EXPECT_EQ(ShowAndGetRenderer(c.mode, glWindow), L"Display type: GDI(slowest)");
        EXPECT_FALSE(glWindow);
        EXPECT_NE(log.lines.find(c.line), std::string::npos) << log.lines;
    }

    // An OpenGL window made anyway refuses too, for the same reason.
    {
        log.lines.clear();
        CDisplayFactory factory;
        factory.SetMode(2);
        CDisplaySurface surface("software", &factory);
        CDisplayGLWidget widget(surface);
        widget.resize(320, 240);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        surface.SetShown(true);
        surface.SetEnabled(true);
        EXPECT_EQ(surface.GetRendererType(), L"Display type: GDI(slowest)");
        EXPECT_NE(log.lines.find(cases[2].line), std::string::npos) << log.lines;
    }

    // Forced: the mode's OpenGL renderer in an OpenGL window.
    glchoice::SetForced(true);
    log.lines.clear();
    bool glWindow = false;
    EXPECT_EQ(ShowAndGetRenderer(2, glWindow), L"Display type: DIRECTX/YUV12(fastest)");
    EXPECT_TRUE(glWindow);
    EXPECT_EQ(log.lines.find("could not be set up"), std::string::npos) << log.lines;
    GetAppLog().SetSink(nullptr);
}

TEST(SoftwareGl, RendererNamesOfSoftwareRasterisers)
{
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1050/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glchoice::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

} // namespace
