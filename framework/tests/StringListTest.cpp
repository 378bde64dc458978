/*
 * Checks the wide string class, the two string lists and the split, conversion and address
 * helpers, each on objects local to its own test. The string tests load units through SetData or
 * Assign and read them back two ways: GetString shows what a reader sees up to the first zero,
 * View the length really stored. CStringListTmp hands back the very pointers it was given, so the
 * caller's text has to outlive it, while CLockedStringList copies text in and out and can be used
 * from two threads.
 */
#include "framework/LockedStringList.h"
#include "framework/StringList.h"
#include "framework/StringUtil.h"
#include "framework/StringW.h"

#include <gtest/gtest.h>

#include <thread>

TEST(StringW, SetDataTakesWholeCodeUnitsAndKeepsZeros)
{
    CImplStringW<16> s(u"old");
    const char16_t units[] = {u'a', 0, u'b'};
    // The size is in bytes: 5 / 2 gives two whole units, so u'b' stays out and the zero at index 1
    // is stored as data.
    EXPECT_TRUE(s.SetData(units, 5)); // odd last byte ignored
    EXPECT_EQ(s.View(), std::u16string_view(u"a\0", 2));
    EXPECT_EQ(std::u16string(s.GetString()), u"a"); // readers stop at the zero
    EXPECT_FALSE(s.SetData(nullptr, 2));
    EXPECT_FALSE(s.SetData(units, -1));
    s.Assign(nullptr);
    EXPECT_EQ(std::u16string(s.GetString()), u"");
    const std::u16string longText(100, u'x');
    s.Assign(longText.c_str());
    EXPECT_EQ(s.View(), longText);
}

// Assigning a string its own text keeps the text up to its first zero,
// wherever the zero sits and wherever the string keeps its units (inline or
// on the heap, before and after).
template <size_t N>
void CheckSelfAssign(size_t length, size_t zeroAt)
{
    SCOPED_TRACE(testing::Message() << "inline " << N << " length " << length << " zero at " << zeroAt);
    std::u16string text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    // The letters after the zero stay in place, so they would show up in View if the copy went by
    // the stored length.
    text[zeroAt] = 0;
    CImplStringW<N> s;
    // SetData is needed here because Assign would stop at the zero and the string would never hold
    // the tail.
    s.SetData(text.data(), static_cast<int>(text.size() * 2));
    const std::u16string expected = text.substr(0, zeroAt);
    // The argument points into the string's own buffer, so Assign must not free or overwrite those
    // units before it has read them.
    s.Assign(s.GetString());
    EXPECT_EQ(std::u16string(s.GetString()), expected);
    EXPECT_EQ(s.View(), expected);
}

TEST(StringW, SelfAssignKeepsTheTextUpToItsFirstZero)
{
    // The positions lie on both sides of the inline sizes: 15 and 16 around 16 units, 63 and 64
    // around 64. Length 12 fits inline from the start, except with the inline size of 0.
    const struct {
        size_t length, zeroAt;
    } cases[] = {{40, 1}, {40, 5}, {40, 15}, {40, 16}, {40, 30}, {12, 5}, {100, 63}, {100, 64}};
    for (const auto& c : cases) {
        CheckSelfAssign<16>(c.length, c.zeroAt);
        CheckSelfAssign<32>(c.length, c.zeroAt);
        CheckSelfAssign<64>(c.length, c.zeroAt);
        CheckSelfAssign<0>(c.length, c.zeroAt);
    }
    CImplStringW<16> whole(u"no zero in this longer text");
    whole.Assign(whole.GetString());
    EXPECT_EQ(std::u16string(whole.GetString()), u"no zero in this longer text");
}

TEST(StringList, ElementsAndBounds)
{
    const WCHAR* a = u"a";
    const WCHAR* b = u"b";
    CStringListTmp l;
    l.Add(a);
    l.Add(nullptr);
    EXPECT_EQ(l.GetAt(0), a);
    EXPECT_EQ(l.GetAt(1), nullptr);
    // An index out of range gives an empty string, not null, so a stored null can still be told
    // from a missing element.
    ASSERT_NE(l.GetAt(5), nullptr);
    EXPECT_EQ(l.GetAt(5)[0], 0);
    ASSERT_NE(l.GetAt(-1), nullptr);
    // With two elements, -1, 2 and 7 are all out of range. These calls change nothing, and SetAt
    // does not grow this list.
    l.RemoveAt(-1);
    l.RemoveAt(2);
    l.SetAt(7, b);
    EXPECT_EQ(l.GetCount(), 2);
    l.SetAt(1, b);
    l.RemoveAt(0);
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetAt(0), b);
}

