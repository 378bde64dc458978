#pragma once
// A password that is only ever checked (the settings password, the password
// the event receiver expects of every event) as it is stored: never the
// password itself, but a salted, slow hash that fits the settings
// password's stored record of 31 characters:
//
//   "$" + 8 characters of salt + 22 characters of hash
//
// (6 random bytes of salt and the first 16 bytes of PBKDF2-HMAC-SHA256 over
// 20000 rounds, both in unpadded base64url). A password typed into the
// dialogs has at most 29 characters, so a stored plain password (as older
// installations kept it) is never 31 characters long and the two forms
// cannot be taken for each other. A plain value is still accepted, once:
// the caller replaces it by its hash after the first correct entry.
//
// Comparisons take the same time whatever the input, so nothing can be
// learnt from how fast a guess is refused.

#include <string>

inline constexpr size_t kSettingsPasswordRecordChars = 31;
inline constexpr size_t kPasswordMaxChars = 29;

// A fresh record for the password (new salt each time); empty for an empty
// password, which means "no password".
std::string MakeSettingsPasswordRecord(const std::string& password);
bool IsSettingsPasswordHash(const std::string& record);
// Whether the entry is the password of the record (hashed or plain). An
// empty record matches nothing but the empty entry.
bool CheckSettingsPassword(const std::string& record, const std::string& entered);
