#pragma once
// The login messages that the control, video and stream connections share:
// the credential login (narrow user and password fields of 30 bytes), the
// challenge login (wide user name, MD5 response, 224 bytes) and the reading
// of the server's challenge and refusal statuses.
//
// The credential login carries the password in the clear: servers without a
// challenge speak nothing else. Nothing here logs.

#include "client/net/MessageHeader.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

inline constexpr LONG kChallengeBodyLength = 124;
inline constexpr LONG kChallengeLoginLength = 224;
inline constexpr LONG kLoginReplyLength = 66;

// user at 0 and password at 30, each cut to 29 characters, in a body of
// `length` bytes (60 control, 61 video with the flags byte at 60). Passwords
// are given as typed or as the kept digest record (Md5.h); a digest cannot
// give the password back, so the field stays empty and such a server refuses.
std::vector<BYTE> BuildCredentialLogin(const std::string& user, const std::string& password, LONG length);
// The MD5 (lower-case hex) of the UTF-16LE units of the password's MD5 hex
// followed by the challenge text; the password as typed or its digest record.
std::u16string ChallengeResponse(const std::string& password, std::u16string_view challenge);
std::vector<BYTE> BuildChallengeLogin(const std::string& user, const std::string& password,
                                      std::u16string_view challenge, DWORD flags);
// The challenge text of a challenge body: at most 47 units, up to the first zero.
std::u16string ReadChallengeText(const BYTE* body);
// The connection error a login reply's status stands for: 1238, 1931 or 1239
// for statuses 2, 3 and 4 in any phase; after the credentials 5 for status 1
// and 22 for anything but 0. 0: go on.
LONG LoginRefusal(DWORD status, bool afterCredentials);

// One connection's way through the login, the same on the control, video and
// stream connections: an empty hello on connect; the server's reply to it
// asks for the credentials (a challenge asks for the challenge login
// instead); the reply after those is the server's verdict. The connection
// sends the messages; this keeps the state and reads the replies.
// Belongs to the connection's thread.
class CLoginExchange {
public:
    // The empty hello has gone out: the next reply asks for the credentials.
    void HelloSent() { m_bHelloPending = TRUE; }
    // The challenge login has answered the hello in place of the credentials.
    void ChallengeAnswered() { m_bHelloPending = FALSE; }
    // The connection has closed: a new one has to log in again.
    void Closed() { m_bLoggedIn = FALSE; }
    BOOL IsLoggedIn() const { return m_bLoggedIn; }

    // One login reply (kLoginReplyLength bytes, the status at 28): calls
    // sendCredentials() when it answers the hello and loggedIn() the first
    // time the server accepts. Returns the connection error of a refusal
    // (LoginRefusal), or 0.
    template <class SendCredentials, class LoggedIn>
    LONG OnReply(const BYTE* body, SendCredentials&& sendCredentials, LoggedIn&& loggedIn)
    {
        const DWORD status = static_cast<DWORD>(ReadLe32(body + 28));
        if (const LONG refusal = LoginRefusal(status, false))
            return refusal;
        if (m_bHelloPending) {
            m_bHelloPending = FALSE;
            sendCredentials();
            return 0;
        }
        if (const LONG refusal = LoginRefusal(status, true))
            return refusal;
        if (m_bLoggedIn)
            return 0;
        m_bLoggedIn = TRUE;
        loggedIn();
        return 0;
    }

private:
    BOOL m_bHelloPending = FALSE;
    BOOL m_bLoggedIn = FALSE;
};
