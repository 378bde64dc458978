/*
 * Keeps one bit per key code in a thread_local set, which starts with every key up and is reached
 * only after a range check.
 */
#include "platform/msg/KeyState.h"

#include <bitset>

namespace {

constexpr int kKeyCount = 256;

std::bitset<kKeyCount>& Keys()
{
    thread_local std::bitset<kKeyCount> keys;
    return keys;
}

bool IsKey(int virtualKey) { return virtualKey >= 0 && virtualKey < kKeyCount; }

} // namespace

SHORT GetKeyState(int virtualKey)
{
    // The range check comes first because test throws for an index past the end.
    if (!IsKey(virtualKey) || !Keys().test(static_cast<size_t>(virtualKey)))
        return 0;
    return static_cast<SHORT>(0x8000);
}

void SetKeyState(int virtualKey, bool down)
{
    if (IsKey(virtualKey))
        Keys().set(static_cast<size_t>(virtualKey), down);
}

void ClearKeyState()
{
    Keys().reset();
}
