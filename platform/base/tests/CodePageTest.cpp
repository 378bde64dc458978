/*
 * Checks the conversions between narrow text and UTF-16, both through the string helpers and
 * through the Win32-style calls with their length and error rules.
 */
#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

TEST(CodePage, AllBytesOf1252RoundTrip)
{
    // The string holds a zero byte at index 0, so the conversion must go by length and not stop at
    // a terminator.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::u16string w = AnsiToWide(all);
    ASSERT_EQ(w.size(), 256u);
    EXPECT_EQ(w[0x80], u'\u20AC');
    EXPECT_EQ(w[0x81], u'\u0081'); // a hole of the page keeps its value
    EXPECT_EQ(w[0x9F], u'\u0178');
    EXPECT_EQ(w[0xE9], u'\u00E9');
    EXPECT_EQ(WideToAnsi(w), all);
}

TEST(CodePage, UnmappableCharacterBecomesDefault)
{
    const char16_t src[] = u"a\u4E2Db";
    char out[8] = {};
    BOOL used = FALSE;
    // The source length of 3 leaves out the terminator, so none is written and the result is read
    // back by count.
    const int n = WideCharToMultiByte(CP_ACP, 0, src, 3, out, sizeof(out), nullptr, &used);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(out, 3), "a?b");
    EXPECT_TRUE(used);
}

TEST(CodePage, Win32LengthConventions)
{
    // -1 converts and counts the terminator; an output size of 0 asks for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    WCHAR buf[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buf, 4), 4);
    EXPECT_EQ(buf[3], 0);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buf, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // An input length of 0 is an error here, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, buf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, Utf8AndSurrogatePairs)
{
    const std::string utf8 = "\xC3\xA9\xF0\x9F\x98\x80"; // é and an emoji outside the BMP
    const std::u16string w = Utf8ToWide(utf8);
    // Six bytes become three units: one for the accented letter and a surrogate pair for the
    // emoji.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], u'\u00E9');
    EXPECT_EQ(w[1], 0xD83D);
    EXPECT_EQ(WideToUtf8(w), utf8);
    EXPECT_EQ(Utf8ToWide("\xC3"), u"\uFFFD"); // truncated sequence
}
