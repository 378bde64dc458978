// Photo file names come from whatever lies in the photo folder: any name
// must parse without a fault into a camera of -1 or 0..2047, and a parsed
// item written again must give a name that stays in the folder, within 255
// bytes, and parses back to the same camera.
#include "client/display/Photo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const UPHOTO_ITEM item = ParsePhotoFileName(name);
    if (item.camera < -1 || item.camera > 2047)
        std::abort();
    if (item.camera < 0)
        return 0;
    const std::string written = PhotoFileName(item);
    if (written.size() + 4 > kPhotoNameMaxBytes || written.find('/') != std::string::npos ||
        written.find('.') != std::string::npos)
        std::abort();
    if (ParsePhotoFileName(written + ".jpg").camera != item.camera)
        std::abort();
    return 0;
}
