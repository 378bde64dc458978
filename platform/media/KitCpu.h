#pragma once
// Which processor-specific variants of the image kit run. By default the
// best the processor has; a limit (a program setting, or a test that wants
// the plainer paths) keeps the kit at or below an instruction set. Every
// variant gives results within the same bounds. Safe to call from any
// thread; a change applies to calls that start after it.

namespace imagekit {

enum class InstructionSet { Generic = 0, Sse2 = 1, Avx2 = 2 };

void SetInstructionSetLimit(InstructionSet limit);
// The instruction set the kit uses now: the processor's best, capped by the
// limit.
InstructionSet ActiveInstructionSet();

}  // namespace imagekit
