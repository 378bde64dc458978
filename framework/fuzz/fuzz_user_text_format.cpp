// Feeds arbitrary texts to the user-text formatter with numbers and texts
// as values: a language library may hold any bytes, and no text may crash
// the formatter, make it read past its values or grow without bound.

#include "framework/UserTextFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string out = FormatUserText(text, {-7, "name", 123456789012LL, std::string(), 0u});
    // Each byte of the text gives at most one conversion of at most 1000
    // characters (plus a long number's digits).
    if (out.size() > size * 1100 + 64)
        std::abort();
    FormatUserText(text, {});
    return 0;
}
