#pragma once
// The microphone's sink: each captured block goes to the selected server as
// control message 47 and, when the operator asks for it, to a local player
// so that he hears himself (raw, or through the µ-law coder the way a
// server would hear a compressed stream).
//
// Control message 47: u32 n (sample bytes that follow, 2 x count), u32 rate
// in Hz, u32 0, then n bytes of 16-bit signed PCM as captured.
//
// The target is the connection's gated send: a block is queued only while
// that connection is connected, so after a reconnect to another server the
// operator's voice never reaches the new one unasked.
//
// Settings "mic_playback" (0/1) and "mic_quality" under the sound node's
// key and "\microphone"; default settings only.
//
// Threads: OnSamples runs on the capture thread (inside the capture
// object's lock); every other operation runs on the GUI thread. All take the
// sink's lock, so switching the microphone never races with a block.

#include "client/media/SoundCapture.h"
#include "client/media/SoundCodec.h"
#include "client/media/SoundPlaySimple.h"
#include "platform/sync/CriticalSection.h"

#include <memory>
#include <string>
#include <vector>

// Where the microphone's blocks go; 0 when the message was not queued.
class ISoundSendTarget {
public:
    virtual BOOL SendControl(LONG type, const void* body, LONG length) = 0;

protected:
    ~ISoundSendTarget() = default;
};

class CSoundCallback1 : public CSoundCaptureSimpleCallback {
public:
    static constexpr LONG kMsgMicrophone = 47;
    static constexpr DWORD kHeadSize = 12;
    static constexpr int kDefaultQuality = 5000;
    static constexpr DWORD kBufferBytes = 130000;
    static constexpr LONG kMonitorCodec = 1; // G.711 µ-law

    CSoundCallback1() = default;
    CSoundCallback1(const CSoundCallback1&) = delete;
    CSoundCallback1& operator=(const CSoundCallback1&) = delete;
    virtual ~CSoundCallback1();

    // Switching on needs a player list (else nothing changes): a player and
    // the coder pair are made; switching off drops them.
    void SetActive(BOOL on);
    void SetLocalPlayback(BOOL on);
    void SetCompressedPlayback(BOOL on);
    void SetQuality(int quality);
    void SetTarget(ISoundSendTarget* target);
    void SetPlayerList(CSoundPlaySimple* players);
    BOOL GetActive();
    BOOL GetLocalPlayback();
    BOOL GetCompressedPlayback();
    int GetQuality();
    // key: the registry key below the settings root ("\appc\gui\sound\microphone").
    void Load(const std::string& key);
    void Save(const std::string& key);

    void OnSamples(const INT64* time, DWORD rate, const SHORT* samples, DWORD count) override;

private:
    // Lock held. The block through the µ-law coder into the player.
    void PlayCompressed(DWORD rate, const SHORT* samples, DWORD count);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bActive = FALSE;
    BOOL m_bLocalPlayback = FALSE;
    BOOL m_bCompressedPlayback = FALSE;
    int m_quality = kDefaultQuality;
    CSoundPlaySimple* m_pPlayers = nullptr;
    std::unique_ptr<CSoundEncoder> m_pEncoder;
    std::unique_ptr<CSoundDecoder> m_pDecoder;
    ISoundSendTarget* m_pTarget = nullptr;
    CSoundPlaySimple::PlayerHandle m_player = 0;
    std::vector<SHORT> m_samples; // decoded monitoring samples
    std::vector<BYTE> m_packet;   // the coded block, and the message 47 body
};
