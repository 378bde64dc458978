// The configuration model: matching of location paths, equality as the
// Apply decision sees it, loading from a module list, and the two reserves
// read from zure.ini.

#include "FakeArchive.h"
#include "archive/core/ArchiveConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace archtest;

namespace {

// Every test below starts from a configuration made here: index folder /data/idx and one row for
// each list entry, in list order, so that a row number equals a position in the list.
// AddLocation's answer is not looked at, so an entry that matches an earlier one would be dropped
// and shift all row numbers after it. The result is returned by value, and each test changes only
// its own.
CArchiveConfig WithLocations(std::initializer_list<ArchiveLocation> locations)
{
    CArchiveConfig config;
    config.SetIndexFolder("/data/idx");
    for (const ArchiveLocation& l : locations)
        config.AddLocation(l.path, l.sizeMb);
    return config;
}

} // namespace

TEST(ArchiveConfig, FindLocationTrimsTheSearchKeyAndComparesExactly)
{
    // The blanks around the third path are stored with it, which puts the row out of reach: a
    // search for " /data/c " is cut to "/data/c", and that differs from the stored text.
    const CArchiveConfig config = WithLocations({{"/data/a", 10}, {"/data/b", 20}, {" /data/c ", 30}});
    struct Case {
        const char* search;
        int found;
    } cases[] = {
        {"/data/a", 0},
        {"  /data/b\t", 1},       // the key is trimmed
        {"/DATA/A", -1},          // paths are case-sensitive here
        {"/data/a/", -1},         // no normalisation beyond trimming
        {"/data/c", -1},          // stored paths are not trimmed
        {" /data/c ", -1},        // ... and the key is
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config.FindLocation(c.search), c.found) << "'" << c.search << "'";
}

TEST(ArchiveConfig, AddLocationAddsOnlyWhatNoLocationMatches)
{
    CArchiveConfig config;
    EXPECT_TRUE(config.AddLocation("/data/a", 10));
    EXPECT_FALSE(config.AddLocation(" /data/a ", 99));  // matches after trimming
    EXPECT_TRUE(config.AddLocation(" /data/b", 5));     // stored as given
    EXPECT_TRUE(config.AddLocation("", 0));
    EXPECT_FALSE(config.AddLocation("", 0));            // one empty row at most
    ASSERT_EQ(config.GetLocationCount(), 3);
    // The refused second call carried size 99; the row still holding 10 shows that a refusal
    // changes nothing in the matching row.
    EXPECT_EQ(config.GetLocationSize(0), 10);
    EXPECT_EQ(config.GetLocationPath(1), " /data/b");
}

TEST(ArchiveConfig, SetLocationPathRefusesAPathAnotherRowHolds)
{
    CArchiveConfig config = WithLocations({{"/a", 1}, {"/b", 2}});
    EXPECT_FALSE(config.SetLocationPath(1, "/a"));
    EXPECT_EQ(config.GetLocationPath(1), "/b");
    EXPECT_TRUE(config.SetLocationPath(1, "/c"));
    EXPECT_EQ(config.GetLocationPath(1), "/c");
    // Removing a row moves the later ones up: "/c" was row 1 and is row 0 from here on, so a row
    // number kept from before a removal is stale.
    config.RemoveLocation(0);
    ASSERT_EQ(config.GetLocationCount(), 1);
    EXPECT_EQ(config.GetLocationPath(0), "/c");
}

TEST(ArchiveConfig, EqualsSeesEveryChange)
{
    const CArchiveConfig base = WithLocations({{"/a", 100}, {"/b", 200}});
    // Each case changes one thing on a fresh copy of base.
    struct Case {
        const char* change;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*apply)(CArchiveConfig&);
    } cases[] = {
        {"retention", [](CArchiveConfig& c) { c.SetRetentionDays(3); }},
        {"preallocate", [](CArchiveConfig& c) { c.SetPreallocate(0); }},
        {"index case", [](CArchiveConfig& c) { c.SetIndexFolder("/data/IDX"); }},
        {"size", [](CArchiveConfig& c) { c.SetLocationSize(1, 201); }},
        {"path", [](CArchiveConfig& c) { c.SetLocationPath(0, "/a2"); }},
        {"order", [](CArchiveConfig& c) {
             // The same two rows with the same sizes, only swapped: row order is part of equality.
             c.ClearLocations();
             c.AddLocation("/b", 200);
             c.AddLocation("/a", 100);
         }},
        {"one fewer", [](CArchiveConfig& c) { c.RemoveLocation(1); }},
    };
    CArchiveConfig same;
    same.CopyFrom(&base);
    // The untouched copy must be equal first; otherwise an Equals that always answered false would
    // pass every case below.
    EXPECT_TRUE(same.Equals(base));
    for (const Case& c : cases) {
        CArchiveConfig changed;
        changed.CopyFrom(&base);
        c.apply(changed);
        EXPECT_FALSE(changed.Equals(base)) << c.change;
        // Asked from both sides because of cases such as "one fewer": a comparison that walked
        // only the rows of one side could miss the extra row of the other.
        EXPECT_FALSE(base.Equals(changed)) << c.change;
    }
}

