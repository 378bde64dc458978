/*
 * Computes MD5 digests in steps and builds hex texts and password records from them. Update
 * collects input in a 64-byte block and runs Transform whenever it is full; Final feeds the
 * padding and the length through Update, then writes out the state. The bit count doubles as the
 * fill position of the block, so the two must stay in step. Final clears the state, so each
 * message needs a fresh CMd5, as the helper functions here do.
 */
#include "framework/Md5.h"

#include <algorithm>
#include <cstring>

namespace {

// One additive constant per step, indexed by the step number; changing any entry breaks agreement
// with other MD5 implementations.
constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Rotation counts: the row is the round, the column the step modulo 4.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie in 1..31, since a shift by 32 is undefined; kShift stays within 4..23.
DWORD Rotl(DWORD x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void StoreLe(BYTE* out, DWORD v)
{
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
    out[3] = static_cast<BYTE>(v >> 24);
}

template <class Char>
std::basic_string<Char> Hex(const BYTE digest[16])
{
    static const char kDigits[] = "0123456789abcdef";
    std::basic_string<Char> text;
    text.reserve(32);
    for (int i = 0; i < 16; ++i) {
        text.push_back(static_cast<Char>(kDigits[digest[i] >> 4]));
        text.push_back(static_cast<Char>(kDigits[digest[i] & 15]));
    }
    return text;
}

} // namespace

CMd5::CMd5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_count{0, 0}, m_block{} {}

CMd5::~CMd5()
{
    // The context may have held a password's bytes.
    volatile BYTE* p = reinterpret_cast<volatile BYTE*>(this);
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead, as
    // the object's lifetime is ending.
    for (size_t i = 0; i < sizeof(*this); ++i)
        p[i] = 0;
}

void CMd5::Transform(const BYTE block[64])
{
    DWORD x[16];
    // Words are assembled byte by byte, low byte first, so neither the machine's byte order nor
    // the block's alignment matters.
    for (int i = 0; i < 16; ++i)
        x[i] = DWORD(block[4 * i]) | (DWORD(block[4 * i + 1]) << 8) | (DWORD(block[4 * i + 2]) << 16) |
               (DWORD(block[4 * i + 3]) << 24);
    DWORD a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        // Each round reads all 16 message words once, in its own order given by g: round 0 goes 0,
        // 1, 2, while round 1 starts 1, 6, 11.
        const int round = i / 16;
        DWORD f;
        int g;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        const DWORD next = b + Rotl(a + f + kSine[i] + x[g], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the old state, rather than replacing it, chains this block to those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMd5::Update(const void* data, size_t length)
{
    const BYTE* in = static_cast<const BYTE*>(data);
    // Bytes already waiting in the block, taken before the count changes: after 100 bytes the
    // count is 800 bits, and 100 & 63 gives 36.
    size_t used = (m_count[0] >> 3) & 63;
    // The sum is formed in 64 bits so that a carry from the low half reaches the high half.
    const unsigned long long bits = ((static_cast<unsigned long long>(m_count[1]) << 32) | m_count[0]) +
                                    (static_cast<unsigned long long>(length) << 3);
    m_count[0] = static_cast<DWORD>(bits);
    m_count[1] = static_cast<DWORD>(bits >> 32);
    while (length > 0) {
        const size_t take = std::min<size_t>(64 - used, length);
        std::memcpy(m_block + used, in, take);
        used += take;
        in += take;
        length -= take;
        if (used == 64) {
            Transform(m_block);
            used = 0;
        }
    }
}

void CMd5::Final(BYTE digest[16])
{
    BYTE lengthBytes[8];
    // The length is saved before padding because Update counts the padding bytes as well.
    StoreLe(lengthBytes, m_count[0]);
    StoreLe(lengthBytes + 4, m_count[1]);
    static const BYTE kPadding[64] = {0x80};
    const size_t used = (m_count[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes used it adds
    // 53; with 60 used it adds 60, reaching 120 and so filling a second block. At least 1 and at
    // most 64 bytes are added, which the table covers.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        StoreLe(digest + 4 * i, m_state[i]);
    std::memset(m_state, 0, sizeof m_state);
    std::memset(m_block, 0, sizeof m_block);
}

void Md5Digest(const char* text, BYTE digest[16])
{
    // A null text gets the digest of the empty message.
    CMd5 md5;
    if (text)
        md5.Update(text, std::strlen(text));
    md5.Final(digest);
}

std::string Md5HexA(const char* text)
{
    BYTE digest[16];
    Md5Digest(text, digest);
    return Hex<char>(digest);
}

std::u16string Md5HexW(std::u16string_view text)
{
    // Hashed as UTF-16LE code units, low byte first, whatever the machine.
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    CMd5 md5;
    md5.Update(bytes.data(), bytes.size());
    BYTE digest[16];
    md5.Final(digest);
    return Hex<char16_t>(digest);
}

namespace {

constexpr std::string_view kDigestMark = "{MD5}";

} // namespace

bool IsPasswordDigestRecord(const std::string& stored)
{
    // A record is exactly 37 characters, 5 for the mark and 32 digits. Upper-case hex is refused,
    // matching what Hex produces.
    if (stored.size() != kDigestMark.size() + 32 || stored.compare(0, kDigestMark.size(), kDigestMark) != 0)
        return false;
    for (size_t i = kDigestMark.size(); i < stored.size(); ++i) {
        const char c = stored[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string MakePasswordDigestRecord(const std::string& password)
{
    // Returning a record unchanged prevents a digest from being hashed a second time when a stored
    // value is saved again.
    if (password.empty() || IsPasswordDigestRecord(password))
        return password;
    return std::string(kDigestMark) + Md5HexA(password.c_str());
}

std::string PasswordMd5Hex(const std::string& stored)
{
    // Both stored forms yield the same 32 digits for one password, so callers need not know which
    // they hold. An empty value yields the digest of the empty message, not an empty string.
    return IsPasswordDigestRecord(stored) ? stored.substr(kDigestMark.size()) : Md5HexA(stored.c_str());
}