TEST(StringList, EqualityAndCopy)
{
    std::u16string x1 = u"x", x2 = u"x";
    CStringListTmp l1, l2;
    l1.Add(x1.c_str());
    l1.Add(nullptr);
    l2.Add(x2.c_str());
    l2.Add(nullptr);
    EXPECT_TRUE(l1.IsEqual(&l2)); // by content, not by pointer
    l2.SetAt(1, u"");
    EXPECT_FALSE(l1.IsEqual(&l2)); // a null is not an empty string
    EXPECT_FALSE(l1.IsEqual(nullptr));
    l2.CopyFrom(&l1);
    EXPECT_TRUE(l1.IsEqual(&l2));
    l2.CopyFrom(nullptr);
    EXPECT_EQ(l2.GetCount(), 0);
}

TEST(StringUtil, SplitAtSeparator)
{
    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    // A separator ends a part, and what follows the last one counts only if it is not empty: "a,"
    // gives one part, "," one empty part and "" none.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {",", {""}},
        {"", {}},
        {"abc", {"abc"}},
        {",a", {"", "a"}},
    };
    for (const Case& c : cases) {
        // The old entry must be cleared even when the text is empty and no part is added.
        std::vector<std::string> out = {"stale"};
        SplitString(&out, c.text, ',');
        EXPECT_EQ(out, c.parts) << c.text;
    }
}

TEST(StringUtil, ConversionsAndAddresses)
{
    std::string narrow;
    // The explicit length keeps the zero inside the std::string. AnsiFromAnsi cuts the text there,
    // CopyStringA takes all five bytes.
    AnsiFromAnsi(&narrow, std::string("ab\0cd", 5));
    EXPECT_EQ(narrow, "ab");
    CopyStringA(&narrow, std::string("ab\0cd", 5));
    EXPECT_EQ(narrow.size(), 5u);
    AnsiFromWide(&narrow, u"\u00e9\u20ac\u4e00");
    EXPECT_EQ(narrow, "\xe9\x80?"); // Windows-1252, and its default character
    std::u16string wide;
    WideFromAnsi(&wide, "\xe9\x80");
    EXPECT_EQ(wide, u"\u00e9\u20ac");

    EXPECT_EQ(InetAddrFromString("192.168.1.2"), 0x0201A8C0u); // network order in memory
    EXPECT_EQ(InetAddrFromString("not an address"), 0xFFFFFFFFu);
    EXPECT_EQ(InetAddrFromString(nullptr), 0xFFFFFFFFu);
}

TEST(LockedStringList, GrowsOnSetAndIsSharedSafely)
{
    CLockedStringList l;
    EXPECT_FALSE(l.SetAt(-1, "x"));
    // Setting index 2 of an empty list makes three elements, and 0 and 1 are filled with empty
    // strings.
    EXPECT_TRUE(l.SetAt(2, "c"));
    EXPECT_EQ(l.GetCount(), 3);
    std::string out = "stale";
    l.GetAt(&out, 0);
    EXPECT_EQ(out, "");
    l.GetAt(&out, 2);
    EXPECT_EQ(out, "c");
    l.GetAt(&out, 9);
    EXPECT_EQ(out, "");

    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i)
            l.SetAt(i % 50, std::to_string(i));
    });
    // The values read are not checked, as they depend on timing: an index the writer has not
    // reached yet just gives an empty string.
    for (int i = 0; i < 1000; ++i) {
        std::string s;
        l.GetAt(&s, i % 50);
    }
    writer.join();
    // The writer's indexes run from 0 to 49 and cover the three elements set before, so the count
    // ends at 50.
    EXPECT_EQ(l.GetCount(), 50);
    l.RemoveAll();
    EXPECT_EQ(l.GetCount(), 0);
}
