// zem_displaydemo: the display node's layout helpers on live video. A
// simulated recording server with 16 cameras runs in this process; the live
// view connects to it, and once every camera shows a picture the demo
//   1. starts the sequencer with no saved layouts and steps its clock to the
//      fourth step of the automatic sequence (camera 4 alone),
//   2. reports events of three cameras to the spot monitor (the 2 x 2 spot
//      layout with one empty cell),
//   3. shows camera 6 in the camera preview, in a window of its own, with a
//      motion-detection grid and an edit area,
// and saves each as a PNG into the output folder, then exits with 0 (1 when
// a step fails or the time-out runs out).
//
//   zem_displaydemo --out DIR [--timeout S]
//
// Under a virtual X display (the screenshots are read back from it):
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1600x1000x24' build/bin/zem_displaydemo --out docs/images

#include "client/display/CameraPreview.h"
#include "client/display/CameraPreviewWidget.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "client/display/SpotMonitor.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "tools/liveview/LiveView.h"
#include "tools/simulator/SimServer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kCameras = 16;
// Time for the video threads to draw a few pictures into a new layout.
constexpr int kSettleMs = 1500;

// What a top-level widget shows on the display, else its own rendering.
QImage Grab(QWidget& widget)
{
    widget.repaint();
    QCoreApplication::processEvents();
    if (QScreen* screen = widget.screen()) {
        const QImage shot = screen->grabWindow(widget.winId()).toImage();
        if (!shot.isNull() && shot.size() == widget.size())
            return shot;
    }
    return widget.grab().toImage();
}

class CDemo {
public:
    explicit CDemo(const QString& folder) : m_folder(folder) {}
    void SetView(CLiveView* view) { m_view = view; }

    // Every camera shows a picture: the steps, one after another.
    void Run()
    {
        m_surface = m_view->GetSurface();
        ShowSequenceStep();
        QTimer::singleShot(kSettleMs, [this] {
            if (!Save(m_surfaceWidget(), "display-sequence-step.png"))
                return;
            ShowSpotLayout();
            QTimer::singleShot(kSettleMs, [this] {
                if (!Save(m_surfaceWidget(), "display-spot-three-cameras.png"))
                    return;
                ShowPreview();
                QTimer::singleShot(kSettleMs, [this] {
                    if (!Save(m_previewWidget.get(), "display-camera-preview.png"))
                        return;
                    QCoreApplication::exit(0);
                });
            });
        });
    }

    // Before the view starts: the video threads tell the preview of every
    // picture, as the display node's camera callback does.
    void OnPicture(int camera) { m_preview.OnCameraUpdate(camera); }

    void SetSurfaceWidget(std::function<QWidget*()> widget) { m_surfaceWidget = std::move(widget); }

private:
    void ShowSequenceStep()
    {
        // A connected slot has 32 cameras, as the display node tells the
        // surface when the link comes up; 16 of them are enabled.
        m_surface->SetConnectionCameraCount(0, kCamerasPerConnection);
        // The sequencer's own clock: five-second steps without waiting.
        m_sequencer.SetSurface(m_surface);
        m_sequencer.SetLayoutList(&m_list);
        m_sequencer.SetRunning(true);
        for (int step = 0; step < 4; ++step) {
            m_tick += 5000;
            m_sequencer.OnTimer();
        }
        m_sequencer.SetRunning(false);
        std::printf("sequence: layout %d, pattern %d, camera %d\n", m_surface->GetCurrentLayoutIndex(),
                    m_surface->GetLayout(1).GetPatternIndex(), m_surface->GetLayout(1).GetCell(0).camera);
    }

    void ShowSpotLayout()
    {
        // As the main window reports motion on three cameras.
        m_spot.SetSurface(m_surface);
        for (int camera : {2, 7, 11})
            m_spot.OnCameraEvent(camera, true);
        std::printf("spot: layout %d, pattern %d, remembered layout %d\n", m_surface->GetCurrentLayoutIndex(),
                    m_surface->GetLayout(0).GetPatternIndex(), m_spot.GetSavedLayout());
    }

