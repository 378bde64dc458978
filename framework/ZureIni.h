#pragma once
// The program's own path and folder, and the readers of zure.ini beside the
// program: switches an installer or a technician sets once per machine. The
// file is read on every call and never written; a missing file, section or
// key gives the caller's default. No state, no locks: any thread may call.

#include <string>

// Full path of the running program.
void GetProgramPath(std::string& out);
// The program path up to, not including, its last separator; empty when it
// has none.
void GetProgramFolder(std::string& out);

// Integer of the key in section "ZEMC" (the client's switches).
int GetZureClientInt(const char* key, int defaultValue);
// Integer of the key in section "ZURE" (switches shared with the server
// installation on the same machine).
int GetZureServerInt(const char* key, int defaultValue);
// Text of the key in section "ZURE", at most 1,023 characters.
void GetZureServerString(std::string& out, const char* key, const char* defaultValue);
// Integer from the ini file of that name in the program folder.
int GetIniInt(const char* fileName, const char* section, const char* key, int defaultValue);
// Full path of an ini file of that name in the program folder.
std::string GetProgramIniPath(const char* fileName);

// Instance number 0..3 of the server installation: "zure.instance" of
// section "ZURE", or, when it is -1, taken from the program folder's name.
int GetServerInstance();

// The processor type handed to the image and signal primitives: the
// "force_processor" override of section "HARDWARE", else the detected type,
// capped by "max_processor". Returns the type it chose.
int InitProcessorType(const char* fileName);

// Makes GetProgramFolder answer this folder instead of the running
// program's (an empty text restores it). For tests and tools that stand in
// for a program installed elsewhere; set before other threads read it.
void SetProgramFolderOverride(const std::string& folder);

// The processor type InitProcessorType chose last (0 before it ran).
int GetProcessorType();
