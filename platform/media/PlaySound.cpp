/*
 * Plays one WAV at a time from memory: a call stops the old sound, loads the whole file, opens a
 * device in the file's format and unpauses it. SDL's thread then pulls bytes through the callback,
 * which counts passes and wakes waiting callers. g_callers orders the calls that open or close the
 * device; m_lock guards the state shared with the callback.
 */
#include "platform/media/PlaySound.h"

#include "platform/media/SdlInit.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The one sound. The audio callback and the callers meet under m_lock.
class CSoundPlayer {
public:
    BOOL Play(const char* file, DWORD flags)
    {
        Stop();
        if (!file)
            return TRUE;
        if (!EnsureAudio())
            return FALSE;
        SDL_AudioSpec spec{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(file, &spec, &data, &length))
            return FALSE;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_samples.assign(data, data + length);
            m_position = 0;
            m_passes = 0;
            m_loop = (flags & SND_LOOP) != 0;
            m_silence = spec.silence;
            // Set before the device runs: with it still false the callback would give silence and
            // the wait below would return at once.
            m_playing = !m_samples.empty();
        }
        SDL_FreeWAV(data);
        spec.callback = &CSoundPlayer::Fill;
        spec.userdata = this;
        m_device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
        if (m_device == 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_playing = false;
            return FALSE;
        }
        // SDL opens devices paused, so the callback starts here.
        SDL_PauseAudioDevice(m_device, 0);
        if (!(flags & SND_ASYNC) && !(flags & SND_LOOP)) {
            std::unique_lock<std::mutex> lock(m_lock);
            // The predicate also covers a sound that ended before this wait began.
            m_ended.wait(lock, [this] { return !m_playing; });
        }
        return TRUE;
    }

    void Stop()
    {
        // Close before taking m_lock: the callback needs that lock to finish, so closing while
        // holding it would deadlock.
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device); // waits for the callback to return
            m_device = 0;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_playing = false;
        m_ended.notify_all();
    }

    bool Playing()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_playing;
    }
    template <class Predicate>
    bool Wait(DWORD timeoutMs, Predicate done)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate runs with m_lock held and gets the values passed in; calling Playing() or
        // Passes() from it would lock the mutex twice.
        return m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(m_playing, m_passes); });
    }
    unsigned Passes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_passes;
    }

private:
    static bool EnsureAudio()
    {
        static const bool ready = InitSdlSubsystem(SDL_INIT_AUDIO);
        return ready;
    }

    static void Fill(void* self, Uint8* stream, int length)
    {
        static_cast<CSoundPlayer*>(self)->FillBuffer(stream, static_cast<size_t>(length));
    }

    void FillBuffer(Uint8* stream, size_t length)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t done = 0;
        while (done < length && m_playing) {
            // A short loop can wrap several times in one buffer: 1500 sample bytes and a length of
            // 4096 copy 1500, 1500 and 1096, adding two passes and leaving m_position at 1096.
            const size_t n = std::min(length - done, m_samples.size() - m_position);
            std::memcpy(stream + done, m_samples.data() + m_position, n);
            done += n;
            m_position += n;
            if (m_position == m_samples.size()) {
                ++m_passes;
                m_position = 0;
                m_ended.notify_all();
                if (!m_loop) {
                    m_playing = false;
                    m_ended.notify_all();
                }
            }
        }
        // Covers what the sound did not fill, or the whole buffer once it has ended.
        std::memset(stream + done, m_silence, length - done);
    }

    SDL_AudioDeviceID m_device = 0; // callers' side only
    std::mutex m_lock;
    std::condition_variable m_ended;
    std::vector<Uint8> m_samples; // guarded by m_lock
    size_t m_position = 0;        // guarded by m_lock
    unsigned m_passes = 0;        // guarded by m_lock
    bool m_loop = false;          // guarded by m_lock
    bool m_playing = false;       // guarded by m_lock
    Uint8 m_silence = 0;          // guarded by m_lock
};

std::mutex g_callers; // one caller at a time opens or closes the device

CSoundPlayer& Player()
{
    static CSoundPlayer player;
    return player;
}

} // namespace

BOOL PlaySoundA(const char* file, HMODULE /*module*/, DWORD flags)
{
    std::lock_guard<std::mutex> guard(g_callers);
    return Player().Play(file, flags);
}

// Takes m_lock but not g_callers, so it answers even while a synchronous PlaySoundA is waiting.
bool IsSoundPlaying()
{
    return Player().Playing();
}

unsigned SoundPassesCompleted()
{
    return Player().Passes();
}

bool WaitForSoundEnd(DWORD timeoutMs)
{
    return Player().Wait(timeoutMs, [](bool playing, unsigned) { return !playing; });
}

bool WaitForSoundPasses(unsigned passes, DWORD timeoutMs)
{
    return Player().Wait(timeoutMs, [passes](bool, unsigned done) { return done >= passes; });
}
