#pragma once
// SDL's audio subsystem, started by the first user and stopped by the last
// (SDL counts the starts). The driver is chosen when it starts: SDL reads
// SDL_AUDIODRIVER then (dummy in tests, disk to record what plays).

// False when SDL has no audio driver; then there is nothing to release.
bool AcquireSdlAudio();
void ReleaseSdlAudio();
