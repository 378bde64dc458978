/*
 * Draws 1000 identifiers and checks their version and variant bits and that none repeats.
 */
#include "platform/base/Guid.h"

#include <gtest/gtest.h>

#include <set>

TEST(Guid, UuidCreateGivesDistinctVersion4Ids)
{
    std::set<GUID> seen;
    for (int i = 0; i < 1000; ++i) {
        GUID g;
        ASSERT_EQ(UuidCreate(&g), 0);
        EXPECT_EQ(g.Data3 >> 12, 4);          // version nibble in machine-order Data3
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);   // RFC 4122 variant
        // The set orders by operator<=>, so insert returns false for a duplicate.
        EXPECT_TRUE(seen.insert(g).second);
    }
    EXPECT_FALSE(seen.count(GUID_NULL));
}
