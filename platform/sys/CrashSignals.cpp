#include "platform/sys/CrashSignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
// Room for the handler and what it calls, beyond the minimum.
constexpr size_t kAltStackSize = 64 * 1024;
constexpr ULONG_PTR kStackGuardReach = 64 * 1024;

std::atomic<CrashHandler> g_handler{nullptr};
std::atomic<bool> g_entered{false};

ULONG_PTR InstructionAddress(const ucontext_t* uc)
{
#if defined(__x86_64__)
    return static_cast<ULONG_PTR>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<ULONG_PTR>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

ULONG_PTR StackPointer(const ucontext_t* uc)
{
#if defined(__x86_64__)
    return static_cast<ULONG_PTR>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<ULONG_PTR>(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

void OnFatalSignal(int sig, siginfo_t* info, void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    CrashHandler handler = g_handler.load();
    if (handler && !g_entered.exchange(true)) {
        CrashInfo crash{ExceptionCodeForSignal(sig, info ? info->si_code : 0), uc ? InstructionAddress(uc) : 0, sig};
        if (sig == SIGSEGV && info && uc) {
            // A fault just below the stack pointer is the stack running into its guard.
            const auto fault = reinterpret_cast<ULONG_PTR>(info->si_addr);
            const ULONG_PTR sp = StackPointer(uc);
            if (fault < sp + kStackGuardReach && fault + kStackGuardReach > sp)
                crash.exceptionCode = 0xC00000FDu;
        }
        handler(crash);
    }
    // End the way the signal would have ended the process.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    if (info && info->si_code <= 0)
        raise(sig); // sent by someone: send it again; a fault repeats by itself on return
}

} // namespace

DWORD ExceptionCodeForSignal(int signal, int code)
{
    switch (signal) {
    case SIGSEGV: return 0xC0000005u;
    case SIGBUS: return 0xC0000006u;
    case SIGILL: return 0xC000001Du;
    case SIGTRAP: return 0x80000003u;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;
        }
    default: return 0;
    }
}

bool PrepareThreadForCrashes()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return true;
    // Mapped, not allocated: the thread may end without telling us, and a
    // few pages per thread are cheap. A guard page keeps an overflow of the
    // handler itself from running into other memory.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = kAltStackSize + static_cast<size_t>(SIGSTKSZ);
    void* mem = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED)
        return false;
    mprotect(mem, page, PROT_NONE);
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(mem) + page;
    ss.ss_size = size;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(mem, size + page);
        return false;
    }
    return true;
}

bool InstallCrashHandler(CrashHandler handler)
{
    g_entered = false;
    g_handler = handler;
    if (!PrepareThreadForCrashes())
        return false;
    struct sigaction sa{};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        if (sigaction(sig, &sa, nullptr) != 0)
            return false;
    return true;
}
