// The overlay text comes from the server with every frame: any bytes must
// unscramble into at most 1024 characters and split into lines that put
// back together give the text again.
#include "client/display/DisplayVideo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = static_cast<int>(std::min<size_t>(size, 1u << 20));
    const std::u16string text = CDisplayVideo::UnscrambleOverlayText(data, length);
    if (text.size() > CDisplayVideo::kMaxOverlayBytes / 2)
        std::abort();
    const std::vector<std::u16string> lines = CDisplayVideo::SplitOverlayLines(text);
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += u'|';
        joined += lines[i];
    }
    if (joined != text || lines.empty())
        std::abort();
    return 0;
}
