// Program files are outside input: any bytes give a version or none, and
// nothing is read outside them.
#include "platform/sys/FileVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)FileVersionFromImage(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
