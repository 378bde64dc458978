#pragma once
// MD5 (RFC 1321) and the hexadecimal forms in which the programs use it:
// login challenge answers and the module handshake. Reentrant: the context
// lives on the caller's stack and is wiped after the final step.

#include "platform/base/Types.h"

#include <string>
#include <string_view>

class CMd5 {
public:
    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    void Update(const void* data, size_t length);
    // Writes the 16-byte digest and wipes the context.
    void Final(BYTE digest[16]);

private:
    void Transform(const BYTE block[64]);

    DWORD m_state[4];
    DWORD m_count[2]; // message length in bits, low half first
    BYTE m_block[64];
};

// 32 lower-case hex digits of the MD5 of the text's bytes, no conversion.
std::string Md5HexA(const char* text);
// 32 lower-case hex digits of the MD5 of the UTF-16LE code units.
std::u16string Md5HexW(std::u16string_view text);
// The raw digest of the text's bytes.
void Md5Digest(const char* text, BYTE digest[16]);

// A server login password as the client keeps it: the challenge login needs
// only Md5HexA of the password, so that digest is kept in its place, marked
// so that a reader tells it from a password older versions kept as typed:
//   "{MD5}" + 32 lower-case hex digits
// The record of a password; "" for "" and a record unchanged, so that it can
// be applied to whatever a field holds.
std::string MakePasswordDigestRecord(const std::string& password);
bool IsPasswordDigestRecord(const std::string& stored);
// Md5HexA of the password behind a record, or of a password given as typed.
std::string PasswordMd5Hex(const std::string& stored);
