/*
 * Checks how CIniSection splits "key=value;" text into entries and how its getters turn the stored
 * text into strings and numbers. Parse stores values untouched and drops pieces it cannot use,
 * while trimming and number conversion happen when a value is read.
 */
#include "framework/IniFile.h"

#include <gtest/gtest.h>

namespace {

TEST(IniSection, ParseSkipsEmptyAndMalformedPieces)
{
    CIniSection s;
    // Three pieces survive: x, y and a, which is split at its first '=' only. "=z" has no key,
    // "w=" no value, "novalue" no '=', and the last two have a part of 256 characters, one over
    // the limit.
    s.Parse("x=1;;y= 2 ;=z;w=;novalue;a=b=c;" + std::string(256, 'k') + "=1;long=" + std::string(256, 'v'));
    EXPECT_EQ(s.GetCount(), 3u);
    std::string v;
    EXPECT_TRUE(s.Lookup("x", v));
    EXPECT_EQ(v, "1");
    EXPECT_TRUE(s.Lookup("y", v));
    EXPECT_EQ(v, " 2 ") << "Parse keeps blanks; GetString trims";
    EXPECT_TRUE(s.Lookup("a", v));
    EXPECT_EQ(v, "b=c");
    EXPECT_FALSE(s.Has("w"));
    EXPECT_FALSE(s.Has("long"));
}

TEST(IniSection, ParseAcceptsPartsOf255Characters)
{
    CIniSection s;
    const std::string key(255, 'k'), value(255, 'v');
    s.Parse(key + "=" + value);
    std::string v;
    ASSERT_TRUE(s.Lookup(key, v));
    EXPECT_EQ(v, value);
}

TEST(IniSection, ParseOverwritesExistingKeysAndKeepsOthers)
{
    CIniSection s;
    s.Parse("a=1;b=2");
    s.Parse("a=3");
    EXPECT_EQ(s.GetInt("a", 0), 3);
    EXPECT_EQ(s.GetInt("b", 0), 2);
}

TEST(IniSection, GetStringTrimsValuesButNotDefaults)
{
    CIniSection s;
    s.Parse("y= 2\t ");
    std::string out;
    s.GetString(out, "y", "d");
    EXPECT_EQ(out, "2");
    s.GetString(out, "missing", " d ");
    EXPECT_EQ(out, " d ");
    s.GetString(out, "Y", "case");
    EXPECT_EQ(out, "case") << "keys compare exactly";
}

TEST(IniSection, GetIntReadsTheLeadingNumber)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},       {"  -17", -17}, {"+8", 8},   {"12abc", 12},
        {"abc", 0},       {"", 0},        {" 2 ", 2},  {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        CIniSection s;
        // SetAt stores even the empty text that Parse would drop, so the key exists and gives 0;
        // the default -5 is for absent keys. Numbers beyond the int range stop at its ends.
        s.SetAt("k", c.text);
        EXPECT_EQ(s.GetInt("k", -5), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(CIniSection().GetInt("k", -5), -5);
}

TEST(IniSection, ClearRemovesEverything)
{
    CIniSection s;
    s.Parse("a=1;b=2");
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
