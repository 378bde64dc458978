/*
 * Answers the lower of two ranks: the processor's best, probed once at the first query, and a
 * limit any thread may change.
 */
#include "platform/media/KitCpu.h"

#include "platform/media/JpegIdctAvx2.h"

#include <algorithm>
#include <atomic>

namespace imagekit {
namespace {

std::atomic<int> g_limit{static_cast<int>(InstructionSet::Avx2)};

InstructionSet ProcessorBest() {
  if (JpegIdctAvx2Available()) return InstructionSet::Avx2;
#if defined(__SSE2__)
  return InstructionSet::Sse2;
#else
  return InstructionSet::Generic;
#endif
}

}  // namespace

void SetInstructionSetLimit(InstructionSet limit) { g_limit.store(static_cast<int>(limit), std::memory_order_relaxed); }

InstructionSet ActiveInstructionSet() {
  static const InstructionSet best = ProcessorBest();
  // Higher enum values mean more capable sets: best Sse2 (1) under limit Avx2 (2) gives Sse2.
  return static_cast<InstructionSet>(std::min(static_cast<int>(best), g_limit.load(std::memory_order_relaxed)));
}

}  // namespace imagekit
