#pragma once
// Alarm sounds: a WAV file played asynchronously, once or looped until
// StopSound, with the exclamation beep when there is no file or it cannot
// be played. Any thread.

#include "platform/base/Types.h"

#include <string>

// A path without a leading "/" (the program's own sounds, "sounds/...") is
// taken in the program folder.
std::string ResolveSoundPath(const std::string& file);
void PlaySoundFileOrBeep(const std::string& file, BOOL loop);
// Stops what PlaySoundFileOrBeep plays.
void StopSound();
