// Stands in for every outside program the launcher starts, under their
// names (the tests copy it): it appends a line with its name and arguments
// to $ZEM_STUB_LOG, then
//   ZEM_STUB_MODE=exit (default)  ends at once;
//   ZEM_STUB_MODE=wait            runs until it is killed;
//   ZEM_STUB_MODE=window          publishes a window titled $ZEM_STUB_TITLE
//                                 and ends on its close request;
//   ZEM_STUB_MODE=file            ends when the file $ZEM_STUB_RELEASE exists.
// It carries a version note, as the project's programs do.
#include "platform/sys/FileVersion.h"
#include "platform/sys/WindowBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

ZEM_VERSION_NOTE(ZEM_STUB_VERSION);

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Log(int argc, char** argv)
{
    const std::string path = Env("ZEM_STUB_LOG");
    if (path.empty())
        return;
    std::string line = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
    for (int i = 1; i < argc; ++i)
        line += std::string("|") + argv[i];
    line += "\n";
    // One write per line, appended: several stubs may log at once.
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    Log(argc, argv);
    const std::string mode = Env("ZEM_STUB_MODE");
    if (mode == "wait") {
        for (;;)
            pause();
    }
    if (mode == "window") {
        auto window = CWindowEndpoint::Publish(Env("ZEM_STUB_TITLE"));
        if (!window)
            return 2;
        bool closed = false;
        while (!closed) {
            window->WaitForRequest(INFINITE);
            window->Pump([&](const WindowRequest& r) { closed = closed || r.kind == WindowRequest::Kind::Close; });
        }
        return 0;
    }
    if (mode == "file") {
        const std::string release = Env("ZEM_STUB_RELEASE");
        struct stat st{};
        while (::stat(release.c_str(), &st) != 0)
            usleep(10000);
    }
    return 0;
}
