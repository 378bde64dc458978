/*
 * Turns a password into a salted hash record and checks an entry against such a record or against
 * a plain stored value. Making a record draws a new salt and hands it to Record; checking takes
 * the salt back out of the stored record, builds a second record from the entry with it, and
 * compares the two texts. Nothing is ever decoded back to a password.
 */
#include "framework/SettingsPassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// The record does not carry the round count, so changing it makes existing hashed records stop
// matching.
constexpr int kRounds = 20000;
constexpr int kSaltBytes = 6;
// Unpadded base64 turns these 16 bytes into 22 characters and the 6 salt bytes into 8; with the
// "$" that is the 31 that IsSettingsPasswordHash insists on.
constexpr int kHashBytes = 16;
constexpr size_t kSaltChars = 8;
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// PBKDF2-HMAC-SHA256, first block only (32 bytes are more than we keep).
QByteArray Derive(const std::string& password, const QByteArray& salt)
{
    const QByteArray key = QByteArray::fromStdString(password);
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    mac.addData(salt);
    // The block index 1 as PBKDF2 wants it, big-endian. The length is given because the literal
    // starts with a zero byte, where a C string would end.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    // Starts at 1 because the result above already counts as the first round. reset() drops the
    // message but keeps the key.
    for (int i = 1; i < kRounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int b = 0; b < out.size(); ++b)
            out[b] = static_cast<char>(out[b] ^ u[b]);
    }
    return out.left(kHashBytes);
}

std::string Record(const QByteArray& salt, const std::string& password)
{
    return "$" + salt.toBase64(kBase64).toStdString() + Derive(password, salt).toBase64(kBase64).toStdString();
}

// Equal length and bytes, in time that depends only on the lengths.
bool SameBytes(const std::string& a, const std::string& b)
{
    // A length difference is recorded here instead of returning early, so the loop still runs over
    // the longer text.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

} // namespace

std::string MakeSettingsPasswordRecord(const std::string& password)
{
    if (password.empty())
        return std::string();
    QByteArray salt(kSaltBytes, '\0');
    for (int i = 0; i < kSaltBytes; ++i)
        salt[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return Record(salt, password);
}

bool IsSettingsPasswordHash(const std::string& record)
{
    if (record.size() != kSettingsPasswordRecordChars || record[0] != '$')
        return false;
    for (size_t i = 1; i < record.size(); ++i) {
        const char c = record[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool CheckSettingsPassword(const std::string& record, const std::string& entered)
{
    if (!IsSettingsPasswordHash(record))
        return SameBytes(record, entered);
    // The same salt is needed to reproduce the hash; a fresh one would give a different record
    // even for the right password.
    const QByteArray salt = QByteArray::fromBase64(QByteArray::fromStdString(record.substr(1, kSaltChars)), kBase64);
    return SameBytes(record, Record(salt, entered));
}
