#pragma once
// The launcher's process and system services: finding and ending programs by
// name, windows by title, files and folders, starting a program and waiting
// for it, waiting without freezing the window, the administrator tests and
// the special folders.
//
// Program names are whole base names without a ".exe" ("ZEM-C2", "NetMeter")
// and compare without regard to case; only the user's own processes are
// seen, so a program of the same name run by another user is neither taken
// for the client nor ended.
//
// The waits run Qt's event loop, so timers and window events go on inside
// them: callers must expect that. GUI thread only.

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace zem::launcher {

// The window styles of the launcher's starts.
inline constexpr int kWindowHidden = 0;
inline constexpr int kWindowNormal = 1;

// Whether one of the user's processes runs the program of that base name.
bool IsProcessRunning(const std::string& programName);
// Ends every such process; true when at least one matched.
bool KillApplication(const std::string& programName);
// Ends one process of the user, with the debug privilege enabled for the
// call; true when it was ended.
bool KillProcess(DWORD processId, DWORD exitCode);

// Windows by title, exactly as written: the programs' published windows
// first, then the top-level windows of the X display.
bool FindWindowByTitleAnywhere(const std::string& title);
// Posts a close request to the window; does not wait for it to close.
void CloseWindowByTitle(const std::string& title);
// Shows the window and brings it to the front.
bool ShowWindowByTitle(const std::string& title);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// Starts the program with its arguments (no command line is built) and
// returns when it has ended, running the event loop meanwhile. A program
// that cannot be started returns at once.
void ShellAndWait(const std::string& program, const std::vector<std::string>& arguments, int windowStyle);
// Starts the program without waiting; false when it cannot be started.
bool ShellNoWait(const std::string& program, const std::vector<std::string>& arguments, int windowStyle);
// Returns after ms milliseconds, running the event loop meanwhile.
void WaitMilliseconds(DWORD ms);
// Runs the events that are waiting, without blocking.
void DoEvents();

// The user may write values under HKEY_LOCAL_MACHINE.
bool HasAdminRights();
// The user can read HKEY_USERS "S-1-5-19\Environment".
bool IsUserAdmin();
// The special folder's path by shell folder id, "" when it names none.
std::string GetSpecialFolder(int folderId);

} // namespace zem::launcher
