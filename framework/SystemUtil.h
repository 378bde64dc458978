#pragma once
// System utilities of the kiosk stations: error texts, the logon shell that
// replaces the desktop with the client, the task-manager lock, and
// restarting or shutting down the machine (through the embedded power
// library libs/xpepm.so when the installation has one, else through the
// platform's shutdown request). Failures are not reported: a missing value
// reads as an empty shell or an enabled task manager, a failed write writes
// nothing.
//
// GUI thread (settings and main dialogs).

#include "platform/base/Types.h"

#include <string>

// The system's text for the error number, with its line end; empty when none.
void FormatErrorText(std::string& out, DWORD error);
void FormatLastErrorText(std::string& out);

// "Shell" of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon.
void GetWinlogonShell(std::string& out);
// A non-empty text is written, an empty one removes the value.
void SetWinlogonShell(const std::string& shell);

// "DisableTaskMgr" of HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System.
BOOL IsTaskManagerEnabled();
void SetTaskManagerEnabled(BOOL enabled);

void RestartSystem();
void ShutdownSystem();
// Whether the desktop shows a task bar with a notification area.
BOOL IsTaskbarPresent();
// Whether this program is the session's shell: no task bar, and the
// program is the logon shell. A desktop without a notification area (many
// Linux desktops have none) is not enough on its own.
BOOL IsProgramTheShell();
