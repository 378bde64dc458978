// ZEM-A: the display program's stand-in (built also as ZEM-A-QNT, the
// plate-recognition variant). The client starts it from its own folder; it
// shows what it was started for, is found and closed by the client through
// its window title, and tells the client when it takes a monitor.
//
// A bad command line is reported on stderr with exit status 2; nothing is
// shown. It places top-level windows: it runs on X11 unless the environment
// names another platform.

#include "modules/zema/ZemaCommandLine.h"
#include "modules/zema/ZemaWindow.h"
#include "platform/sys/FileVersion.h"
#include "platform/sys/Process.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef ZEMA_PROGRAM_NAME
#define ZEMA_PROGRAM_NAME "ZEM-A"
#endif

// The file version other programs read from the program file.
ZEM_VERSION_NOTE("1.0.0.0");

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    CZemaCommandLine commandLine;
    if (!commandLine.Parse(args)) {
        std::fprintf(stderr, "%s: %s\n", ZEMA_PROGRAM_NAME, commandLine.GetError().c_str());
        return 2;
    }
    // Read (and the pipe closed) before anything else runs, so no child of
    // ours could inherit it. The stand-in browses no server, so the password
    // is only acknowledged, never kept or shown.
    std::string password;
    const bool passwordReceived = ReadSecretFromParent(&password) && !password.empty();
    std::fill(password.begin(), password.end(), '\0');

    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(ZEMA_PROGRAM_NAME);
    CZemaWindow window(commandLine, passwordReceived, ZEMA_PROGRAM_NAME);
    if (!window.Publish())
        std::fprintf(stderr, "%s: the window bus is not available; the client cannot find this window\n",
                     ZEMA_PROGRAM_NAME);
    window.PlaceOnMonitor();
    window.show();
    return application.exec();
}
