#pragma once
// Counts the heap allocations of the process while switched on: malloc,
// calloc, realloc, the aligned forms and every operator new, each with the
// code that called it, so that a run can say how many allocations a shown
// frame costs and whose they are. Linked into a benchmark program only: it
// replaces the process's allocation entry points (forwarding to glibc's).

#include <cstdint>
#include <map>
#include <string>

namespace alloccount {

// Whose code asked for the memory (the library of the calling code).
enum Owner { kOurs, kLibav, kQt, kOther, kOwnerCount };
// Which thread: the benchmark marks its own threads; the rest are the video
// threads (and the few others of the process).
enum ThreadKind { kVideoThread, kReceivingThread, kGuiThread, kThreadKindCount };

void SetThreadKind(ThreadKind kind);
// Forgets what was counted and counts from now on; Stop ends the counting.
void Start();
void Stop();

struct Report {
    std::uint64_t total = 0;
    std::uint64_t byOwner[kOwnerCount] = {};
    std::uint64_t byThread[kThreadKindCount] = {};
    // Library file and offset of each calling place, with its count: for
    // finding the allocations that are left.
    std::multimap<std::uint64_t, std::string, std::greater<>> places;
};
Report Collect();

const char* OwnerName(int owner);
const char* ThreadKindName(int kind);

} // namespace alloccount
