#pragma once
// The login messages that the control, video and stream connections share:
// the credential login (narrow user and password fields of 30 bytes), the
// challenge login (wide user name, MD5 response, 224 bytes) and the reading
// of the server's challenge and refusal statuses.
//
// The credential login carries the password in the clear: servers without a
// challenge speak nothing else. Nothing here logs.

#include "platform/base/Types.h"

#include <string>
#include <vector>

inline constexpr LONG kChallengeBodyLength = 124;
inline constexpr LONG kChallengeLoginLength = 224;
inline constexpr LONG kLoginReplyLength = 66;

// user at 0 and password at 30, each cut to 29 characters, in a body of
// `length` bytes (60 control, 61 video with the flags byte at 60).
std::vector<BYTE> BuildCredentialLogin(const std::string& user, const std::string& password, LONG length);
// The MD5 (lower-case hex) of the UTF-16LE units of the password's MD5 hex
// followed by the challenge text.
std::u16string ChallengeResponse(const std::string& password, std::u16string_view challenge);
std::vector<BYTE> BuildChallengeLogin(const std::string& user, const std::string& password,
                                      std::u16string_view challenge, DWORD flags);
// The challenge text of a challenge body: at most 47 units, up to the first zero.
std::u16string ReadChallengeText(const BYTE* body);
// The connection error a login reply's status stands for: 1238, 1931 or 1239
// for statuses 2, 3 and 4 in any phase; after the credentials 5 for status 1
// and 22 for anything but 0. 0: go on.
LONG LoginRefusal(DWORD status, bool afterCredentials);
