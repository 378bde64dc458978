/*
 * Plays blocks for a list of independent players, each with its own stream, polled by one timer
 * thread. AddPlayer makes the stream and wakes the thread, Play queues blocks and starts the
 * stream, and removing the last player puts the thread back to waiting. m_lock guards the players
 * and m_timerLock the thread's flags; where both are held, m_lock is taken first.
 */
#include "client/media/SoundPlaySimple.h"

#include "client/media/SoundDevice.h"

#include <chrono>

CSoundPlaySimple::CSoundPlaySimple() : m_timer([this] { TimerLoop(); }) {}

CSoundPlaySimple::~CSoundPlaySimple()
{
    {
        // Set under the lock so that the thread cannot miss the wake-up between testing the flag
        // and starting to wait.
        std::lock_guard<std::mutex> guard(m_timerLock);
        m_timerStop = true;
    }
    m_timerWake.notify_all();
    // Joined before m_lock is taken, because a last tick may still be waiting for that lock.
    m_timer.join();
    CAutoLock lock(m_lock);
    m_players.clear();
}

void CSoundPlaySimple::TimerLoop()
{
    std::unique_lock<std::mutex> lock(m_timerLock);
    for (;;) {
        m_timerWake.wait(lock, [this] { return m_timerStop || m_timerRunning; });
        if (m_timerStop)
            return;
        // True means a stop or pause came within the period, so the loop goes back to the top
        // without a tick.
        if (m_timerWake.wait_for(lock, std::chrono::milliseconds(CSoundPlayDSOUND2::kPeriodMs),
                                 [this] { return m_timerStop || !m_timerRunning; }))
            continue;
        // The tick takes the players' lock: leave the timer's own first, so
        // that AddPlayer (which holds the players' lock) can reach it.
        lock.unlock();
        OnTimer();
        lock.lock();
    }
}

void CSoundPlaySimple::SetTimerRunning(bool running)
{
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        m_timerRunning = running;
    }
    m_timerWake.notify_all();
}

BOOL CSoundPlaySimple::IsTimerRunning()
{
    std::lock_guard<std::mutex> guard(m_timerLock);
    return m_timerRunning ? TRUE : FALSE;
}

void CSoundPlaySimple::MakeStream(Player& player, DWORD rate, DWORD blockLength)
{
    player.stream = std::make_unique<CSoundStream>(rate, blockLength, player.device.get());
    player.stream->SetVolume(player.volume);
    for (int k = 0; k < kPrequeue; ++k)
        player.stream->AppendSilence();
}

CSoundPlaySimple::Player* CSoundPlaySimple::Find(PlayerHandle handle)
{
    for (auto& player : m_players)
        if (player.handle == handle)
            return &player;
    return nullptr;
}

CSoundPlaySimple::PlayerHandle CSoundPlaySimple::AddPlayer(HWND window)
{
    CAutoLock lock(m_lock);
    Player& player = m_players.emplace_back();
    player.handle = ++m_lastHandle;
    // A window asks for a device of the player's own; if creation fails, the shared one below is
    // used.
    if (window && FAILED(DirectSoundCreate(&player.ownDevice)))
        player.ownDevice.reset();
    player.device = player.ownDevice ? player.ownDevice : GetDirectSound();
    MakeStream(player, kRate, kBlockLength);
    if (m_players.size() == 1)
        SetTimerRunning(true);
    return player.handle;
}

void CSoundPlaySimple::RemovePlayer(PlayerHandle handle)
{
    CAutoLock lock(m_lock);
    std::erase_if(m_players, [handle](const Player& p) { return p.handle == handle; });
    if (m_players.empty())
        SetTimerRunning(false);
}

void CSoundPlaySimple::Play(PlayerHandle handle, DWORD rate, const SHORT* samples, DWORD count)
{
    CAutoLock lock(m_lock);
    Player* player = Find(handle);
    if (!player)
        return;
    if (rate != player->stream->GetRate() || count != player->stream->GetBlockLength())
        MakeStream(*player, rate, count);
    if (player->stream->Write(0, rate, samples, count)) {
        player->stream->Resume();
        return;
    }
    // Refused although the format matches: the block is dropped and the stream starts again from
    // silence at the next accepted block.
    player->stream->Reset();
    for (int k = 0; k < kPrequeue; ++k)
        player->stream->AppendSilence();
}

void CSoundPlaySimple::OnTimer()
{
    CAutoLock lock(m_lock);
    for (auto& player : m_players)
        player.stream->Poll();
}

CSoundStream* CSoundPlaySimple::GetStream(PlayerHandle handle)
{
    CAutoLock lock(m_lock);
    Player* player = Find(handle);
    // Valid only until the player is removed or Play remakes its stream; the lock does not outlast
    // the call.
    return player ? player->stream.get() : nullptr;
}
