// The child program of the framework's tests. It is copied into a test
// folder under the name the test needs (zemx_archive, ZEM-A) and reports to
// the FIFO "report.fifo" in its own folder.
//   -client ...   reports "secret:<text>" (or "none") and its arguments, one
//                 per line, then waits to be ended
//   -crash        installs the crash report, reports the address of the
//                 function that faults, then writes through a null pointer
#include "framework/CrashReport.h"
#include "framework/ZureIni.h"
#include "platform/sys/Process.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void Report(const std::string& text)
{
    std::string folder;
    GetProgramFolder(folder);
    const int fd = ::open((folder + "/report.fifo").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        _exit(90);
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(91);
    ::close(fd);
}

[[gnu::noinline]] void FaultHere(volatile int* p)
{
    *p = 42;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "-crash") == 0) {
        if (!InstallCrashHandler())
            return 92;
        char text[64];
        std::snprintf(text, sizeof text, "%lx\nEND\n", reinterpret_cast<unsigned long>(&FaultHere));
        Report(text);
        // An unmapped address that is not null: sanitizers leave the store
        // to the fault.
        volatile std::uintptr_t bad = 16;
        FaultHere(reinterpret_cast<volatile int*>(bad));
        return 93;
    }
    std::string secret;
    std::string text = ReadSecretFromParent(&secret) ? "secret:" + secret + "\n" : std::string("none\n");
    for (int i = 1; i < argc; ++i)
        text += std::string(argv[i]) + "\n";
    Report(text + "END\n");
    for (;;)
        pause();
}
