#pragma once
// The two codec library sets of the client: every zemx_sound_*.so and
// zemx_video_*.so in the program's libs folder, loaded as modules of type 3
// with at least version 1, and entered into the codec registries. The
// program cannot show or play anything without at least one library of
// each kind; CheckCodecLibraries tells it so at start.
//
// Threads: the GUI thread, at start-up before any video or sound thread and
// at exit after them.

#include "framework/DllManager.h"

// The text the program shows (plain message box, OK only) when a set is empty.
inline constexpr const char* kCodecLibrariesMissingText = "Can't find codec dlls. \r\nPlease reinstall the application.";

class CCodecLibraries {
public:
    CCodecLibraries();
    ~CCodecLibraries();
    CCodecLibraries(const CCodecLibraries&) = delete;
    CCodecLibraries& operator=(const CCodecLibraries&) = delete;

    // Loads the sound set, then the video set, from folder (with a trailing
    // separator; empty: the program's libs folder), then registers the video
    // codecs and the sound codecs.
    void Load(const std::string& folder = std::string());
    // Clears the sound registry, then the video registry; unloads the sound
    // set, then the video set.
    void Unload();

    CDllManager& GetSoundSet() { return m_sound; }
    CDllManager& GetVideoSet() { return m_video; }

private:
    CDllManager m_sound;
    CDllManager m_video;
};

// True when both sets hold at least one library; otherwise false and the
// text for the operator in message.
bool CheckCodecLibraries(CCodecLibraries& libraries, std::string& message);
