#pragma once
// PlaySound for alarm sounds: one WAV file at a time, played through SDL2
// audio, once or looped until stopped. A new sound replaces the one that
// plays; a null file name stops it. Without SND_ASYNC the call returns when
// the sound has ended (a looped sound cannot be played that way).
//
// Any thread; the sound plays on SDL's audio thread.

#include "platform/base/Types.h"

inline constexpr DWORD SND_SYNC = 0x0000;
inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_NODEFAULT = 0x0002;
inline constexpr DWORD SND_LOOP = 0x0008;
inline constexpr DWORD SND_FILENAME = 0x00020000;

// FALSE when the file cannot be read as a WAV file or no audio device opens.
BOOL PlaySoundA(const char* file, HMODULE module, DWORD flags);

// For tests: whether a sound plays, and how many times the current one has
// reached its end (a looped sound goes on counting).
bool IsSoundPlaying();
unsigned SoundPassesCompleted();
// Waits up to timeoutMs until the current sound has ended, or has reached
// its end at least passes times; false on time-out.
bool WaitForSoundEnd(DWORD timeoutMs);
bool WaitForSoundPasses(unsigned passes, DWORD timeoutMs);
