/*
 * Builds the fixed-layout bodies of the two login forms and turns a reply's status into a
 * connection error. Bodies start out zeroed and the fields are copied in without terminators, so
 * the zero bytes left over end each text.
 */
#include "client/net/LoginMessages.h"

#include "client/net/MessageHeader.h"
#include "framework/Md5.h"
#include "platform/base/Errors.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kNarrowField = 30; // 29 characters and the terminator
constexpr size_t kChallengeUnits = 47;

void PutWide(BYTE* field, std::u16string_view text, size_t maxUnits)
{
    const size_t n = std::min(text.size(), maxUnits);
    for (size_t i = 0; i < n; ++i) {
        field[2 * i] = static_cast<BYTE>(text[i]);
        field[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
}

} // namespace

std::vector<BYTE> BuildCredentialLogin(const std::string& user, const std::string& password, LONG length)
{
    // The length must be at least 59, since the password copy can reach byte 58.
    std::vector<BYTE> body(static_cast<size_t>(length), 0);
    std::memcpy(body.data(), user.data(), std::min(user.size(), kNarrowField - 1));
    // A kept digest is not the password: sent in the clear it would give
    // away what the challenge login of every other server accepts.
    if (!IsPasswordDigestRecord(password))
        std::memcpy(body.data() + kNarrowField, password.data(), std::min(password.size(), kNarrowField - 1));
    return body;
}

// The server's text is hashed after the password's digest, not the password, which is why a kept
// digest record is enough to log in here.
std::u16string ChallengeResponse(const std::string& password, std::u16string_view challenge)
{
    const std::string hex = PasswordMd5Hex(password);
    std::u16string s(hex.begin(), hex.end());
    s.append(challenge);
    return Md5HexW(s);
}

std::vector<BYTE> BuildChallengeLogin(const std::string& user, const std::string& password,
                                      std::u16string_view challenge, DWORD flags)
{
    std::vector<BYTE> body(kChallengeLoginLength, 0);
    // 47 units fill bytes 0 to 93, leaving 94 and 95 as the terminator before the response at 96.
    PutWide(body.data(), AnsiToWide(user), 47);
    PutWide(body.data() + 96, ChallengeResponse(password, challenge), 32);
    WriteLe32(body.data() + 192, 5);
    WriteLe32(body.data() + 196, 40);
    WriteLe32(body.data() + 220, static_cast<LONG>(flags));
    return body;
}

std::u16string ReadChallengeText(const BYTE* body) { return ReadWideField(body, kChallengeUnits); }

LONG LoginRefusal(DWORD status, bool afterCredentials)
{
    switch (status) {
    case 2: return static_cast<LONG>(ERROR_CONNECTION_COUNT_LIMIT); // 1238
    case 3: return static_cast<LONG>(ERROR_CONTEXT_EXPIRED);        // 1931
    case 4: return static_cast<LONG>(ERROR_LOGIN_TIME_RESTRICTION); // 1239
    default: break;
    }
    // Status 1 in answer to the hello gives 0, so CLoginExchange::OnReply goes on to send the
    // credentials; the same status after them gives error 5.
    if (!afterCredentials || status == 0)
        return 0;
    return status == 1 ? static_cast<LONG>(ERROR_ACCESS_DENIED) : static_cast<LONG>(ERROR_BAD_COMMAND);
}
