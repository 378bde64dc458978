#pragma once
// The audio of one server, decoded and handed to the 32-stream player: each
// audio packet (control message 37) carries one coded block per channel of
// its stream set; only the packets of the chosen connection slot are played.
//
// Audio packet, little-endian:
//   0    i64     time stamp, above 0
//   8    u32     mask of the channels this packet's stream set uses
//   12   u16     entry count n, at most 32
//   14   u16[32] sample rate of channel c (0: not used)
//   78   u16[32] block length of channel c in samples (0: not used)
//   142  u16[32] data length in bytes of entry k (0: no data)
//   206  u16[32] channel of entry k
//   270  u16     not used
//   272          the entries' data back to back, each a sound-codec packet
//
// Threads: OnAudioPacket runs on the control socket thread of the
// connection that received the packet; the GUI thread changes the player,
// the connection and the enabled flag. All of them take the state's lock,
// which is held across the decoding: the player's own lock is taken inside
// it, and the sound device's audio thread takes neither.

#include "client/media/SoundCodec.h"
#include "client/media/SoundPlay.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <vector>

class CSoundState : public CCriticalSection {
public:
    static constexpr DWORD kTableSize = 272;
    static constexpr int kMaxEntries = 32;
    static constexpr DWORD kSampleCapacity = 130000;
    static constexpr LONG kDecodeCapacity = 65000;
    // A stream that queues more than this many blocks starts again.
    static constexpr DWORD kMaxQueued = 8;

    CSoundState();
    CSoundState(const CSoundState&) = delete;
    CSoundState& operator=(const CSoundState&) = delete;

    void SetPlayer(CSoundPlay* player);
    // On a change the player starts again from silence.
    void SetEnabled(BOOL enabled);
    BOOL IsEnabled();
    void ResetPlayer();
    void SetConnection(int slot);
    int GetConnection();
    // One audio packet of a connection slot; ignored unless the slot is the
    // chosen one, a player is set and the state is enabled.
    void OnAudioPacket(int slot, const BYTE* packet, DWORD length);

private:
    // Lock held. Decodes and writes every entry; a block that fails resets
    // the player after the packet.
    void PlayPacket(const BYTE* packet, const BYTE* data, DWORD remaining);

    BOOL m_bEnabled = TRUE;
    int m_connection = 0;
    std::array<CSoundDecoder, kMaxEntries> m_decoders;
    CSoundPlay* m_pPlayer = nullptr;
    std::vector<SHORT> m_samples;
};
