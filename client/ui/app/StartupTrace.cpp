#include "client/ui/app/StartupTrace.h"

#include "client/display/DisplaySurface.h"
#include "client/net/VideoMessages.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace startuptrace {
namespace {

// The process's start in CLOCK_BOOTTIME milliseconds (from /proc: clock
// ticks since boot).
double ProcessStartMs()
{
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 22 (starttime); the text after ")" starts at field 3.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return std::strtod(field.c_str(), nullptr) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

bool Enabled()
{
    static const bool enabled = [] {
        const char* value = std::getenv("ZEM_STARTUP_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

void Mark(const char* step)
{
    if (!Enabled())
        return;
    static const double start = ProcessStartMs();
    std::fprintf(stderr, "ZEM-C start-up: %.0f %s\n", NowMs() - start, step);
    std::fflush(stderr);
}

void WatchFirstPicture()
{
    if (!Enabled())
        return;
    QTimer::singleShot(0, [] { Mark("main window shown"); });
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, received = false]() mutable {
        // The first frame taken from a server, then the first picture drawn
        // (both may come within one poll: the frame is marked first).
        if (!received && WasMediaFrameTaken()) {
            received = true;
            Mark("first frame received");
        }
        if (CDisplaySurface::GetPicturesDrawn() == 0)
            return;
        if (!received)
            Mark("first frame received");
        Mark("first picture");
        poll->stop();
        poll->deleteLater();
    });
    poll->start(5);
}

} // namespace startuptrace
