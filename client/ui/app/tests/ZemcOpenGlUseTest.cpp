// ZEM-C in GDI mode makes no OpenGL context: the main window's video area
// is the plain display window and Qt composes the top level without OpenGL,
// so no Mesa driver is loaded and no rasteriser thread runs. Each case runs
// the whole program against the simulator on a virtual X display, in a
// process of its own (a driver once loaded stays). Forced OpenGL in display
// mode 2 is the check that the test sees OpenGL where there is some.

#include "client/core/AppcGuiDisplay.h"
#include "client/display/DisplaySurface.h"
#include "client/display/GlChoice.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ZemoraApp.h"
#include "client/ui/app/tests/ZemcRunHelpers.h"
#include "framework/RegStorage.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/UiServices.h"
#include "tools/simulator/SimServer.h"

#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kMarker = "ZEM_ZEMC_GL_UNDER_XVFB";
constexpr int kCameras = 4;

// What of OpenGL the process holds.
struct GlTrace {
    std::string drivers; // mapped files of Mesa's drivers and GLX vendor library
    int rasteriserThreads = 0;
    long rasteriserTicks = 0; // their CPU time, clock ticks
    int glWidgets = 0;
    int glWindows = 0;  // native windows with an OpenGL surface
    bool openGlTopLevel = false;
};

GlTrace TraceOpenGl(QWidget& window)
{
    GlTrace trace;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        for (const char* name : {"libGLX_mesa", "_dri.so", "libgallium", "llvmpipe"})
            if (line.find(name) != std::string::npos && trace.drivers.find(line.substr(line.rfind(' ') + 1)) == std::string::npos)
                trace.drivers += line.substr(line.rfind(' ') + 1) + " ";
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) != 0 && name.rfind("softpipe", 0) != 0)
            continue;
        ++trace.rasteriserThreads;
        std::ifstream stat(task.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // utime and stime: fields 14 and 15, the 12th and 13th after the name.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                trace.rasteriserTicks += std::stol(field);
    }
    trace.glWidgets = static_cast<int>(window.findChildren<QOpenGLWidget*>().size());
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->surfaceType() == QSurface::OpenGLSurface)
            ++trace.glWindows;
    trace.openGlTopLevel = window.windowHandle() && window.windowHandle()->surfaceType() != QSurface::RasterSurface;
    return trace;
}

class ZemcOpenGlUse : public ZemcLiveTestUnderXvfb {
protected:
    ZemcOpenGlUse() : ZemcLiveTestUnderXvfb(kMarker) {}
    // Runs the program in the display mode until every camera's pictures are
    // drawn a few times over, and traces OpenGL in the process then.
    GlTrace RunInMode(int mode)
    {
        zem::sim::ServerConfig cfg;
        cfg.SetCameraCount(kCameras);
        StartSimulator(cfg);
        EXPECT_TRUE(CRegStorage().WriteDword(CAppcGuiDisplay::kDisplayTypeValue, static_cast<DWORD>(mode)));
        CQtMessagePump pump;
        CZemora_CApp app;
        app.SetSplashDuration(50);
        GlTrace trace;
        bool traced = false;
        app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
            dialog.SetAskFunction([](UINT, UINT) { return IDYES; });
            const std::uint64_t start = CDisplaySurface::GetPicturesDrawn();
            auto* timer = new QTimer(&dialog);
            QObject::connect(timer, &QTimer::timeout, &dialog, [&, timer, start] {
                if (CDisplaySurface::GetPicturesDrawn() - start < kCameras * 20)
                    return;
                timer->stop();
                trace = TraceOpenGl(dialog);
                traced = true;
                dialog.Exit();
            });
            timer->start(100);
            QTimer::singleShot(90000, &dialog, [&] { dialog.Exit(); });
        });
        EXPECT_EQ(app.Run({}), 0);
        EXPECT_TRUE(traced) << "the cameras' pictures did not come within 90 s";
        return trace;
    }
};

TEST_F(ZemcOpenGlUse, GdiModeHoldsNoOpenGl)
{
    const GlTrace trace = RunInMode(5);
    EXPECT_EQ(trace.drivers, "");
    EXPECT_EQ(trace.rasteriserThreads, 0);
    EXPECT_EQ(trace.glWidgets, 0);
    EXPECT_EQ(trace.glWindows, 0);
    EXPECT_FALSE(trace.openGlTopLevel);
}

TEST_F(ZemcOpenGlUse, AnOffscreenModeOnASoftwareRasteriserDrawsWithGdi)
{
    const GlTrace trace = RunInMode(2);
    // The probe made a context once: Mesa keeps the driver loaded and its
    // rasteriser threads waiting, but nothing draws with them.
    EXPECT_LE(trace.rasteriserTicks, 10) << trace.rasteriserThreads << " threads";
    EXPECT_EQ(trace.glWidgets, 0);
    EXPECT_EQ(trace.glWindows, 0);
    EXPECT_FALSE(trace.openGlTopLevel);
}

TEST_F(ZemcOpenGlUse, ForcedOpenGlIsSeen)
{
    glchoice::SetForced(true);
    const GlTrace trace = RunInMode(2);
    glchoice::SetForced(false);
    EXPECT_NE(trace.drivers, "");
    // The OpenGL window draws only the cells that changed, so how much the
    // rasteriser works in the few seconds traced varies; that it runs and
    // the video has its OpenGL window is what tells forced OpenGL apart.
    EXPECT_GT(trace.rasteriserThreads, 0);
    // The video draws in a native child window of its own, so Qt keeps
    // composing the top level without OpenGL.
    EXPECT_EQ(trace.glWidgets, 0);
    EXPECT_EQ(trace.glWindows, 1);
    EXPECT_FALSE(trace.openGlTopLevel);
}

TEST(ZemcOpenGlUseOnAVirtualXDisplay, EachCase)
{
    for (const char* test : {"ZemcOpenGlUse.GdiModeHoldsNoOpenGl",
                             "ZemcOpenGlUse.AnOffscreenModeOnASoftwareRasteriserDrawsWithGdi",
                             "ZemcOpenGlUse.ForcedOpenGlIsSeen"}) {
        SCOPED_TRACE(test);
        RunTestUnderXvfb(kMarker, test, 120000);
    }
}

} // namespace
