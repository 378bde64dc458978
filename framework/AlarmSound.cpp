/*
 * Turns a sound name into a path and hands it to PlaySoundA; a later call with a null name ends
 * the playback.
 */
#include "framework/AlarmSound.h"

#include "framework/ZureIni.h"
#include "platform/media/PlaySound.h"
#include "platform/ui/UiServices.h"

std::string ResolveSoundPath(const std::string& file)
{
    // An empty name stays empty, so the caller beeps instead of trying to play the program folder
    // itself.
    if (file.empty() || file.front() == '/')
        return file;
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/" + file;
}

void PlaySoundFileOrBeep(const std::string& file, BOOL loop)
{
    const DWORD flags = SND_FILENAME | SND_ASYNC | (loop ? SND_LOOP : 0);
    const std::string path = ResolveSoundPath(file);
    if (!path.empty() && PlaySoundA(path.c_str(), nullptr, flags))
        return;
    MessageBeep(MB_ICONEXCLAMATION);
}

void StopSound()
{
    PlaySoundA(nullptr, nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP);
}
