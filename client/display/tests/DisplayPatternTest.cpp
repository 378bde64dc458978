/*
 * Checks how pattern files are read, from single points and rectangles up to whole sets. The
 * parsing helpers come first. The fixture then writes a text to a file and loads it into a
 * CDisplayPatternSet, which numbers the patterns by their place in the file. CDisplayPattern::Load
 * by itself may leave a pattern without areas; the set then gives it one cell over the whole
 * window, so no index shows an empty display. The last tests cover copying and the COM interface
 * of a pattern.
 */
#include "client/display/DisplayPattern.h"

#include "client/display/tests/DisplayTestFiles.h"
#include "framework/tests/SettingsTestEnv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

std::string Str(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST(PatternValues, PointsScanLikeTheInstallationWritesThem)
{
    // A point is an opening parenthesis, a number, a comma and a number, with blanks allowed
    // around each. A sign must touch its digits, and numbers too large for an int stop at its
    // limits. If either number is missing, both coordinates are 0, so "(3)" does not keep its 3.
    struct Case {
        const char* text;
        LONG x, y;
    } cases[] = {
        {"(3,4)", 3, 4},
        {" ( 3 , 4 ) ", 3, 4},
        {"(\t7,\t8)", 7, 8},
        {"(3,4", 3, 4},            // the closing parenthesis is not needed
        {"(3,4) and more", 3, 4},  // nor is what follows read
        {"(-2,+5)", -2, 5},
        {"(99999999999,1)", INT_MAX, 1},
        {"(-99999999999,1)", INT_MIN, 1},
        {"3,4", 0, 0},
        {"(3)", 0, 0},
        {"(3;4)", 0, 0},
        {"(a,4)", 0, 0},
        {"(3,)", 0, 0},
        {"(3 4)", 0, 0},
        {"", 0, 0},
        {"(", 0, 0},
        {"(- 3,4)", 0, 0},
    };
    for (const Case& c : cases) {
        const POINT p = ParsePatternPoint(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
    }
}

TEST(PatternValues, RectanglesAreTwoPointsAroundOneSemicolon)
{
    // The text must split at exactly one semicolon, otherwise the rectangle is empty. Each half is
    // then read as a point by itself, so one bad half becomes (0, 0) and the other keeps its
    // value.
    struct Case {
        const char* text;
        RECT expected;
    } cases[] = {
        {"(0,0);(2,1)", {0, 0, 2, 1}},
        {" (1 ,2 ) ; ( 3, 4) ", {1, 2, 3, 4}},
        {"(0,0)", {}},                       // one point only
        {"(0,0);(1,1);(2,2)", {}},           // three pieces
        {"(0,0);;(1,1)", {}},
        {"(1,1);junk", {1, 1, 0, 0}},        // a bad point reads as (0, 0)
        {"junk;(2,3)", {0, 0, 2, 3}},
        {";", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(ParsePatternRect(c.text)), Str(c.expected)) << c.text;
}

TEST(PatternValues, SectionNamesScanAsPatternAndTwoDigits)
{
    // At most two characters are read as the number after the underscore, a sign included:
    // "PATTERN_123" gives 12 and "PATTERN_-1" gives -1. The prefix must be in upper case. The
    // number tells whether a section is a pattern and does not become its index.
    struct Case {
        const char* name;
        bool scans;
        int number;
    } cases[] = {
        {"PATTERN_07", true, 7},  {" PATTERN_7 ", true, 7},  {"PATTERN_123", true, 12}, {"PATTERN_ 5", true, 5},
        {"PATTERN_-1", true, -1}, {"pattern_01", false, 0},  {"PATTERN_", false, 0},    {"PATTERN_x1", false, 0},
        {"PATTERN_-", false, 0},  {"XPATTERN_01", false, 0}, {"PATTERN 01", false, 0},  {"", false, 0},
    };
    for (const Case& c : cases) {
        int number = 0;
        EXPECT_EQ(ScanPatternSectionName(c.name, &number), c.scans) << c.name;
        // The number is compared after a successful scan alone; for a failed one its value is not
        // part of the contract.
        if (c.scans) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }
}

// Holds one folder and one set per test. Each Load replaces the patterns of the one before, so
// pointers from GetPattern should be fetched again after it.
class PatternFileTest : public ::testing::Test {
protected:
    // Loads the text as a pattern file.
    CDisplayPatternSet& Load(const std::string& text)
    {
        // Load returns 1 even for an empty text, so this says nothing about the number of
        // patterns; tests check GetCount for that.
        EXPECT_EQ(m_set.Load(m_folder.Write(text)), 1);
        return m_set;
    }
    // The areas of one pattern as text, so a whole list compares in one check and prints readably.
    std::vector<std::string> Areas(int index)
    {
        std::vector<std::string> out;
        for (const RECT& r : m_set.GetPattern(index)->GetAreas())
            out.push_back(Str(r));
        return out;
    }

    CPatternFolder m_folder;
    CDisplayPatternSet m_set;
};

TEST_F(PatternFileTest, SectionsTakeTheirIndexFromTheirPlaceInTheFile)
{
    // PATTERN_07 comes first and gets index 0. Sections with another name or without a key line
    // take up no index, so PATTERN_4 ends at index 2.
    Load("[PATTERN_07]\nNAME=seven\nLATTICE=(1,1)\nAREA_00=(0,0);(1,1)\n"
         "[OTHER]\nNAME=ignored\n"
         "[PATTERN_01]\nNAME=one\n"
         "[PATTERN_02]\n"                      // no key line: skipped
         "[PATTERN_03]\n; only a comment\n"    // likewise
         "[PATTERN_4]\nNAME=four\n");
    ASSERT_EQ(m_set.GetCount(), 3);
    EXPECT_EQ(m_set.GetPattern(0)->GetName(), "seven");
    EXPECT_EQ(m_set.GetPattern(1)->GetName(), "one");
    EXPECT_EQ(m_set.GetPattern(2)->GetName(), "four");
    // Outside the list stands the default pattern.
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(m_set.GetPattern(index)->GetName(), "L1");
        EXPECT_EQ(m_set.GetPattern(index)->GetAreaCount(), 1);
    }
}

// Headers written with blanks or a stray bracket are the patterns they name:
// none is skipped, so no later pattern moves to another index (stored
// layouts refer to patterns by index).
TEST_F(PatternFileTest, HeadersWithBlanksKeepEveryPatternAtItsIndex)
{
    // Covers blanks inside the brackets, a tab, text after the closing bracket, a missing closing
    // bracket, and blanks around a key and its value.
    Load("[PATTERN_00]\nNAME=zero\n"
         "[ PATTERN_01 ]\nNAME=one\n"
         "[PATTERN_02\t]\nNAME=two\n"
         "[PATTERN_03]x]\nNAME=three\n"
         "[PATTERN_04\nNAME=four\n"
         "[PATTERN_05]\n  NAME  =  five\n");
    ASSERT_EQ(m_set.GetCount(), 6);
    const char* const names[] = {"zero", "one", "two", "three", "four", "five"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_set.GetPattern(i)->GetName(), names[i]) << i;
}

TEST_F(PatternFileTest, KeysAndTheirDefaults)
{
    // ICON reads the leading digits, so "12abc" is 12 and "abc" is 0. Blanks around the name are
    // dropped. SIDEBAR holds the lowest and highest camera count, and -1 as the highest means no
    // limit.
    Load("[PATTERN_00]\nICON=12abc\nNAME=  Quad view  \nLATTICE=(2,2)\nPANEL=(0,0);(1,2)\nSIDEBAR=(2,-1)\n"
         "AREA_00=(0,0);(1,1)\n"
         "[PATTERN_01]\nICON=abc\n"
         "[PATTERN_02]\nicon=3\nname=lower\nlattice=(1,1)\n");
    ASSERT_EQ(m_set.GetCount(), 3);
    CDisplayPattern* p = m_set.GetPattern(0);
    EXPECT_EQ(p->GetIcon(), 12);
    EXPECT_EQ(p->GetName(), "Quad view");
    POINT lattice{};
    p->GetLattice(&lattice);
    EXPECT_EQ(lattice, (POINT{2, 2}));
    RECT panel{};
    p->GetPanel(&panel);
    EXPECT_EQ(Str(panel), "(0,0,1,2)");
    EXPECT_EQ(p->GetMinCameraCount(), 2);
    EXPECT_EQ(p->GetMaxCameraCount(), CDisplayPattern::kNoMaximum);

    // Without LATTICE there are no units and so no areas; keys must match
    // exactly, in upper case.
    const std::string path = m_folder.Write("[PATTERN_01]\nICON=abc\n[PATTERN_02]\nicon=3\nname=lower\nlattice=(1,1)\n");
    for (const char* section : {"PATTERN_01", "PATTERN_02"}) {
        CDisplayPattern q;
        // The lower-case section still loads: it has key lines, and that is all Load needs to
        // succeed, but none of its keys is recognised.
        ASSERT_TRUE(q.Load(path, section)) << section;
        EXPECT_EQ(q.GetIcon(), 0) << section;
        EXPECT_EQ(q.GetName(), "L1") << section;
        q.GetLattice(&lattice);
        EXPECT_EQ(lattice, (POINT{0, 0})) << section;
        EXPECT_EQ(q.GetAreaCount(), 0) << section;
    }
    // In the set such a pattern keeps its place, with one cell over the
    // whole window.
    for (int index : {1, 2}) {
        CDisplayPattern* q = m_set.GetPattern(index);
        EXPECT_EQ(q->GetName(), "L1") << index;
        EXPECT_EQ(q->GetAreaCount(), 1) << index;
    }
}

TEST_F(PatternFileTest, AreasAreClampedIntoTheLatticeAndEndAtTheFirstEmptyOne)
{
    // Areas are read in order from AREA_00. Each is cut to the lattice, and the first one that is
    // missing or empty ends the list, so later areas are lost even when they are good. For a 2 x 2
    // lattice, (-3,1);(9,9) is cut to (0,1,2,2).
    struct Case {
        const char* body;
        std::vector<std::string> areas;
    } cases[] = {
        {"LATTICE=(2,2)\nAREA_00=(0,0);(2,1)\nAREA_01=(0,1);(1,2)\nAREA_02=(1,1);(2,2)\n",
         {"(0,0,2,1)", "(0,1,1,2)", "(1,1,2,2)"}},
        // A value with one point is empty and ends the list.
        {"LATTICE=(2,2)\nAREA_00=(0,0);(1,1)\nAREA_01=(1,1)\nAREA_02=(1,0);(2,1)\n", {"(0,0,1,1)"}},
        // Reaching past the lattice is cut at its edge.
        {"LATTICE=(2,2)\nAREA_00=(-3,1);(9,9)\n", {"(0,1,2,2)"}},
        // Wholly outside becomes empty and ends the list.
        {"LATTICE=(2,2)\nAREA_00=(0,0);(1,1)\nAREA_01=(5,5);(7,7)\nAREA_02=(1,1);(2,2)\n", {"(0,0,1,1)"}},
        // Corners given the wrong way round leave nothing.
        {"LATTICE=(2,2)\nAREA_00=(2,2);(0,0)\n", {}},
        // A gap in the numbering ends the list.
        {"LATTICE=(2,2)\nAREA_00=(0,0);(1,1)\nAREA_02=(1,1);(2,2)\n", {"(0,0,1,1)"}},
        // No more areas than lattice units.
        {"LATTICE=(2,1)\nAREA_00=(0,0);(1,1)\nAREA_01=(1,0);(2,1)\nAREA_02=(0,0);(2,1)\n",
         {"(0,0,1,1)", "(1,0,2,1)"}},
        // Negative or zero lattices have no units.
        {"LATTICE=(-2,2)\nAREA_00=(0,0);(1,1)\n", {}},
        {"LATTICE=(3,0)\nAREA_00=(0,0);(1,1)\n", {}},
        {"LATTICE=nonsense\nAREA_00=(0,0);(1,1)\n", {}},
        // Huge lattices do not overflow.
        {"LATTICE=(2147483647,2147483647)\nAREA_00=(0,0);(2147483647,1)\n", {"(0,0,2147483647,1)"}},
    };
    for (const Case& c : cases) {
        CDisplayPattern pattern;
        // Loads through CDisplayPattern directly, because the set would replace an empty area list
        // with a single cell and hide the result.
        ASSERT_TRUE(pattern.Load(m_folder.Write(std::string("[PATTERN_00]\n") + c.body), "PATTERN_00")) << c.body;
        std::vector<std::string> areas;
        for (const RECT& r : pattern.GetAreas())
            areas.push_back(Str(r));
        EXPECT_EQ(areas, c.areas) << c.body;
    }
}

// Numbers out of range that would leave a layout without a cell, hiding
// every camera of it: the set refuses them as it would a damaged file, says
// so in the log and gives the pattern one cell over the whole window; the
// patterns around it keep their indexes and their cells.
TEST_F(PatternFileTest, OutOfRangeNumbersAreRefusedAndOneWholeWindowCellStandsIn)
{
    // Two kinds of damage: patterns that end up without an area, and lattices with more than 256
    // units on a side. The second kind would pass CDisplayPattern::Load; the limit is applied by
    // the set.
    const char* const refused[] = {
        "LATTICE=(0,0)\nAREA_00=(0,0);(1,1)\n",
        "LATTICE=(-5,-5)\nAREA_00=(0,0);(1,1)\n",
        "LATTICE=(2,2)\nAREA_00=(5,5);(9,9)\n",                    // wholly outside
        "LATTICE=(2,2)\nAREA_00=(-9,-9);(-1,-1)\n",
        "LATTICE=(2,2)\nAREA_00=(2,2);(0,0)\n",                    // the wrong way round
        "LATTICE=(2,2)\n",                                          // no area at all
        "LATTICE=(257,2)\nAREA_00=(0,0);(1,1)\n",                  // a unit of a few pixels at most
        "LATTICE=(99999,99999)\nAREA_00=(0,0);(1,1)\n",
        "LATTICE=(2147483647,2147483647)\nAREA_00=(0,0);(2147483647,1)\n",
    };
    const std::string good = "LATTICE=(2,2)\nSIDEBAR=(1,-1)\nAREA_00=(0,0);(1,1)\nAREA_01=(1,0);(2,1)\n";
    // 256 is the largest lattice side accepted, so this neighbour proves that the limit itself is
    // still allowed.
    const std::string finest = "LATTICE=(256,256)\nAREA_00=(0,0);(256,128)\n";
    for (const char* body : refused) {
        SCOPED_TRACE(body);
        // The bad section stands between two good ones, which shows that it keeps index 1 and does
        // not disturb either neighbour.
        const std::string path = m_folder.Write("[PATTERN_00]\n" + good + "[PATTERN_01]\nNAME=bad\nSIDEBAR=(1,-1)\n" +
                                                body + "[PATTERN_02]\n" + finest);
        // Set up before the load, so that the messages of this load are caught.
        CLogCapture log;
        m_set.Load(path);
        ASSERT_EQ(m_set.GetCount(), 3);
        EXPECT_EQ(Areas(0), (std::vector<std::string>{"(0,0,1,1)", "(1,0,2,1)"}));
        EXPECT_EQ(Areas(1), (std::vector<std::string>{"(0,0,1,1)"})) << "one cell over the whole window";
        POINT lattice{};
        m_set.GetPattern(1)->GetLattice(&lattice);
        EXPECT_EQ(lattice, (POINT{1, 1}));
        EXPECT_EQ(m_set.GetPattern(1)->GetName(), "bad") << "its name stays";
        // The section asks for SIDEBAR=(1,-1), which would offer it for any count from 1 up. That
        // range is dropped along with the bad cells.
        EXPECT_FALSE(m_set.GetPattern(1)->AcceptsCameraCount(4)) << "not offered as a division";
        EXPECT_EQ(Areas(2), (std::vector<std::string>{"(0,0,256,128)"}));
        // The message names both section and file, which is what someone needs to find the bad
        // entry.
        EXPECT_TRUE(log.Contains("Display: pattern PATTERN_01 of " + path + " is out of range"));
        EXPECT_FALSE(log.Contains("PATTERN_00 of " + path));
        EXPECT_FALSE(log.Contains("PATTERN_02 of " + path));
    }
}

TEST_F(PatternFileTest, AreasNumberedBeyondNinetyNine)
{
    std::string text = "[PATTERN_00]\nLATTICE=(11,11)\n";
    // "%02d" is a minimum width, so areas from 100 on are written with three digits, AREA_100 to
    // AREA_120. The count of 121 equals 11 * 11, the highest number of areas this lattice allows.
    for (int i = 0; i < 121; ++i) {
        char line[64];
        std::snprintf(line, sizeof(line), "AREA_%02d=(%d,%d);(%d,%d)\n", i, i % 11, i / 11, i % 11 + 1, i / 11 + 1);
        text += line;
    }
    Load(text);
    EXPECT_EQ(m_set.GetPattern(0)->GetAreaCount(), 121);
}

TEST_F(PatternFileTest, WideAreasAndCameraCounts)
{
    Load("[PATTERN_00]\nLATTICE=(2,2)\nSIDEBAR=(1,-1)\nAREA_00=(0,0);(2,1)\nAREA_01=(0,1);(1,2)\n"
         "[PATTERN_01]\nLATTICE=(2,2)\nSIDEBAR=(0,4)\nAREA_00=(0,0);(1,1)\n"
         "[PATTERN_02]\nLATTICE=(3,2)\nSIDEBAR=(2,4)\nAREA_00=(0,0);(3,2)\n"
         "[PATTERN_03]\nLATTICE=(1,1)\nAREA_00=(0,0);(1,1)\n");
    // An area is wide when its width is at least twice its height, measured in lattice units: 2 x
    // 1 qualifies, 3 x 2 does not since 3 is less than 4. An index outside the list is not wide.
    CDisplayPattern* wide = m_set.GetPattern(0);
    EXPECT_TRUE(wide->IsWideArea(0));
    EXPECT_FALSE(wide->IsWideArea(1));
    EXPECT_FALSE(wide->IsWideArea(2));
    EXPECT_FALSE(wide->IsWideArea(-1));
    EXPECT_TRUE(wide->HasWideArea());
    EXPECT_FALSE(m_set.GetPattern(1)->HasWideArea());
    EXPECT_FALSE(m_set.GetPattern(2)->HasWideArea()) << "3 x 2 is less than twice as wide as high";

    // Both ends of SIDEBAR belong to the range, so (2,4) accepts 2 and 4. A lowest count of 0
    // means not offered at all, even with a highest count of 4, and a missing SIDEBAR reads as (0,
    // 0). A count of 0 cameras is refused too.
    struct Case {
        int pattern, count;
        bool accepted;
    } cases[] = {
        {0, 0, false}, {0, 1, true},  {0, INT_MAX, true}, {1, 1, false}, {1, 4, false}, {2, 1, false},
        {2, 2, true},  {2, 4, true},  {2, 5, false},      {3, 1, false}, // (0, 0): offered for no count
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_set.GetPattern(c.pattern)->AcceptsCameraCount(c.count), c.accepted)
            << c.pattern << " " << c.count;
}

TEST_F(PatternFileTest, MissingOrEmptyFileLeavesNoPatterns)
{
    EXPECT_EQ(m_set.GetCount(), 1) << "a new set holds the default pattern";
    // The return value does not report the missing file; the empty set does. The load also removes
    // the default pattern that a new set starts with.
    EXPECT_EQ(m_set.Load("/nonexistent/zemx_display_4x3.ini"), 1);
    EXPECT_EQ(m_set.GetCount(), 0);
    Load("");
    EXPECT_EQ(m_set.GetCount(), 0);
    Load("NAME=outside any section\n[ZURE]\nx=1\n");
    EXPECT_EQ(m_set.GetCount(), 0);
    // An empty set still answers each index with the default pattern, so callers need no null
    // check.
    EXPECT_EQ(m_set.GetPattern(0)->GetName(), "L1");
}

TEST_F(PatternFileTest, LoadOfASectionWithoutKeysKeepsDefaultsWithoutAreas)
{
    const std::string path = m_folder.Write("[PATTERN_00]\n[PATTERN_01]\nNAME=x\n");
    CDisplayPattern p;
    // False means that the section has no keys. The pattern has lost its default cell by then, so
    // a caller that goes on using it must call Reset, which brings back one cell over a 1 x 1
    // lattice.
    EXPECT_FALSE(p.Load(path, "PATTERN_00"));
    EXPECT_EQ(p.GetName(), "L1");
    EXPECT_EQ(p.GetAreaCount(), 0);
    EXPECT_TRUE(p.Load(path, "PATTERN_01"));
    p.Reset();
    EXPECT_EQ(p.GetAreaCount(), 1);
    RECT area{};
    p.GetArea(&area, 0);
    EXPECT_EQ(Str(area), "(0,0,1,1)");
}

TEST_F(PatternFileTest, CopiesCarryEveryField)
{
    Load("[PATTERN_00]\nICON=4\nNAME=n\nLATTICE=(3,1)\nPANEL=(0,0);(1,1)\nSIDEBAR=(1,3)\n"
         "AREA_00=(0,0);(1,1)\nAREA_01=(1,0);(3,1)\n");
    CDisplayPatternSet copy;
    EXPECT_EQ(copy.CopyFrom(&m_set), 1);
    ASSERT_EQ(copy.GetCount(), 1);
    CDisplayPattern* a = m_set.GetPattern(0);
    CDisplayPattern* b = copy.GetPattern(0);
    // The set copies the patterns themselves and not just the pointers, so each set can be
    // reloaded without touching the other.
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetIcon(), 4);
    EXPECT_EQ(b->GetName(), "n");
    EXPECT_EQ(b->GetAreas().size(), 2u);
    EXPECT_TRUE(b->IsWideArea(1));
    EXPECT_TRUE(b->AcceptsCameraCount(3));
    RECT panel{};
    b->GetPanel(&panel);
    EXPECT_EQ(Str(panel), "(0,0,1,1)");

    CDisplayPattern assigned;
    assigned = *a;
    EXPECT_EQ(assigned.GetAreas().size(), 2u);
    // The reference count belongs to the object and not to its content; copying it would break the
    // lifetime of the target.
    EXPECT_EQ(assigned.GetRefCount(), 0) << "a copy keeps its own count";

    // Copying from no set empties the target and does not keep the old patterns.
    EXPECT_EQ(copy.CopyFrom(nullptr), 0);
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(DisplayPatternObject, AnswersItsInterfacesOnly)
{
    CDisplayPattern pattern;
    void* out = nullptr;
    EXPECT_EQ(pattern.QueryInterface(IID_IDisplayPattern, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDisplayPattern*>(&pattern));
    // By the COM rules a successful QueryInterface hands out a reference, so each one is paired
    // with a Release.
    pattern.Release();
    EXPECT_EQ(pattern.QueryInterface(IID_IUnknown, &out), S_OK);
    pattern.Release();
    EXPECT_EQ(pattern.QueryInterface(IID_IBuffer, &out), E_NOINTERFACE);
    // After a refusal the out pointer must be null, so that a caller who ignores the result does
    // not use the pointer from the call before.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(pattern.NonDelegatingQueryInterface(IID_IDisplayPattern, nullptr), E_POINTER);

    // Filled with ones first, so the zeros show that an index past the list clears the rectangle
    // and does not leave it as it was.
    RECT area{1, 1, 1, 1};
    pattern.GetArea(&area, 1);
    EXPECT_EQ(Str(area), "(0,0,0,0)");
    // These calls have no result to compare; the test passes by getting through them with a null
    // pointer.
    pattern.GetArea(nullptr, 0);
    pattern.GetLattice(nullptr);
    pattern.GetPanel(nullptr);
}

} // namespace
