// What one paint costs in the window forms an OpenGL video window can take,
// apart from what is drawn: a QOpenGLWidget (renders into a framebuffer
// object that Qt composes into the top-level window on every paint), a
// QOpenGLWindow keeping a framebuffer object between paints and copying it
// to the window (PartialUpdateBlit, what CDisplayGLWidget uses), and a
// QOpenGLWindow drawing straight into the window's back buffer (whose
// contents a GPU leaves undefined after a swap). Each paints as fast as its
// swaps allow, drawing one 256 x 192 rectangle of a 1024 x 768 window (a
// cell of 16), for 3 s; counters: CPU ms per paint (the whole process, the
// driver's threads included) and paints a second. Needs an X display with
// OpenGL: run under xvfb-run, pinned as the display path's benchmark is:
//   xvfb-run -a -s "-screen 0 1600x1000x24" taskset -c 0,1 bench_gl_window_paint

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QOpenGLWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int g_paints = 0;

void PaintCell(QOpenGLFunctions& gl)
{
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(0, 0, 256, 192);
    gl.glClearColor(static_cast<float>(g_paints % 2), 0.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_SCISSOR_TEST);
    ++g_paints;
}

class CWidget final : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override { PaintCell(*this); }
};

class CWindow final : public QOpenGLWindow, protected QOpenGLFunctions {
public:
    using QOpenGLWindow::QOpenGLWindow;

protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override { PaintCell(*this); }
};

// kind 0: QOpenGLWidget; 1: QOpenGLWindow with its framebuffer object; 2:
// QOpenGLWindow into the back buffer.
void BM_GlWindowPaint(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    std::unique_ptr<QWidget> widget;
    std::unique_ptr<QOpenGLWindow> window;
    if (kind == 0) {
        auto* w = new CWidget;
        widget.reset(w);
        w->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        QObject::connect(w, &QOpenGLWidget::frameSwapped, w, [w] { w->update(); });
        w->resize(1024, 768);
        w->show();
    } else {
        window = std::make_unique<CWindow>(kind == 1 ? QOpenGLWindow::PartialUpdateBlit : QOpenGLWindow::NoPartialUpdate);
        QOpenGLWindow* w = window.get();
        QObject::connect(w, &QOpenGLWindow::frameSwapped, w, [w] { w->update(); });
        w->resize(1024, 768);
        w->show();
    }
    // The event loop sleeps between paints: no polling to count.
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    if (kind == 0)
        widget->update();
    else
        window->update();
    wait(1000); // the context made, the first paints done
    for (auto _ : state) {
        g_paints = 0;
        const double cpu = ProcessCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        wait(3000);
        const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
        const double used = ProcessCpuSeconds() - cpu;
        state.SetIterationTime(seconds);
        state.counters["paints_per_s"] = g_paints / seconds;
        state.counters["cpu_ms_per_paint"] = g_paints > 0 ? used * 1000.0 / g_paints : 0.0;
        state.counters["cpu_cores"] = used / seconds;
    }
}
BENCHMARK(BM_GlWindowPaint)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
