/*
 * Checks the id functions by round trip: upper-case text is parsed into a GUID and written back in
 * lower case, narrow and wide. Other tests cover texts that must parse to the nil id, equality
 * down to the last byte, and the fixed values of four interface ids.
 */
#include "framework/InterfaceIds.h"
#include "framework/Uuid.h"

#include <gtest/gtest.h>

TEST(Uuid, TextFormRoundTripsInLowerCase)
{
    GUID g;
    UuidFromText(&g, "1097A4FF-90EC-4996-AB17-FA3873DBFD4B");
    EXPECT_EQ(g.Data1, 0x1097A4FFu);
    EXPECT_EQ(g.Data2, 0x90EC);
    EXPECT_EQ(g.Data3, 0x4996);
    // Data4 keeps the text's byte order: AB opens the fourth group "AB17" and 4B ends the fifth.
    EXPECT_EQ(g.Data4[0], 0xAB);
    EXPECT_EQ(g.Data4[7], 0x4B);
    EXPECT_EQ(g, IID_IGuid);
    std::string text;
    UuidToText(&text, &g);
    EXPECT_EQ(text, "1097a4ff-90ec-4996-ab17-fa3873dbfd4b");
    EXPECT_EQ(UuidToTextW(g), u"1097a4ff-90ec-4996-ab17-fa3873dbfd4b");
}

TEST(Uuid, NilIdTextAndUnparsableTexts)
{
    GUID nil;
    UuidSetNil(&nil);
    EXPECT_TRUE(UuidIsNilValue(&nil));
    EXPECT_EQ(UuidToText(nil), "00000000-0000-0000-0000-000000000000");

    const char* bad[] = {"",
                         "not a guid",
                         "{1097a4ff-90ec-4996-ab17-fa3873dbfd4b}",
                         "1097a4ff-90ec-4996-ab17-fa3873dbfd4",
                         "1097a4ff-90ec-4996-ab17-fa3873dbfd4b0",
                         "1097a4ff+90ec-4996-ab17-fa3873dbfd4b",
                         "1097a4fg-90ec-4996-ab17-fa3873dbfd4b",
                         nullptr};
    for (const char* text : bad) {
        // Starting from another id shows that a failed parse writes nil instead of leaving the
        // target as it was.
        GUID g = IID_IBuffer;
        UuidFromText(&g, text);
        EXPECT_TRUE(UuidIsNilValue(&g)) << (text ? text : "(null)");
    }
}

TEST(Uuid, NewIdsDifferAndCompareByAllBytes)
{
    GUID a, b;
    UuidNew(&a);
    UuidNew(&b);
    EXPECT_FALSE(UuidIsNilValue(&a));
    EXPECT_FALSE(UuidEqual(&a, &b));
    b = a;
    EXPECT_TRUE(UuidEqual(&a, &b));
    // Only the lowest bit of the last byte changes, so a comparison that stopped short of it would
    // still report equality.
    b.Data4[7] ^= 1;
    EXPECT_FALSE(UuidEqual(&a, &b));
}

TEST(InterfaceIds, WellKnownIdsHaveTheirFixedValues)
{
    EXPECT_EQ(UuidToText(IID_IUnknown), "00000000-0000-0000-c000-000000000046");
    EXPECT_EQ(UuidToText(IID_ISequentialStream), "0c733a30-2a1c-11ce-ade5-00aa0044773d");
    EXPECT_EQ(UuidToText(IID_IAppLog), "439aec4c-deeb-4075-9438-cf3f972a6a63");
    EXPECT_EQ(UuidToText(IID_IFrame), "4138c085-b3da-4b5a-b037-71275d3ce26d");
}
