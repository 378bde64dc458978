// The alarm list's row bookkeeping: which row an off notice completes after
// repeated activations, the 1000-row cap and Clear all, and tail follow.

#include "client/ui/dialogs/alarm/InputAlarmRows.h"

#include <gtest/gtest.h>

namespace {

// Checks the row arithmetic without any widgets or server. Append logs an activation of a
// (connection, input) pair and returns its row, Close returns the row an off notice has to
// complete, or kNone, and DropOverflow is called after an append to take off the oldest row above
// the cap. Since drops move the remaining rows up, the row Close returns can be lower than the one
// Append gave.
constexpr int kNone = CInputAlarmRows::kNone;

TEST(InputAlarmRowsTest, TwoActivationsWithoutOffGiveTwoRowsAndOnlyTheSecondIsCompleted)
{
    CInputAlarmRows rows;
    EXPECT_EQ(rows.Append(3, 7), 0);
    EXPECT_EQ(rows.Append(0, 1), 1);
    // An input has one open entry, and this append replaces the one for row 0. Row 0 therefore
    // stays without an off, and a second Close gives kNone instead of falling back to it.
    EXPECT_EQ(rows.Append(3, 7), 2);
    EXPECT_EQ(rows.GetOpenSequence(3, 7), 2);
    EXPECT_EQ(rows.Close(3, 7), 2) << "the second activation's row";
    EXPECT_EQ(rows.GetOpenSequence(3, 7), kNone);
    EXPECT_EQ(rows.Close(3, 7), kNone) << "a second off finds no open row";
    EXPECT_EQ(rows.Close(0, 1), 1);
    EXPECT_EQ(rows.GetRowCount(), 3);
}

TEST(InputAlarmRowsTest, InputsOutsideTheTableGetRowsButNoOpenEntry)
{
    struct Case {
        int connection, input;
    };
    // Valid pairs run from (0, 0) to (63, 31), and these lie just outside. Unchecked, (0, 32)
    // would give 0 * 32 + 32 = 32, the flat position of connection 1, input 0.
    const Case cases[] = {{-1, 0}, {64, 0}, {0, -1}, {0, 32}, {63, 32}};
    for (const Case& c : cases) {
        CInputAlarmRows rows;
        EXPECT_EQ(rows.Append(c.connection, c.input), 0);
        EXPECT_EQ(rows.GetOpenSequence(c.connection, c.input), kNone);
        EXPECT_EQ(rows.Close(c.connection, c.input), kNone);
    }
    CInputAlarmRows rows;
    rows.Append(63, 31);
    EXPECT_EQ(rows.Close(63, 31), 0) << "the last entry of the table";
}

TEST(InputAlarmRowsTest, TheThousandAndFirstRowDropsRowZeroAndLaterRowsStillFindTheirRows)
{
    CInputAlarmRows rows;
    // Input (0, 0) goes on first, then 999 others, then (1, 5) and (2, 9).
    rows.Append(0, 0);
    // Adds 999 rows to the first one, which makes exactly 1000; the cap is reached but not passed,
    // so nothing may drop.
    for (int n = 1; n < CInputAlarmRows::kMaxRows; ++n) {
        rows.Append(5, n % 32);
        rows.Close(5, n % 32);
        ASSERT_FALSE(rows.DropOverflow()) << n;
    }
    EXPECT_EQ(rows.GetRowCount(), 1000);
    // The new row is number 1000 only until DropOverflow runs, after which it is 999.
    EXPECT_EQ(rows.Append(1, 5), 1000);
    EXPECT_TRUE(rows.DropOverflow());
    EXPECT_FALSE(rows.DropOverflow());
    EXPECT_EQ(rows.GetRowCount(), 1000);
    EXPECT_EQ(rows.GetDroppedCount(), 1);
    // The input was still open, but its row has gone, so the result must be kNone and not row -1.
    EXPECT_EQ(rows.Close(0, 0), kNone) << "its row was dropped";
    EXPECT_EQ(rows.Append(2, 9), 1000);
    EXPECT_TRUE(rows.DropOverflow());
    // Appended as row 1000 and followed by two drops, one of them its own: 1000 - 2 = 998.
    EXPECT_EQ(rows.Close(1, 5), 998) << "moved up by the two dropped rows";
    EXPECT_EQ(rows.Close(2, 9), 999);
}

TEST(InputAlarmRowsTest, AnOffAfterClearAllWritesNothingAndNewRowsAreFilled)
{
    CInputAlarmRows rows;
    rows.Append(0, 0);
    rows.Append(0, 1);
    // With the two rows above this makes 1002, so the loop below drops two, those of (0, 0) and
    // (0, 1).
    for (int n = 0; n < CInputAlarmRows::kMaxRows; ++n)
        rows.Append(4, 4);
    while (rows.DropOverflow()) {
    }
    ASSERT_EQ(rows.GetDroppedCount(), 2);
    rows.Clear();
    EXPECT_EQ(rows.GetRowCount(), 0);
    EXPECT_EQ(rows.GetDroppedCount(), 2) << "sequence numbers keep counting";
    EXPECT_EQ(rows.Close(4, 4), kNone);
    EXPECT_EQ(rows.Append(0, 3), 0);
    EXPECT_EQ(rows.Close(0, 1), kNone) << "logged before the clearing";
    EXPECT_EQ(rows.Append(0, 1), 1);
    EXPECT_EQ(rows.Close(0, 1), 1);
    EXPECT_EQ(rows.Close(0, 3), 0);
}

TEST(InputAlarmRowsTest, TailFollowMovesOnlyFromNoSelectionOrTheRowBeforeTheLast)
{
    struct Case {
        int selected, rowCount, expected;
    };
    // The row count already includes the new row, so the former last row is now second to last: 3
    // of 5 moves on to 4.
    const Case cases[] = {
        {-1, 5, 4},    // nothing selected
        {3, 5, 4},     // the second-to-last row
        {2, 5, kNone}, // a row in the middle stays
        {4, 5, kNone}, // the last row itself (the tail did not grow)
        {0, 1, kNone}, // the only row
        {-1, 1, 0},
        {-1, 0, kNone}, // empty list
        {0, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInputAlarmRows::TailSelection(c.selected, c.rowCount), c.expected)
            << c.selected << " of " << c.rowCount;
}

TEST(InputAlarmRowsTest, ItemDataCarriesConnectionAndInput)
{
    // The connection sits above the low 16 bits: 3 * 65536 + 7 is 0x30007.
    EXPECT_EQ(CInputAlarmRows::ItemData(3, 7), 0x30007u);
    EXPECT_EQ(CInputAlarmRows::ConnectionOf(0x3F001Fu), 63);
    EXPECT_EQ(CInputAlarmRows::InputOf(0x3F001Fu), 31);
}

} // namespace
