// zem_liveview: shows the cameras of one recording server live in a window,
// through the client core and the display surface.
//
//   zem_liveview [--host H] [--port P] [--user U] [--cameras N] [--size WxH] [--sound] [--microphone CAMERA]
//                [--mode M] [--screenshot FILE [--timeout S]]
//
// The password is read from the environment variable ZEM_LIVEVIEW_PASSWORD
// (never from the command line, where other users could read it). With
// --screenshot the program saves what the window shows as soon as every
// camera has drawn a picture into its cell (read back from the display when
// the platform can, else rendered by the widget), prints the cells as lines
// "cell CAMERA LEFT TOP RIGHT BOTTOM" and exits with 0; when that has not
// happened within the time-out it names the cameras still missing and exits
// with 1.

#include "tools/liveview/LiveView.h"

#include "client/core/ConnectionStatus.h"
#include "platform/msg/qt/QtMessagePump.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kPasswordVariable = "ZEM_LIVEVIEW_PASSWORD";

// An option whose help names its default value.
QCommandLineOption WithDefault(const QString& name, const QString& description, const QString& valueName,
                               const QString& value)
{
    return QCommandLineOption(name, description + " Default: " + value + ".", valueName, value);
}

bool ParseSize(const QString& text, int& width, int& height)
{
    const QStringList parts = text.split('x');
    if (parts.size() != 2)
        return false;
    bool okW = false, okH = false;
    width = parts[0].toInt(&okW);
    height = parts[1].toInt(&okH);
    return okW && okH && width >= 160 && height >= 120 && width <= 8192 && height <= 8192;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("zem_liveview");

    QCommandLineParser parser;
    parser.setApplicationDescription("Shows the cameras of a recording server live.\n\n"
                                     "The login password is read from the environment variable " +
                                     QString(kPasswordVariable) +
                                     " (an empty password when it is not set), never from the command line.");
    parser.addHelpOption();
    const QCommandLineOption host = WithDefault("host", "Server host.", "host", "127.0.0.1");
    const QCommandLineOption port = WithDefault("port", "Server video port; control is port + 1.", "port", "9000");
    const QCommandLineOption user = WithDefault("user", "Login name.", "user", "operator");
    const QCommandLineOption cameras = WithDefault("cameras", "Cameras to show (1..32).", "n", "16");
    const QCommandLineOption size = WithDefault("size", "Window size.", "WxH", "1280x960");
    const QCommandLineOption screenshot("screenshot", "Save a screenshot once every camera shows a picture, then exit.",
                                        "file");
    const QCommandLineOption timeout =
        WithDefault("timeout", "Seconds to wait for every picture (with --screenshot).", "s", "60");
    const QCommandLineOption sound("sound", "Play the server's audio.");
    const QCommandLineOption microphone("microphone", "Talk to this camera of the server (0..31) once connected.",
                                        "camera");
    const QCommandLineOption mode("mode",
                                  "Display mode 0..6 (0 automatic, 1 overlay, 2 YUV12, 3 YUY2, 4 RGB565 drawn as "
                                  "YUY2, 5 and 6 GDI), in its window form. Default: the GDI window.",
                                  "mode");
    parser.addOptions({host, port, user, cameras, size, screenshot, timeout, sound, microphone, mode});
    parser.process(app);

    LiveViewOptions options;
    options.server.m_name = "liveview";
    options.server.m_host = parser.value(host).toStdString();
    options.server.m_port = parser.value(port).toStdString();
    options.server.m_login = parser.value(user).toStdString();
    if (const char* password = std::getenv(kPasswordVariable))
        options.server.m_password = password;
    bool ok = false;
    options.cameras = parser.value(cameras).toInt(&ok);
    if (!ok || options.cameras < 1 || options.cameras > 32) {
        std::fprintf(stderr, "zem_liveview: --cameras must be 1..32\n");
        return 2;
    }
    if (!ParseSize(parser.value(size), options.width, options.height)) {
        std::fprintf(stderr, "zem_liveview: --size must be WxH, from 160x120 to 8192x8192\n");
        return 2;
    }
    options.sound = parser.isSet(sound);
    if (parser.isSet(microphone)) {
        options.microphone = parser.value(microphone).toInt(&ok);
        if (!ok || options.microphone < 0 || options.microphone > 31) {
            std::fprintf(stderr, "zem_liveview: --microphone must be a camera 0..31\n");
            return 2;
        }
    }
    if (parser.isSet(mode)) {
        options.displayMode = parser.value(mode).toInt(&ok);
        if (!ok || options.displayMode < 0 || options.displayMode > 6) {
            std::fprintf(stderr, "zem_liveview: --mode must be 0..6\n");
            return 2;
        }
    }
    const int timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || timeoutSeconds < 1) {
        std::fprintf(stderr, "zem_liveview: --timeout must be a number of seconds\n");
        return 2;
    }

    // Hidden windows, timers and the socket threads' posts of the client
    // core run on this thread's message queue, drained by Qt's loop.
    CQtMessagePump pump;
    int result = 0;
    {
        CLiveView view(options);
        if (parser.isSet(screenshot)) {
            const QString file = parser.value(screenshot);
            view.SetAllShownHandler([&, file] {
                bool fromDisplay = false;
                const QImage shot = view.Screenshot(&fromDisplay);
                if (shot.isNull() || !shot.save(file)) {
                    std::fprintf(stderr, "zem_liveview: cannot save the screenshot to %s\n", qPrintable(file));
                    result = 1;
                } else {
                    std::printf("screenshot %s %dx%d from the %s\n", qPrintable(file), shot.width(), shot.height(),
                                fromDisplay ? "display" : "widget");
                    for (const auto& [camera, r] : view.GetCells())
                        std::printf("cell %d %ld %ld %ld %ld\n", camera, static_cast<long>(r.left),
                                    static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
                }
                std::fflush(stdout);
                QCoreApplication::exit(result);
            });
            QTimer::singleShot(timeoutSeconds * 1000, &app, [&] {
                std::fprintf(stderr, "zem_liveview: no picture after %d s from cameras:", timeoutSeconds);
                for (int camera : view.GetMissingCameras())
                    std::fprintf(stderr, " %d", camera);
                std::fprintf(stderr, " (connection state %d, %s)\n", view.GetConnectionState(),
                             ConnectionErrorText(view.GetConnectionError()).c_str());
                result = 1;
                QCoreApplication::exit(result);
            });
        }
        if (!view.Start())
            return 1;
        result = app.exec();
    }
    return result;
}
