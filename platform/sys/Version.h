#pragma once
// The version compiled into the programs (the project's version), in place
// of the version resource of a Windows program file: the "FileVersion" text
// and the four numbers of the fixed version record.

#include "platform/base/Types.h"

#include <string>

struct ProgramVersion {
    WORD major;
    WORD minor;
    WORD patch;
    WORD build;
};

ProgramVersion GetProgramVersion();
// "major.minor.patch.build", e.g. "1.0.0.0".
std::string GetProgramFileVersionText();
