#include "platform/media/SdlAudio.h"

#include "platform/media/SdlInit.h"

#include <SDL.h>

#include <mutex>

namespace {

// SDL's start and stop of a subsystem are not safe to race.
std::mutex g_sdlAudioLock;

} // namespace

bool AcquireSdlAudio()
{
    std::lock_guard<std::mutex> guard(g_sdlAudioLock);
    return InitSdlSubsystem(SDL_INIT_AUDIO);
}

void ReleaseSdlAudio()
{
    std::lock_guard<std::mutex> guard(g_sdlAudioLock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
