// Child program of the platform/sys tests. Every command reports to the file
// (or FIFO) named by its first argument.
//   args OUT ARG...        writes each argument as "<length>:<bytes>\n"
//   exit OUT CODE          ends with that code
//   secret OUT [wait]      writes "secret:<text>" or "none", and whether the variable is gone;
//                          with "wait", ends the line and waits to be killed
//   try-mutex OUT NAME     writes "new"/"exists" and "got"/"busy" for a 0 ms wait
//   hold-mutex OUT NAME    takes the mutex, writes "held\n", then waits to be killed
//   wait-forever OUT       writes "ready\n", then waits to be killed
//   crash OUT KIND         installs the crash handler, then faults (segv, stack, divide);
//                          the handler writes "<code hex> <address hex> <signal>"
//   post OUT TITLE NAME W  posts the registered message NAME with wParam W to the window TITLE
//   bring OUT TITLE / close OUT TITLE   asks the window to come to the front / to close
#include "platform/base/Errors.h"
#include "platform/msg/Message.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/CrashSignals.h"
#include "platform/sys/FileVersion.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowBus.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void Report(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        std::exit(90);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

char g_crashFile[4096];

// Async-signal-safe: no stdio, no allocation.
void AppendHex(char* out, size_t* n, unsigned long long v)
{
    char digits[17];
    int k = 0;
    do {
        digits[k++] = "0123456789abcdef"[v & 0xF];
        v >>= 4;
    } while (v);
    while (k)
        out[(*n)++] = digits[--k];
}

void WriteCrash(const CrashInfo& info)
{
    char text[64];
    size_t n = 0;
    AppendHex(text, &n, info.exceptionCode);
    text[n++] = ' ';
    AppendHex(text, &n, info.address);
    text[n++] = ' ';
    AppendHex(text, &n, static_cast<unsigned>(info.signal));
    const int fd = ::open(g_crashFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, text, n);
        ::close(fd);
    }
}

int Recurse(volatile int* depth)
{
    volatile char pad[4096];
    pad[0] = static_cast<char>(*depth);
    *depth = *depth + 1;
    if (*depth < 0) // never: keeps the compiler from seeing an endless recursion
        return 0;
    return Recurse(depth) + pad[0];
}

// The fault itself is the point: the undefined-behaviour checker must not stop it first.
__attribute__((no_sanitize("undefined"))) int Divide(int a, volatile int* b) { return a / *b; }

[[noreturn]] void WaitToBeKilled()
{
    for (;;)
        pause();
}

} // namespace

// The version the file-version tests read back without running this program.
ZEM_VERSION_NOTE("9.8.7.6");

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    const std::string cmd = argv[1];
    const char* out = argv[2];
    if (cmd == "args") {
        std::string text;
        for (int i = 3; i < argc; ++i)
            text += std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
        Report(out, text);
        return 0;
    }
    if (cmd == "exit" && argc == 4)
        return std::atoi(argv[3]);
    if (cmd == "secret") {
        std::string secret;
        std::string text = ReadSecretFromParent(&secret) ? "secret:" + secret : std::string("none");
        text += std::getenv("ZEM_SECRET_FD") ? " [variable left]" : "";
        if (argc == 4 && std::strcmp(argv[3], "wait") == 0) {
            Report(out, text + "\n");
            WaitToBeKilled();
        }
        Report(out, text);
        return 0;
    }
    if (cmd == "try-mutex" && argc == 4) {
        HANDLE h = CreateMutexA(nullptr, FALSE, argv[3]);
        if (!h)
            return 2;
        std::string text = GetLastError() == ERROR_ALREADY_EXISTS ? "exists " : "new ";
        text += WaitForSingleObject(h, 0) == WAIT_OBJECT_0 ? "got" : "busy";
        Report(out, text);
        return 0;
    }
    if (cmd == "hold-mutex" && argc == 4) {
        HANDLE h = CreateMutexA(nullptr, FALSE, argv[3]);
        if (!h || WaitForSingleObject(h, 0) != WAIT_OBJECT_0)
            return 2;
        Report(out, "held\n");
        WaitToBeKilled();
    }
    if (cmd == "crash" && argc == 4) {
        std::snprintf(g_crashFile, sizeof(g_crashFile), "%s", out);
        if (!InstallCrashHandler(WriteCrash))
            return 3;
        const std::string kind = argv[3];
        if (kind == "segv") {
            volatile std::uintptr_t bad = 16;
            *reinterpret_cast<volatile int*>(bad) = 1;
        } else if (kind == "stack") {
            volatile int depth = 0;
            return Recurse(&depth);
        } else if (kind == "divide") {
            volatile int zero = 0;
            return Divide(10, &zero);
        }
        return 4;
    }
    if (cmd == "post" && argc == 6) {
        // Numbered this program's way first, as the display program does before posting.
        RegisterWindowMessage("an earlier message of this program");
        return PostRegisteredMessageToWindow(argv[3], argv[4], std::strtoull(argv[5], nullptr, 10), -1) ? 0 : 1;
    }
    if (cmd == "bring" && argc == 4)
        return BringWindowToFront(argv[3]) ? 0 : 1;
    if (cmd == "close" && argc == 4)
        return CloseWindowByTitle(argv[3]) ? 0 : 1;
    if (cmd == "wait-forever") {
        Report(out, "ready\n");
        WaitToBeKilled();
    }
    return 64;
}
