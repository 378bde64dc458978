#include "framework/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321VectorsInBothTextForms)
{
    struct Vector {
        const char* text;
        const char* digest;
    };
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(Md5HexA(v.text), v.digest);
        BYTE digest[16];
        Md5Digest(v.text, digest);
        EXPECT_EQ(digest[0], std::stoul(std::string(v.digest, 2), nullptr, 16));
        EXPECT_EQ(digest[15], std::stoul(std::string(v.digest + 30, 2), nullptr, 16));
    }
}

TEST(Md5, WideFormHashesUtf16LeCodeUnits)
{
    // MD5 of the six bytes 61 00 62 00 63 00, not of "abc".
    EXPECT_EQ(Md5HexW(u"abc"), u"ce1473cf80c6b3fda8e3dfc006adc315");
    EXPECT_NE(Md5HexW(u"abc"), u"900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5HexW(u""), u"d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, BytesAboveAsciiAreHashedAsTheyAre)
{
    // One byte E9 to the narrow form; the code unit E9 00 to the wide form.
    EXPECT_EQ(Md5HexA("\xe9"), "3406877694691ddd1dfb0aca54681407");
    EXPECT_EQ(Md5HexW(u"\u00e9"), u"ed71e8ffd3d8c47c1a2e22c53cd384aa");
}

TEST(Md5, SplitUpdatesAcrossBlockBordersGiveTheSameDigest)
{
    const std::string text(1000, 'q');
    for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 999u}) {
        CMd5 md5;
        md5.Update(text.data(), cut);
        md5.Update(text.data() + cut, text.size() - cut);
        BYTE digest[16];
        md5.Final(digest);
        BYTE whole[16];
        Md5Digest(text.c_str(), whole);
        EXPECT_EQ(std::memcmp(digest, whole, 16), 0) << cut;
    }
}

// A server password is kept as its digest record; the record is told apart
// from a password kept as typed by older versions, even one that looks like
// a digest, and is never hashed a second time.
TEST(PasswordDigestRecord, MarksTheDigestAndIsToldFromATypedPassword)
{
    const std::string record = MakePasswordDigestRecord("secret");
    EXPECT_EQ(record, "{MD5}" + Md5HexA("secret"));
    EXPECT_EQ(MakePasswordDigestRecord(record), record) << "a record stays as it is";
    EXPECT_EQ(MakePasswordDigestRecord(""), "") << "no password stays none";
    EXPECT_EQ(PasswordMd5Hex(record), Md5HexA("secret"));
    EXPECT_EQ(PasswordMd5Hex("secret"), Md5HexA("secret")) << "a typed password is hashed";
    const struct {
        std::string text;
        bool record;
    } cases[] = {
        {record, true},
        {Md5HexA("secret"), false},                        // a bare digest could be a typed password
        {"{MD5}" + Md5HexA("secret").substr(1), false},    // one digit short
        {"{MD5}" + Md5HexA("secret") + "0", false},        // one digit more
        {"{md5}" + Md5HexA("secret"), false},              // the mark is exact
        {"{MD5}0123456789ABCDEF0123456789abcdef", false},  // lower-case digits only
        {"{MD5}0123456789abcdef0123456789abcdeg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPasswordDigestRecord(c.text), c.record) << c.text;
}
