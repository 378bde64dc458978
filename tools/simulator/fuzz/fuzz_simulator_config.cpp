// The simulator's configuration parser must reject any text cleanly.
#include "tools/simulator/SimConfig.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)zem::sim::ParseSimConfig(text, &error);
    return 0;
}
