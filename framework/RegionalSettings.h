#pragma once
// The regional values shared by every program of the installation: the
// language index, the date code and the time code (REG_DWORD "language",
// "date", "time") and the display format (REG_SZ "zure_display") of the
// common key Software\KESTRO\Common\1.0, kept in the user's hive and in the
// machine's hive. The functions take no locks; their callers hold their own.
// A hive that cannot be opened or written yields no value or a failed write.

#include <string>

// "language" of the user's hive, then of the machine's hive: a value in the
// machine's hive wins. The variable is unchanged when neither has one.
void LoadRegionalLanguage(int& index);
// The same for "date".
void LoadRegionalDate(int& code);
// "time" of the user's hive; only when it is missing there, of the
// machine's hive. True when found.
bool LoadRegionalTime(int& code);

// Write into the user's hive and then into the machine's hive.
void SaveRegionalLanguage(int index);
void SaveRegionalDate(int code);
void SaveRegionalTime(int code);

// The display format ("4x3" when neither hive has a non-empty value, and the
// result is then false).
bool LoadDisplayFormat(std::string& out);
bool IsDisplayFormatSet();
// Writes both hives; true when either write succeeded.
bool SaveDisplayFormat(const std::string& format);
// The display definition file: program folder + "\zemx_display_<format>.ini",
// or the 4x3 file when useDefault is set.
void GetDisplayIniPath(std::string& out, bool useDefault);
