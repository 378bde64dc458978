// Audio packets come from the server: any bytes must be played or refused
// without reading past the packet or the decode buffer, whatever its table
// says about counts, channels, rates, block lengths and data lengths.

#include "client/core/SoundState.h"
#include "client/media/CodecRegistry.h"
#include "client/media/SoundDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// 16-bit PCM for every codec id the packets name: the decoder copies what
// the entry holds, bounded by the capacity it is given.
class PcmCodec final : public ISoundCodecObject {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    LONG GetCodecId() override { return 0; }
    LONG Decode(LONG, const BYTE* data, LONG size, SHORT* out, LONG* count, LONG capacity) override
    {
        const LONG n = std::min(size / 2, capacity);
        std::memcpy(out, data, static_cast<size_t>(n) * 2);
        *count = n;
        return 1;
    }
    LONG Encode(const SHORT*, LONG, BYTE*, LONG*, LONG) override { return 0; }

private:
    ~PcmCodec() = default;
    ULONG m_refs = 1;
};

class PcmFactory final : public ISoundCodecFactory {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    LONG GetCodecCount() override { return kMaxSoundCodecId + 1; }
    LONG GetCodecId(LONG index) override { return index; }
    ISoundCodecObject* CreateDecoder(LONG, LONG) override { return new PcmCodec; }
    ISoundCodecObject* CreateEncoder(LONG, LONG) override { return nullptr; }
};

struct Player {
    Player()
    {
        // No device: the streams refuse every block and are rebuilt for
        // the next format, which exercises the whole path without sound.
        SetDirectSound(nullptr);
        AddSoundCodecFactory(&factory);
        player.Open();
        player.SetEnabledMask(0xFFFFFFFFu);
        player.SetActiveMask(0xFFFFFFFFu);
        state.SetPlayer(&player);
    }
    PcmFactory factory;
    CSoundPlayDSOUND player;
    CSoundState state;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Player player; // one for the whole run
    player.state.OnAudioPacket(0, data, static_cast<DWORD>(size));
    return 0;
}