    void ShowPreview()
    {
        for (int camera = 0; camera < kCameras; ++camera) {
            m_captions.push_back(std::make_unique<CCameraCaption>("Camera " + std::to_string(camera + 1), 7, 3));
            m_captions.back()->gridColour = 5;
            m_preview.SetCameraSettings(camera, m_captions.back().get());
            m_preview.SetCameraBuffer(camera, m_view->GetCameraBuffer(camera));
        }
        m_previewWidget = std::make_unique<CCameraPreviewWidget>(m_preview);
        m_previewWidget->setWindowTitle(QStringLiteral("Camera preview"));
        m_previewWidget->resize(480, 360);
        m_previewWidget->show();
        m_preview.SetCamera(5);
        // The part of the picture where motion is looked for, and one edit area.
        CGridMask grid;
        grid.flags = 1;
        for (int row = 20; row < 34; ++row)
            for (int column = 26; column < 46; ++column)
                grid.Set(column, row, true);
        m_preview.SetGrid(grid);
        m_preview.SetAreas({RECT{100, 100, 450, 400}}, 0);
    }

    bool Save(QWidget* widget, const char* name)
    {
        const QString file = QDir(m_folder).filePath(QString::fromLatin1(name));
        const QImage shot = widget ? Grab(*widget) : QImage();
        if (shot.isNull() || !shot.save(file)) {
            std::fprintf(stderr, "zem_displaydemo: cannot save %s\n", qPrintable(file));
            QCoreApplication::exit(1);
            return false;
        }
        std::printf("saved %s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());
        std::fflush(stdout);
        return true;
    }

    CLiveView* m_view = nullptr;
    QString m_folder;
    CDisplaySurface* m_surface = nullptr;
    std::function<QWidget*()> m_surfaceWidget;
    DWORD m_tick = 1'000'000;
    CLayoutList m_list;
    CDisplaySequencer m_sequencer{[this] { return m_tick; }};
    CSpotMonitor m_spot;
    std::vector<std::unique_ptr<CCameraCaption>> m_captions;
    CCameraPreview m_preview;
    std::unique_ptr<CCameraPreviewWidget> m_previewWidget;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("zem_displaydemo");
    QCommandLineParser parser;
    parser.setApplicationDescription("The sequencer, spot monitor and camera preview on a simulated server.");
    parser.addHelpOption();
    const QCommandLineOption out("out", "Folder for the screenshots.", "dir", ".");
    const QCommandLineOption timeout("timeout", "Seconds to wait for every camera's picture.", "s", "90");
    parser.addOptions({out, timeout});
    parser.process(app);
    bool ok = false;
    const int timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || timeoutSeconds < 1 || !QDir().mkpath(parser.value(out))) {
        std::fprintf(stderr, "zem_displaydemo: bad --timeout or --out\n");
        return 2;
    }

    zem::sim::ServerConfig config;
    config.SetCameraCount(kCameras);
    zem::sim::SimServer server(config);
    if (!server.Start()) {
        std::fprintf(stderr, "zem_displaydemo: the simulated server did not start\n");
        return 1;
    }

    CQtMessagePump pump;
    LiveViewOptions options;
    options.server.m_name = "displaydemo";
    options.server.m_host = "127.0.0.1";
    options.server.m_port = std::to_string(server.VideoPort());
    options.server.m_login = "operator";
    options.cameras = kCameras;
    options.width = 960;
    options.height = 720;
    int result = 1;
    // The demo outlives the view: the view's destruction stops the video
    // threads, which call into the demo's preview until then.
    CDemo demo(parser.value(out));
    {
        CLiveView view(options);
        demo.SetView(&view);
        view.SetPictureHandler([&demo](int camera) { demo.OnPicture(camera); });
        demo.SetSurfaceWidget([] {
            // The live view's window: the one top-level widget that is not
            // the preview's.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("ZEM live view")))
                    return w;
            return static_cast<QWidget*>(nullptr);
        });
        view.SetAllShownHandler([&demo] { demo.Run(); });
        QTimer::singleShot(timeoutSeconds * 1000, &app, [&] {
            std::fprintf(stderr, "zem_displaydemo: not every camera showed a picture within %d s\n", timeoutSeconds);
            QCoreApplication::exit(1);
        });
        if (!view.Start())
            return 1;
        result = app.exec();
    }
    server.Stop();
    return result;
}
