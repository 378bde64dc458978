// What a server sends reaches the watermark check (every H.264 picture) and
// the sound packet header: both must stay within the bytes given. The data
// is copied into a buffer of its exact size so a read past it is caught.
#include "client/media/SoundCodec.h"
#include "client/media/VideoDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<BYTE> bytes(data, data + size);
    for (LONG codec : {0, 1, 2, 5})
        CheckVideoWatermark(codec, bytes.data(), bytes.size());
    CSoundDecoder decoder;
    SHORT out[64];
    LONG count = 0;
    decoder.DecodePacket(bytes.data(), static_cast<LONG>(bytes.size()), 64, out, &count);
    return 0;
}
