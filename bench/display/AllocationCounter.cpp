/*
 * Replaces the process's malloc family and operator new forms with versions that note the address
 * of the calling code and then forward to glibc. Count keeps one slot per address in a fixed table
 * shared by all threads, with a separate number for each kind of thread. The intended order is
 * Start, Stop, Collect: Start empties the table, and only Collect turns addresses into library
 * names, so that lookup and the strings it allocates stay out of the measured run.
 */
#include "bench/display/AllocationCounter.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace alloccount {
namespace {

// Calling places by address, open addressing; the kinds of thread apart.
constexpr std::size_t kSlots = 1 << 14;
// A place of 0 marks a free slot. A claimed slot keeps its address until Start clears the table,
// so a probe that meets a free slot knows the address is not further on.
struct Slot {
    std::atomic<std::uintptr_t> place{0};
    std::atomic<std::uint64_t> count[kThreadKindCount] = {};
};
// Constant-initialised, as are the atomics below, so allocations made before any static
// constructor has run find a valid table and counting off.
Slot g_slots[kSlots];
std::atomic<bool> g_on{false};
std::atomic<std::uint64_t> g_lost{0};
thread_local ThreadKind t_kind = kVideoThread;

// Runs inside malloc, so it must not allocate: that would enter malloc again.
void Count(void* caller)
{
    if (!g_on.load(std::memory_order_relaxed))
        return;
    const auto place = reinterpret_cast<std::uintptr_t>(caller);
    // The multiplication wraps at 64 bits and the shift keeps the top 14, giving 0 to 16383. The
    // 50 is 64 - 14 and must change together with kSlots.
    std::size_t i = (place >> 4) * 0x9E3779B97F4A7C15ull >> 50;
    for (std::size_t probe = 0; probe < kSlots; ++probe, i = (i + 1) & (kSlots - 1)) {
        std::uintptr_t seen = g_slots[i].place.load(std::memory_order_acquire);
        // When another thread claims the slot first, the failed exchange loads that thread's
        // address into seen. If it is the same caller the count goes here, otherwise the probe
        // moves on.
        if (seen == 0 && g_slots[i].place.compare_exchange_strong(seen, place))
            seen = place;
        if (seen == place) {
            g_slots[i].count[t_kind].fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // Reached only after all 16384 slots were found taken by other addresses.
    g_lost.fetch_add(1, std::memory_order_relaxed);
}

int OwnerOf(const char* file, const char* self)
{
    if (!file)
        return kOther;
    // Tested before the library names, so a path holding both "zemx_" and "libavcodec" counts as
    // ours.
    if (std::strcmp(file, self) == 0 || std::strstr(file, "zemx_"))
        return kOurs;
    if (std::strstr(file, "libavcodec") || std::strstr(file, "libavutil") || std::strstr(file, "libswscale"))
        return kLibav;
    if (std::strstr(file, "libQt6"))
        return kQt;
    return kOther;
}

void* Aligned(std::size_t size, std::size_t alignment)
{
    // Raises small alignments to pointer size (4 becomes 8 on a 64-bit system) and asks for at
    // least one byte, since operator new must give a distinct block even for size 0.
    return __libc_memalign(alignment < sizeof(void*) ? sizeof(void*) : alignment, size ? size : 1);
}

} // namespace

void SetThreadKind(ThreadKind kind)
{
    t_kind = kind;
}

void Start()
{
    // Off first, so that calls arriving during the clearing return at once instead of claiming
    // slots.
    g_on = false;
    for (Slot& slot : g_slots) {
        slot.place = 0;
        for (auto& c : slot.count)
            c = 0;
    }
    g_lost = 0;
    g_on = true;
}

void Stop()
{
    g_on = false;
}

Report Collect()
{
    Report report;
    Dl_info own{};
    dladdr(reinterpret_cast<void*>(&Collect), &own);
    const std::string self = own.dli_fname ? own.dli_fname : "";
    for (const Slot& slot : g_slots) {
        const std::uintptr_t place = slot.place.load();
        if (!place)
            continue;
        std::uint64_t n = 0;
        for (int k = 0; k < kThreadKindCount; ++k) {
            const std::uint64_t c = slot.count[k].load();
            report.byThread[k] += c;
            n += c;
        }
        Dl_info info{};
        const bool known = dladdr(reinterpret_cast<void*>(place), &info) != 0;
        const int owner = OwnerOf(known ? info.dli_fname : nullptr, self.c_str());
        report.byOwner[owner] += n;
        report.total += n;
        char text[512];
        const char* file = known && info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
        // The offset is taken from the library's load base: place 0x7f0000001234 in a library
        // loaded at 0x7f0000000000 prints as +0x1234. It is a return address, so it points just
        // after the call. Without a known library the base is 0 and the full address is printed.
        std::snprintf(text, sizeof text, "%s+0x%lx%s%s", file ? file + 1 : "?",
                      static_cast<unsigned long>(place - reinterpret_cast<std::uintptr_t>(known ? info.dli_fbase : 0)),
                      known && info.dli_sname ? " " : "", known && info.dli_sname ? info.dli_sname : "");
        report.places.emplace(n, text);
    }
    // Lost calls have neither address nor thread kind, so byOwner still adds up to total while
    // byThread falls short by their number.
    report.byOwner[kOther] += g_lost.load();
    report.total += g_lost.load();
    return report;
}

const char* OwnerName(int owner)
{
    // In the order of Owner; a new enumerator needs a name here, because the range check uses
    // kOwnerCount and not the array's length.
    static const char* const names[] = {"ours", "libav", "qt", "other"};
    return owner >= 0 && owner < kOwnerCount ? names[owner] : "?";
}

const char* ThreadKindName(int kind)
{
    static const char* const names[] = {"video", "receiving", "gui"};
    return kind >= 0 && kind < kThreadKindCount ? names[kind] : "?";
}

} // namespace alloccount

// The process's allocation entry points. free stays glibc's: every block
// here comes from glibc's allocator.
extern "C" {

void* malloc(size_t size)
{
    // The return address must be taken in the entry point itself; in a helper it could name this
    // code instead of the caller. Counting comes before the allocation, so failed calls count too.
    alloccount::Count(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    alloccount::Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    // Every call counts as one, whether the block grows, shrinks or stays in place.
    alloccount::Count(__builtin_return_address(0));
    return __libc_realloc(block, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    alloccount::Count(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    alloccount::Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size)
{
    alloccount::Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

} // extern "C"

namespace {

// An alignment of 0 selects the plain form. It calls glibc directly, because going through malloc
// above would count each new twice.
void* NewOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = alignment ? alloccount::Aligned(size, alignment) : __libc_malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size)
{
    alloccount::Count(__builtin_return_address(0));
    return NewOrThrow(size, 0);
}

void* operator new[](std::size_t size)
{
    // Repeats the body of the single-object form, since forwarding to it would record this
    // operator as the caller.
    alloccount::Count(__builtin_return_address(0));
    return NewOrThrow(size, 0);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    alloccount::Count(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    alloccount::Count(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    alloccount::Count(__builtin_return_address(0));
    return NewOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    alloccount::Count(__builtin_return_address(0));
    return NewOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    alloccount::Count(__builtin_return_address(0));
    return alloccount::Aligned(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    alloccount::Count(__builtin_return_address(0));
    return alloccount::Aligned(size, static_cast<std::size_t>(alignment));
}
