// Feeds arbitrary arguments to the display program's command-line parser:
// its command line comes from whoever starts it, so no argument list may
// crash the parser, and a refused one must leave nothing set.

#include "modules/zema/ZemaCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments separated by zero bytes, as /proc/<pid>/cmdline holds them.
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    CZemaCommandLine line;
    if (!line.Parse(args)) {
        if (line.GetError().empty() || line.GetMode() != CZemaCommandLine::Mode::None)
            std::abort();
    } else {
        (void)line.DescribeSource();
    }
    return 0;
}
