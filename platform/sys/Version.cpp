/*
 * Turns the version numbers that the build passes as macros into a record and a dotted text, with
 * the fourth number fixed at 0.
 */
#include "platform/sys/Version.h"

#ifndef ZEM_VERSION_MAJOR
#error "the build passes the project's version"
#endif

ProgramVersion GetProgramVersion() { return ProgramVersion{ZEM_VERSION_MAJOR, ZEM_VERSION_MINOR, ZEM_VERSION_PATCH, 0}; }

std::string GetProgramFileVersionText()
{
    const ProgramVersion v = GetProgramVersion();
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + "." +
           std::to_string(v.build);
}