TEST(ArchiveConfig, CopyFromNothingClearsAndAnswersFalse)
{
    CArchiveConfig config = WithLocations({{"/a", 1}});
    config.SetRetentionDays(9);
    // A null source is not a no-op: the index folder and the rows are gone afterwards, although
    // the answer is false.
    EXPECT_FALSE(config.CopyFrom(nullptr));
    EXPECT_TRUE(config.GetIndexFolder().empty());
    EXPECT_EQ(config.GetLocationCount(), 0);
    EXPECT_EQ(config.GetRetentionDays(), 9); // flags stay
}

TEST(ArchiveConfig, LoadKeepsTheFirstOfTwoEqualPathsAndSkipsUnreadablePaths)
{
    FakeLocationList list;
    list.index = "/data/idx";
    // Four entries give two rows: the third repeats "/a" and loses its size 30 to the earlier 10,
    // and the fourth is longer than kArchivePathMax.
    list.locations = {{"/a", 10}, {"/b", 20}, {"/a", 30}, {std::string(kArchivePathMax + 5, 'x'), 40}};
    // The row "/old" must vanish, since loading replaces the rows and does not add to them.
    CArchiveConfig config = WithLocations({{"/old", 1}});
    ASSERT_TRUE(config.Load(&list, 14, 0));
    EXPECT_EQ(config.GetIndexFolder(), "/data/idx");
    EXPECT_EQ(config.GetRetentionDays(), 14);
    EXPECT_EQ(config.GetPreallocate(), 0);
    ASSERT_EQ(config.GetLocationCount(), 2);
    EXPECT_EQ(config.GetLocationPath(0), "/a");
    EXPECT_EQ(config.GetLocationSize(0), 10);
    EXPECT_EQ(config.GetLocationPath(1), "/b");

    // Without a list the rows loaded just before are dropped too, so a caller cannot fall back on
    // them after a false answer.
    EXPECT_FALSE(config.Load(nullptr, 1, 1));
    EXPECT_EQ(config.GetLocationCount(), 0);
}

TEST(ArchiveSettings, ReservesFromTheIniFile)
{
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's file.
    const std::filesystem::path ini =
        std::filesystem::temp_directory_path() / ("zem-archive-settings-" + std::to_string(::getpid()) + ".ini");
    struct Case {
        const char* text;
        int reserve;
        int maxSize;
    } cases[] = {
        {nullptr, 1500, 1048576},                                           // no file
        {"[ZURE]\nINDEX_MIN_FREE_SPACE_MB=7\n", 1500, 1048576},             // no section
        {"[ZEMX_MODULE_ARCH]\nINDEX_MIN_FREE_SPACE_MB=2000\nMAX_LOCATION_SIZE_MB=100000\n", 2000, 100000},
        {"[ZEMX_MODULE_ARCH]\nINDEX_MIN_FREE_SPACE_MB=abc\n", 0, 1048576},  // not a number reads 0
        // A maximum of 0 or below would make automatic selection loop; the default holds.
        {"[ZEMX_MODULE_ARCH]\nMAX_LOCATION_SIZE_MB=0\n", 1500, 1048576},
        {"[ZEMX_MODULE_ARCH]\nMAX_LOCATION_SIZE_MB=-5\n", 1500, 1048576},
    };
    for (const Case& c : cases) {
        // Removed before each case, so that the null case really meets no file.
        std::filesystem::remove(ini);
        // The temporary stream is closed at the end of its statement, so the text is in the file
        // before the settings read it.
        if (c.text)
            std::ofstream(ini) << c.text;
        const CArchiveSettings settings(ini.string());
        // The two keys are judged apart: "abc" turns the reserve into 0 and leaves the maximum at
        // 1048576, while a maximum of -5 falls back to 1048576 and leaves the reserve at 1500.
        EXPECT_EQ(settings.indexReserveMb, c.reserve) << (c.text ? c.text : "no file");
        EXPECT_EQ(settings.maxLocationMb, c.maxSize) << (c.text ? c.text : "no file");
        EXPECT_EQ(settings.pathMode, kPathModeKeep);
        EXPECT_EQ(settings.preallocate, 0);
        EXPECT_TRUE(settings.chosenPath.empty());
    }
    std::filesystem::remove(ini);
}
