#pragma once
// The settings roots: which hive and which key path the registry stores of
// the process work below. The current root is one process-wide pair (hive,
// path); before any selection it is HKEY_LOCAL_MACHINE with the server key of
// instance 0. Start-up selects it on the GUI thread before any worker thread
// exists; afterwards it is only read (from any thread).

#include "platform/reg/Registry.h"

#include <string>

inline constexpr const char kClientSettingsKey[] = "Software\\KESTRO\\Zemora-C\\1.0";
inline constexpr const char kCommonSettingsKey[] = "Software\\KESTRO\\Common\\1.0";

// Mode 0: HKEY_LOCAL_MACHINE and the server key of this installation's
// instance; mode 1: the client key, in HKEY_CURRENT_USER when
// ReadSettingsKeyMode() is 1, else in HKEY_LOCAL_MACHINE; mode 2:
// HKEY_CURRENT_USER and the common key. Any other mode sets the path to the
// server key of instance 0 and keeps the hive.
void SelectSettingsRoot(int mode);

// The DWORD "settings_key" of the fixed client key in HKEY_CURRENT_USER
// (never of a replaced client key), 0..3; missing or out of range gives 1.
// The key is created when it is missing.
int ReadSettingsKeyMode();

// Replaces the client key path used by mode 1 (the "reg_key" option).
void SetClientSettingsKey(const std::string& path);
std::string GetClientSettingsKey();

// "Software\KESTRO\Zemora-S\2.<n>" for the instance of GetServerInstance().
std::string GetServerSettingsKey();

// The root that SelectSettingsRoot(mode) would choose, read afresh, without
// selecting it. False for modes other than 0, 1 and 2.
bool ResolveSettingsRoot(int mode, HKEY& hive, std::string& path);

// The current root.
void GetSettingsRoot(HKEY& hive, std::string& path);

// Back to the state before any selection (HKEY_LOCAL_MACHINE, server key of
// instance 0, the fixed client key). For tests that select roots.
void ResetSettingsRoot();
