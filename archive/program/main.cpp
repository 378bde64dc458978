// ZEMX_ARCHIVE: the archive configuration tool.
//
// It places top-level windows and is found by other programs through its
// window title: it runs on X11 unless the environment names another
// platform.

#include "archive/ui/ZEMX_ARCHIVEApp.h"
#include "platform/msg/qt/QtMessagePump.h"

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName("ZEMX_ARCHIVE");
    // Hidden windows and timers run on the GUI thread's queue, drained by
    // Qt's loops.
    CQtMessagePump pump;
    CZEMX_ARCHIVEApp app;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return app.Run(args);
}
