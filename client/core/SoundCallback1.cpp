/*
 * Takes captured blocks in OnSamples, plays them locally if asked, then wraps them in a message
 * for the target. SetActive builds and drops what this needs: the player, the coder pair and two
 * buffers. The player list and the target are borrowed pointers, set from outside and not deleted
 * here.
 */
#include "client/core/SoundCallback1.h"

#include "framework/RegStorage.h"
#include "platform/base/ByteOrder.h"

#include <cstring>

// Gives the player back to the list if still active, so the list must outlive this object or be
// cleared first while the microphone is off.
CSoundCallback1::~CSoundCallback1() { SetActive(FALSE); }

void CSoundCallback1::SetActive(BOOL on)
{
    CAutoLock lock(m_lock);
    const BOOL flag = on ? TRUE : FALSE;
    // Switching on without a list is ignored, which lets the playback code use m_pPlayers and the
    // coders unchecked while active.
    if ((flag && !m_pPlayers) || flag == m_bActive)
        return;
    m_bActive = flag;
    if (flag) {
        m_pDecoder = std::make_unique<CSoundDecoder>();
        m_pEncoder = std::make_unique<CSoundEncoder>();
        m_pEncoder->SetCodec(kMonitorCodec);
        m_player = m_pPlayers->AddPlayer(nullptr);
        // The same 130000 bytes hold 65000 samples. Allocating here spares the capture thread from
        // doing so for ordinary blocks.
        m_samples.assign(kBufferBytes / 2, 0);
        m_packet.assign(kBufferBytes, 0);
        return;
    }
    if (m_pPlayers)
        m_pPlayers->RemovePlayer(m_player);
    m_player = 0;
    m_pEncoder.reset();
    m_pDecoder.reset();
    // Swapping with an empty temporary releases the memory; clear() would keep the capacity.
    std::vector<SHORT>().swap(m_samples);
    std::vector<BYTE>().swap(m_packet);
}

void CSoundCallback1::SetLocalPlayback(BOOL on)
{
    CAutoLock lock(m_lock);
    m_bLocalPlayback = on ? TRUE : FALSE;
}

void CSoundCallback1::SetCompressedPlayback(BOOL on)
{
    CAutoLock lock(m_lock);
    m_bCompressedPlayback = on ? TRUE : FALSE;
}

void CSoundCallback1::SetQuality(int quality)
{
    CAutoLock lock(m_lock);
    m_quality = quality;
}

void CSoundCallback1::SetTarget(ISoundSendTarget* target)
{
    CAutoLock lock(m_lock);
    m_pTarget = target;
}

void CSoundCallback1::SetPlayerList(CSoundPlaySimple* players)
{
    CAutoLock lock(m_lock);
    // m_player is a handle issued by the list in place at switch-on, so change the list only while
    // inactive.
    m_pPlayers = players;
}

BOOL CSoundCallback1::GetActive()
{
    CAutoLock lock(m_lock);
    return m_bActive;
}

BOOL CSoundCallback1::GetLocalPlayback()
{
    CAutoLock lock(m_lock);
    return m_bLocalPlayback;
}

BOOL CSoundCallback1::GetCompressedPlayback()
{
    CAutoLock lock(m_lock);
    return m_bCompressedPlayback;
}

int CSoundCallback1::GetQuality()
{
    CAutoLock lock(m_lock);
    return m_quality;
}

void CSoundCallback1::Load(const std::string& key)
{
    CAutoLock lock(m_lock);
    CRegStorage store(key);
    DWORD value = 0;
    // A missing value leaves the current setting alone.
    if (store.ReadDword("mic_playback", &value))
        m_bLocalPlayback = value != 0;
    if (store.ReadDword("mic_quality", &value))
        m_quality = static_cast<int>(value);
}

void CSoundCallback1::Save(const std::string& key)
{
    CAutoLock lock(m_lock);
    CRegStorage store(key);
    store.WriteDword("mic_playback", m_bLocalPlayback ? 1 : 0);
    store.WriteDword("mic_quality", static_cast<DWORD>(m_quality));
}

void CSoundCallback1::PlayCompressed(DWORD rate, const SHORT* samples, DWORD count)
{
    if (!samples || count == 0)
        return;
    LONG size = 0;
    // m_packet is scratch space here; OnSamples overwrites it with the message afterwards, so
    // monitoring has to finish first.
    if (!m_pEncoder->Encode(samples, static_cast<LONG>(count), m_packet.data(), static_cast<LONG>(m_packet.size()),
                            &size))
        return;
    LONG decoded = 0;
    // The output limit is counted in samples, not bytes. The mask keeps the low 16 bits of the
    // rate: 48000 passes unchanged.
    if (!m_pDecoder->Decode(kMonitorCodec, static_cast<LONG>(rate & 0xFFFF), m_packet.data(), size,
                            static_cast<LONG>(m_samples.size()), m_samples.data(), &decoded))
        return;
    m_pPlayers->Play(m_player, rate, m_samples.data(), static_cast<DWORD>(decoded));
}

void CSoundCallback1::OnSamples(const INT64* /*time*/, DWORD rate, const SHORT* samples, DWORD count)
{
    CAutoLock lock(m_lock);
    if (!m_bActive)
        return;
    // Compressed playback wins over raw when both flags are set, so the operator hears one copy.
    // The sent message carries the raw samples either way.
    if (m_bCompressedPlayback)
        PlayCompressed(rate, samples, count);
    else if (m_bLocalPlayback)
        m_pPlayers->Play(m_player, rate, samples, count);
    if (!m_pTarget)
        return;
    const size_t bytes = static_cast<size_t>(count) * 2;
    // The buffer only grows. Up to 64994 samples fit beside the 12-byte head; 65000 need 130012
    // bytes.
    if (m_packet.size() < kHeadSize + bytes)
        m_packet.resize(kHeadSize + bytes);
    // For 160 samples at 8000 Hz the head holds 320, 8000 and 0, and the message is 332 bytes
    // long.
    PutLe(m_packet.data(), bytes, 4);
    PutLe(m_packet.data() + 4, rate, 4);
    PutLe(m_packet.data() + 8, 0, 4);
    if (samples && bytes)
        std::memcpy(m_packet.data() + kHeadSize, samples, bytes);
    m_pTarget->SendControl(kMsgMicrophone, m_packet.data(), static_cast<LONG>(kHeadSize + bytes));
}
