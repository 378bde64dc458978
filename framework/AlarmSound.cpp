#include "framework/AlarmSound.h"

#include "platform/media/PlaySound.h"
#include "platform/ui/UiServices.h"

void PlaySoundFileOrBeep(const std::string& file, BOOL loop)
{
    const DWORD flags = SND_FILENAME | SND_ASYNC | (loop ? SND_LOOP : 0);
    if (!file.empty() && PlaySoundA(file.c_str(), nullptr, flags))
        return;
    MessageBeep(MB_ICONEXCLAMATION);
}

void StopSound()
{
    PlaySoundA(nullptr, nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP);
}
