// Texts of the program's resources may come from a language library: any
// text must fill in at most the values given, in order, without reading
// past them, and never grow without bound.

#include "client/ui/common/TextValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string format(reinterpret_cast<const char*>(data), size);
    const std::string out = FormatTextValues(format, {"12:00:00 17.12.2026", "-42", ""});
    // Each conversion adds at most its value padded to a width below 100.
    if (out.size() > size * 100 + 64)
        std::abort();
    return 0;
}
