/*
 * Sets the signal-handler hint first, because SDL reads it while starting.
 */
#include "platform/media/SdlInit.h"

#include <SDL.h>

bool InitSdlSubsystem(std::uint32_t flags)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags) == 0;
}
