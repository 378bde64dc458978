#pragma once
// Alarm sounds: a WAV file played asynchronously, once or looped until
// StopSound, with the exclamation beep when there is no file or it cannot
// be played. Any thread.

#include "platform/base/Types.h"

#include <string>

void PlaySoundFileOrBeep(const std::string& file, BOOL loop);
// Stops what PlaySoundFileOrBeep plays.
void StopSound();
