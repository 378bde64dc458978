#pragma once
// Independent players for local monitoring (the operator hears his own
// microphone). Each player is one CSoundStream, at 16,000 Hz with blocks of
// 4,000 samples until a block of another format arrives, which remakes it.
// A player made for a window gets a device of its own; otherwise it plays on
// the process-wide device.
//
// Threads: every operation takes the list's lock. The timer thread polls the
// players every 25 ms while there is at least one; with none it waits on a
// condition variable (it is never suspended, so it can never be stopped
// while holding a lock).

#include "client/media/SoundPlay.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

class CSoundPlaySimple : public CSoundPlayTimer {
public:
    using PlayerHandle = UINT_PTR;
    static constexpr DWORD kRate = 16000;
    static constexpr DWORD kBlockLength = 4000;
    static constexpr DWORD kVolume = 5000;
    static constexpr int kPrequeue = 3;

    CSoundPlaySimple();
    virtual ~CSoundPlaySimple();
    CSoundPlaySimple(const CSoundPlaySimple&) = delete;
    CSoundPlaySimple& operator=(const CSoundPlaySimple&) = delete;

    // A new player, never 0. The first player starts the timer.
    PlayerHandle AddPlayer(HWND window);
    // The last player pauses the timer. An unknown handle is ignored.
    void RemovePlayer(PlayerHandle handle);
    // Plays one block: a block of another rate or length remakes the
    // player's stream; a block the stream refuses restarts it from silence.
    void Play(PlayerHandle handle, DWORD rate, const SHORT* samples, DWORD count);

    void OnTimer() override;

    // For tests and diagnostics: whether the timer thread ticks, and the
    // player's stream (null for an unknown handle; valid while the player
    // lives, read under the lock the caller takes with Lock()).
    BOOL IsTimerRunning();
    CSoundStream* GetStream(PlayerHandle handle);
    CCriticalSection& Lock() { return m_lock; }

private:
    struct Player {
        PlayerHandle handle = 0;
        std::unique_ptr<CSoundStream> stream;
        std::shared_ptr<IDirectSound> ownDevice;
        std::shared_ptr<IDirectSound> device; // what the stream is made on
        DWORD volume = kVolume;
    };
    // Lock held.
    void MakeStream(Player& player, DWORD rate, DWORD blockLength);
    Player* Find(PlayerHandle handle);
    void SetTimerRunning(bool running);
    void TimerLoop();

    CCriticalSection m_lock;
    // Guarded by m_lock:
    std::list<Player> m_players;
    // Handles are never reused, so a stale one cannot reach a newer player.
    PlayerHandle m_lastHandle = 0;

    // The timer's own state, never taken while it waits for m_lock.
    std::mutex m_timerLock;
    std::condition_variable m_timerWake;
    bool m_timerRunning = false; // guarded by m_timerLock
    bool m_timerStop = false;    // guarded by m_timerLock
    std::thread m_timer;
};
