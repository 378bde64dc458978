#pragma once
// The shell's special folders by CSIDL number, as the XDG folders of the
// user and the usual places of the machine:
//   CSIDL_PERSONAL (5)          ~/Documents (XDG_DOCUMENTS_DIR)
//   CSIDL_DESKTOPDIRECTORY (16) ~/Desktop (XDG_DESKTOP_DIR)
//   CSIDL_APPDATA (26)          $XDG_CONFIG_HOME (~/.config)
//   CSIDL_LOCAL_APPDATA (28)    $XDG_DATA_HOME (~/.local/share)
//   CSIDL_COMMON_APPDATA (35)   /var/lib
//   CSIDL_WINDOWS (36)          /usr
//   CSIDL_SYSTEM (37)           /usr/bin
//   CSIDL_PROGRAM_FILES (38)    /opt
//   CSIDL_MYPICTURES (39)       ~/Pictures (XDG_PICTURES_DIR)
//   CSIDL_PROFILE (40)          $HOME
// Paths come without a trailing "/". Other numbers name no folder.

#include "platform/base/Types.h"

#include <string>

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The folder's path, or empty when the number names no folder.
std::string GetSpecialFolderPath(int csidl);
// The shell's form: FALSE for an unknown folder; create makes a missing one.
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);
