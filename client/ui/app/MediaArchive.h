#pragma once
// The client's media archive as the main dialog opens it: the object the
// archive module's factory made at start (CModuleManager::GetArchive),
// reached by QueryInterface. A module set without an archive module, or an
// archive object that does not answer this id, leaves the program without
// an archive: nothing is opened and nothing is reported.

#include "framework/ComBase.h"
#include "framework/DllManager.h"

inline constexpr IID IID_IMediaArchive = GuidLiteral("3b0f4c52-7d1e-4c9a-9e57-2f6a1d8c4b30");

struct IMediaArchive : IUnknown {
    // Opens the archive of the index folder path. progress gets the steps
    // (its answer 0 asks to stop). 0 opened; -5 in use by another program;
    // -6 the index is damaged; other values are the module's own failures.
    // May take long: the caller runs it off the GUI thread.
    virtual LONG Open(const char* path, LONG flag1, LONG flag2, LONG flag3, IProgressCallback* progress,
                      LONG reserved1, LONG reserved2) = 0;
    // Starts recording into the opened archive.
    virtual LONG Start() = 0;
    virtual LONG Close() = 0;
};

inline constexpr LONG kArchiveOpenInUse = -5;
inline constexpr LONG kArchiveOpenCorrupted = -6;
