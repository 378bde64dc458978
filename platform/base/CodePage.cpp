/*
 * Converts text between the active single-byte code page, UTF-16 and UTF-8. Single-byte
 * conversions look characters up in one shared table that the first use builds and nothing changes
 * afterwards; UTF-8 conversions decode and encode code points directly and never touch it. The two
 * Win32-style functions check their arguments, build the complete result in a temporary string and
 * leave size queries and short buffers to CopyOut, while the string-returning forms report no
 * errors and substitute a replacement character.
 */
#include "platform/base/CodePage.h"

#include "platform/base/Errors.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <unordered_map>

namespace {

// Windows-1252 0x80..0x9F. The five holes map to the C1 controls of the same
// value, as Windows does, so every byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One code page in both directions. toWide has an entry for each byte value, so that lookup can't
// fail; toNarrow holds just the characters the page contains, and a miss means the character can't
// be represented.
struct SingleByteTable {
    UINT number = 1252;
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, unsigned char> toNarrow;
};

void FillCp1252(SingleByteTable& t)
{
    t.number = 1252;
    for (int i = 0; i < 256; ++i)
        t.toWide[i] = (i >= 0x80 && i < 0xA0) ? kCp1252High[i - 0x80] : static_cast<char16_t>(i);
}

// Converts each of the 256 byte values on its own through iconv. Returns false, with the table
// untouched, when iconv doesn't know the page.
bool FillFromIconv(SingleByteTable& t, UINT number)
{
    const std::string name = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    for (int i = 0; i < 256; ++i) {
        char in = static_cast<char>(i);
        char out[8] = {};
        char* pin = &in;
        char* pout = out;
        size_t inLeft = 1, outLeft = sizeof(out);
        // The all-null call puts the descriptor back in its initial state, so a byte that failed
        // can't affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Of the 8 output bytes, 6 left over means exactly one UTF-16 unit was written; any other
        // count can't be stored in a toWide entry.
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || outLeft != 6)
            t.toWide[i] = static_cast<char16_t>(i); // undefined byte: keep its value, like the 1252 holes
        else
            t.toWide[i] = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    }
    iconv_close(cd);
    t.number = number;
    return true;
}

// call_once lets threads race to the first call and still see a finished table. The environment is
// read just that once, so later changes to the variable have no effect.
const SingleByteTable& Table()
{
    static SingleByteTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        // Filled first so that a complete 1252 table and its number remain in place if iconv can't
        // supply the requested page.
        FillCp1252(table);
        if (const char* env = std::getenv("ZEM_CODEPAGE")) {
            const long n = std::strtol(env, nullptr, 10);
            // strtol gives 0 for text that isn't a number, which keeps 1252. 65001 is UTF-8, whose
            // multi-byte characters don't fit a 256-entry table.
            if (n > 0 && n != 1252 && n != 65001)
                FillFromIconv(table, static_cast<UINT>(n));
        }
        // Reverse map; the lower byte wins when two bytes share a character.
        for (int i = 255; i >= 0; --i)
            table.toNarrow[table.toWide[i]] = static_cast<unsigned char>(i);
    });
    return table;
}

// UTF-8 decoding of one code point; invalid sequences give U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    // The lead byte tells how many continuation bytes follow; 0x80..0xBF can't start a character.
    // For E2 82 AC, extra is 2 and the mask below is 0x0F, so cp runs 0x2, 0x82, 0x20AC.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed and is decoded afresh by the next call: C3 41 gives
        // U+FFFD and then "A". The lead byte is already behind i, so the caller's loop still
        // advances.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Splits the remaining 20 bits into two halves of 10. U+1F600 becomes 0xF600, giving
        // 0xD83D and 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A dstLen of 0 asks for the needed size and leaves dst alone. A buffer that is too short gets
// nothing, not a truncated text. No terminator is added: the output has one only if the converted
// input included it.
int CopyOut(const std::u16string& w, WCHAR* dst, int dstLen)
{
    if (dstLen == 0)
        return static_cast<int>(w.size());
    if (!dst || dstLen < static_cast<int>(w.size())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
    return static_cast<int>(w.size());
}

int CopyOut(const std::string& n, char* dst, int dstLen)
{
    if (dstLen == 0)
        return static_cast<int>(n.size());
    if (!dst || dstLen < static_cast<int>(n.size())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, n.data(), n.size());
    return static_cast<int>(n.size());
}

} // namespace

UINT GetACP() { return Table().number; }

std::u16string AnsiToWide(std::string_view ansi)
{
    std::u16string out;
    AnsiToWideInto(ansi, out);
    return out;
}

void AnsiToWideInto(std::string_view ansi, std::u16string& wide)
{
    const auto& t = Table();
    // One byte gives exactly one UTF-16 unit, so the final size is known up front and old contents
    // are overwritten.
    wide.resize(ansi.size());
    for (size_t i = 0; i < ansi.size(); ++i)
        wide[i] = t.toWide[static_cast<unsigned char>(ansi[i])];
}

std::string WideToAnsi(std::u16string_view wide)
{
    const auto& t = Table();
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            ++i; // a pair stands for one character that no single-byte page holds
        auto it = t.toNarrow.find(c);
        out.push_back(it != t.toNarrow.end() ? static_cast<char>(it->second) : '?');
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
        AppendUtf16(out, DecodeUtf8(utf8, i));
    return out;
}

std::string WideToUtf8(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // Reverses the split in AppendUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Both go through UTF-16; in the second, characters that the active page lacks come out as "?".
std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(AnsiToWide(ansi)); }
std::string Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

// Flags are ignored, and each codePage other than CP_UTF8 means the active page. Since empty input
// is refused, a return of 0 always signals failure, with the reason in the last error.
int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLen, WCHAR* dst, int dstLen)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the terminator is converted too and counted.
    const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    const std::string_view in(src, n);
    const std::u16string w = codePage == CP_UTF8 ? Utf8ToWide(in) : AnsiToWide(in);
    return CopyOut(w, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = 0;
    if (srcLen == -1) {
        while (src[n])
            ++n;
        // Counts the terminator as part of the input, so it is converted and included in the
        // returned length.
        ++n;
    } else {
        n = static_cast<size_t>(srcLen);
    }
    const std::u16string_view in(src, n);
    std::string out;
    if (codePage == CP_UTF8) {
        out = WideToUtf8(in);
    } else {
        const auto& t = Table();
        const char repl = defaultChar ? *defaultChar : '?';
        bool used = false;
        out.reserve(n);
        for (char16_t c : in) {
            auto it = t.toNarrow.find(c);
            if (it == t.toNarrow.end()) {
                out.push_back(repl);
                used = true;
            } else {
                out.push_back(static_cast<char>(it->second));
            }
        }
        // Set before CopyOut, so a size query reports substitutions too. The UTF-8 branch leaves
        // the caller's flag as it was.
        if (usedDefaultChar)
            *usedDefaultChar = used ? TRUE : FALSE;
    }
    return CopyOut(out, dst, dstLen);
}
