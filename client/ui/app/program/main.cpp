// ZEM-C: the operator client.
//
// The program places top-level windows, goes frameless and finds other
// programs' windows: it runs on X11 unless the environment names another
// platform. SIGTERM ends it as a window-manager close does: the settings are
// saved, without a question. SIGUSR1 writes one line to standard error with
// the number of pictures drawn so far and the frame memory the cameras'
// sequencers hold (benchmarks read it).

#include "client/display/DisplaySurface.h"
#include "client/media/FrameSequencer.h"
#include "client/ui/app/AppCmdLine.h"
#include "client/ui/app/ZemoraApp.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/sys/FileVersion.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// The file version the launcher and the about box read from the program file.
ZEM_VERSION_NOTE("1.0.0.0");

namespace {

int g_signalPipe[2] = {-1, -1};
constexpr char kTerminate = 1;
constexpr char kReport = 2;

void OnSignal(int signal)
{
    const char byte = signal == SIGUSR1 ? kReport : kTerminate;
    // Only a write: the GUI thread does the rest.
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    CQtCommandLine commandLine(argc, argv);
    QApplication application(commandLine.QtArgc(), commandLine.QtArgv());
    QCoreApplication::setApplicationName("ZEM-C");
    // Hidden windows, timers and the worker threads' posts run on the GUI
    // thread's queue, drained by Qt's loops.
    CQtMessagePump pump;

    // The request is taken from the start: building the application object
    // reads zure.ini, which may be large, and a request meanwhile must not
    // kill the program half made. It waits in the pipe and ends the start at
    // the first event loop, as one that comes during the splash does.
    const bool notified = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0;
    if (notified) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGUSR1, &action, nullptr);
    }
    CZemora_CApp app;
    std::unique_ptr<QSocketNotifier> terminate;
    if (notified) {
        terminate = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, [&app] {
            char byte = 0;
            if (read(g_signalPipe[0], &byte, 1) != 1)
                return;
            if (byte == kReport) {
                std::fprintf(stderr, "ZEM-C: pictures drawn %llu; frames held by the sequencers %lld KiB\n",
                             static_cast<unsigned long long>(CDisplaySurface::GetPicturesDrawn()),
                             static_cast<long long>(GetFrameMemoryTotalKiB()));
                std::fflush(stderr);
                return;
            }
            app.RequestClose();
        });
    }
    return app.Run(commandLine.ProgramArgs());
}
