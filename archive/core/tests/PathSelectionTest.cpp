// Automatic path selection over a scripted drive list: the worked examples,
// the boundaries of a candidate drive and of a location, and the other path
// modes. Also the mount table reader behind the machine's drive list.

#include "FakeArchive.h"
#include "TestEnv.h"
#include "archive/core/PathSelection.h"
#include "framework/ZureIni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace archtest;

namespace {

// Bytes in one MB, 1048576. The scripted drives give free space in bytes, while settings and
// locations count in MB.
constexpr ULONGLONG kMb = 1ull << 20;

// GetDrives lists unreadable drives too, and only GetFreeBytes refuses them. The selection
// therefore meets drives that it can see but not measure.
class FakeDrives final : public IDriveList {
public:
    struct Drive {
        std::string root;
        bool fixed;
        ULONGLONG freeBytes;
        bool readable = true;
    };
    std::vector<Drive> drives;
    // Decides which scripted drive counts as the system drive. In the worked examples "/" is used
    // only when there is no other candidate.
    std::string systemRoot = "/";

    std::vector<ArchiveDrive> GetDrives() override
    {
        std::vector<ArchiveDrive> out;
        for (const Drive& d : drives)
            out.push_back({d.root, d.fixed});
        return out;
    }
    bool GetFreeBytes(const std::string& root, ULONGLONG* bytes) override
    {
        // An unknown or unreadable root answers false and leaves the caller's value untouched.
        for (const Drive& d : drives)
            if (d.root == root && d.readable) {
                *bytes = d.freeBytes;
                return true;
            }
        return false;
    }
    std::string GetSystemDriveRoot() override { return systemRoot; }
};

// The default limit of 1048576 MB is larger than any remainder in these tests, so a location is
// split only where a case passes a smaller one. The reserve of 1500 MB is the first of the two
// 1500s taken off the free space.
CArchiveSettings Settings(int preallocate, int maxLocationMb = 1048576, int reserveMb = 1500)
{
    CArchiveSettings s("/nonexistent/zure.ini");
    s.pathMode = kPathModeAutomatic;
    s.preallocate = preallocate;
    s.maxLocationMb = maxLocationMb;
    s.indexReserveMb = reserveMb;
    return s;
}

// Pairs of path and MB, which gtest can compare and print when a case fails.
std::vector<std::pair<std::string, LONGLONG>> Locations(const CArchiveConfig& c)
{
    std::vector<std::pair<std::string, LONGLONG>> out;
    for (const ArchiveLocation& l : c.Locations())
        out.emplace_back(l.path, l.sizeMb);
    return out;
}

using L = std::vector<std::pair<std::string, LONGLONG>>;

} // namespace

// Each size is the free MB less 1500 and 1500 again: 102400 gives 99400 and 307200 gives 304200.
// With a limit of 100000, 304200 becomes three full locations and one of 4200. The second data
// drive loses the same 3000 although the index is not on it, so 40000 gives 37000. Without
// preallocation there is one location, with no number in its name.
TEST(PathSelection, WorkedExamples)
{
    struct Case {
        const char* name;
        std::vector<FakeDrives::Drive> drives;
        int preallocate;
        int maxSize;
        std::string index;
        L locations;
    } cases[] = {
        {"only the system drive", {{"/", true, 102400 * kMb}}, 1, 1048576, "/svrVideoIndex0",
         {{"/svrVideoBase0_0", 99400}}},
        {"system drive and a data drive", {{"/", true, 102400 * kMb}, {"/data/", true, 307200 * kMb}}, 1, 1048576,
         "/data/svrVideoIndex0", {{"/data/svrVideoBase0_0", 304200}}},
        {"largest location 100,000 MB", {{"/", true, 102400 * kMb}, {"/data/", true, 307200 * kMb}}, 1, 100000,
         "/data/svrVideoIndex0",
         {{"/data/svrVideoBase0_0", 100000}, {"/data/svrVideoBase0_1", 100000}, {"/data/svrVideoBase0_2", 100000},
          {"/data/svrVideoBase0_3", 4200}}},
        {"without preallocation", {{"/", true, 102400 * kMb}, {"/data/", true, 307200 * kMb}}, 0, 1048576,
         "/data/svrVideoIndex0", {{"/data/svrVideoBase", 304200}}},
        {"two data drives: index on the first, locations on both",
         {{"/a/", true, 30000 * kMb}, {"/b/", true, 40000 * kMb}}, 1, 1048576, "/a/svrVideoIndex0",
         {{"/a/svrVideoBase0_0", 27000}, {"/b/svrVideoBase0_0", 37000}}},
        {"removable and unreadable drives are never candidates",
         {{"/usb/", false, 900000 * kMb}, {"/x/", true, 900000 * kMb, false}}, 1, 1048576, "", {}},
    };
    for (const Case& c : cases) {
        FakeDrives drives;
        drives.drives = c.drives;
        CArchiveConfig config;
        // No info object is passed, so no existing archive can replace the proposal. The final 0
        // is the instance number that ends the index folder's name.
        const bool found = ChooseArchivePaths(Settings(c.preallocate, c.maxSize), nullptr, config, drives, 0);
        // A row without locations also expects the answer false and an empty index folder.
        EXPECT_EQ(found, !c.locations.empty()) << c.name;
        EXPECT_EQ(config.GetIndexFolder(), c.index) << c.name;
        EXPECT_EQ(Locations(config), c.locations) << c.name;
        EXPECT_EQ(config.GetPreallocate(), c.preallocate) << c.name;
    }
}

TEST(PathSelection, CandidateAndLocationBoundaries)
{
    // remaining = free MB - 1500 - 1500
    struct Case {
        // In bytes, because the first limit is one byte wide: 20 GiB is 20480 MB, and a drive
        // needs more than that. The extra byte is lost when converting to MB, which leaves 20480 -
        // 3000 = 17480.
        ULONGLONG freeBytes;
        L locations;
    } cases[] = {
        {21474836480ull, {}},                                          // exactly 20 GiB: not a candidate
        {21474836481ull, {{"/d/svrVideoBase0_0", 20480 - 3000}}},       // one byte more
    };
    for (const Case& c : cases) {
        FakeDrives drives;
        drives.drives = {{"/d/", true, c.freeBytes}};
        CArchiveConfig config;
        SelectPathsAutomatically(Settings(1), nullptr, config, drives, 0);
        EXPECT_EQ(Locations(config), c.locations) << c.freeBytes;
    }

    // A large index reserve brings the remainder to the 1000 MB line.
    struct Remainder {
        LONGLONG remaining;
        L locations;
    } remainders[] = {{1000, {}}, {1001, {{"/d/svrVideoBase0_0", 1001}}}};
    for (const Remainder& r : remainders) {
        FakeDrives drives;
        drives.drives = {{"/d/", true, 30000 * kMb}};
        CArchiveConfig config;
        // Works backwards from the wanted remainder: for 1000 the reserve is 30000 - 1500 - 1000 =
        // 27500, and for 1001 it is 27499. The drive itself stays well above 20 GiB, so only the
        // 1000 MB limit decides, and exactly 1000 is not enough.
        SelectPathsAutomatically(Settings(1, 1048576, static_cast<int>(30000 - 1500 - r.remaining)), nullptr, config,
                                 drives, 0);
        EXPECT_EQ(Locations(config), r.locations) << r.remaining;
    }
}

// The 1000 MB limit holds only with preallocation. Here 30000 - 40000 - 1500 = -11500 is kept as
// the location's size, and the folder is still proposed.
TEST(PathSelection, WithoutPreallocationANegativeRemainderStillGetsItsLocation)
{
    FakeDrives drives;
    drives.drives = {{"/d/", true, 30000 * kMb}};
    CArchiveConfig config;
    SelectPathsAutomatically(Settings(0, 1048576, 40000), nullptr, config, drives, 2);
    EXPECT_EQ(config.GetIndexFolder(), "/d/svrVideoIndex2");
    EXPECT_EQ(Locations(config), (L{{"/d/svrVideoBase", 30000 - 40000 - 1500}}));
}

TEST(PathSelection, ChosenIndexFolderWithAnArchiveReplacesTheProposal)
{
    FakeFactory factory;
    FakeLocationList existing;
    existing.index = "/d/mine";
    existing.locations = {{"/d/old0", 5000}};
    factory.info.archives["/d/mine"] = &existing;
    FakeDrives drives;
    // Large enough for a proposal of its own, 300000 - 3000 = 297000 MB. The single location of
    // 5000 MB in the result can therefore only come from the archive found at the chosen path.
    drives.drives = {{"/d/", true, 300000 * kMb}};
    CArchiveSettings settings = Settings(1);
    settings.chosenPath = "/d/mine";
    CArchiveConfig config;
    EXPECT_TRUE(SelectPathsAutomatically(settings, &factory.info, config, drives, 0));
    EXPECT_EQ(config.GetIndexFolder(), "/d/mine");
    EXPECT_EQ(Locations(config), (L{{"/d/old0", 5000}}));
    EXPECT_EQ(config.GetRetentionDays(), factory.info.retention);
}

// The modes run one after another on the same configuration, so each starts from what the one
// before left behind. Changing their order changes what the checks prove.
TEST(PathSelection, TheOtherModes)
{
    FakeFactory factory;
    FakeLocationList existing;
    existing.index = "/arch";
    existing.locations = {{"/arch/loc", 77}};
    factory.info.archives["/arch"] = &existing;
    // Left empty, so none of the successes below can come from a drive.
    FakeDrives drives;

    CArchiveConfig config;
    config.SetIndexFolder("/keep");
    config.AddLocation("/keep/l", 1);
    CArchiveSettings s("/nonexistent/zure.ini");

    s.pathMode = kPathModeKeep;
    EXPECT_TRUE(ChooseArchivePaths(s, &factory.info, config, drives, 0));
    EXPECT_EQ(config.GetIndexFolder(), "/keep");

    // This mode takes the index folder and the preallocate flag from the settings and drops the
    // old locations. It succeeds with no location at all.
    s.pathMode = kPathModeOwn;
    s.chosenPath = "/mine";
    s.preallocate = 0;
    EXPECT_TRUE(ChooseArchivePaths(s, &factory.info, config, drives, 0));
    EXPECT_EQ(config.GetIndexFolder(), "/mine");
    EXPECT_EQ(config.GetLocationCount(), 0);
    EXPECT_EQ(config.GetPreallocate(), 0);

    s.pathMode = kPathModeExisting;
    s.chosenPath = "/arch";
    EXPECT_TRUE(ChooseArchivePaths(s, &factory.info, config, drives, 0));
    EXPECT_EQ(Locations(config), (L{{"/arch/loc", 77}}));

    // A failed open still moves the index folder to the chosen path, so callers must look at the
    // answer and not at the folder.
    s.chosenPath = "/nothing";
    EXPECT_FALSE(ChooseArchivePaths(s, &factory.info, config, drives, 0));
    EXPECT_EQ(config.GetIndexFolder(), "/nothing");
    // Without an info object an existing archive cannot be read, so the answer is false.
    EXPECT_FALSE(ChooseArchivePaths(s, nullptr, config, drives, 0));

    // A number outside the known modes is refused.
    s.pathMode = 4;
    EXPECT_FALSE(ChooseArchivePaths(s, &factory.info, config, drives, 0));
}

// Two proposals over the same drives: the same folders; the sizes may differ
// by what other programs wrote on the machine's disks in between.
static void ExpectSameProposal(const CArchiveConfig& a, const CArchiveConfig& b)
{
    EXPECT_EQ(a.GetIndexFolder(), b.GetIndexFolder());
    // Stops the helper before the loop could ask for a location that the other configuration does
    // not have. It leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.GetLocationCount(), b.GetLocationCount());
    for (int i = 0; i < a.GetLocationCount(); ++i) {
        EXPECT_EQ(a.GetLocationPath(i), b.GetLocationPath(i));
        EXPECT_LE(std::llabs(a.GetLocationSize(i) - b.GetLocationSize(i)), 512) << a.GetLocationPath(i);
    }
}

// The three-argument forms work over this machine's drives and name the
// folders after the server instance of zure.ini: they propose exactly what
// the drive-list form proposes with those two.
TEST(PathSelection, MachineFormsUseTheMachinesDrivesAndTheServerInstance)
{
    TempFolder folder;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the instance is read from it.
    std::ofstream(folder.Path("zure.ini")) << "[ZURE]\nzure.instance=2\n";
    SetProgramFolderOverride(folder.Path());
    ASSERT_EQ(GetServerInstance(), 2);
    const auto machine = CreateMachineDriveList();

    for (int preallocate : {0, 1}) {
        const CArchiveSettings s = Settings(preallocate);
        CArchiveConfig viaMachine, viaList;
        // Whether anything is found depends on the disks of the machine running the test, so the
        // two forms are compared with each other and not with fixed values.
        const bool found = SelectPathsAutomatically(s, nullptr, viaMachine);
        EXPECT_EQ(found, SelectPathsAutomatically(s, nullptr, viaList, *machine, 2)) << preallocate;
        ExpectSameProposal(viaMachine, viaList);
        // On a machine without a candidate drive there is no index folder to look at.
        if (found) {
            EXPECT_NE(viaMachine.GetIndexFolder().find("svrVideoIndex2"), std::string::npos)
                << viaMachine.GetIndexFolder();
        }

        // The settings ask for the automatic mode, so choosing has to lead to the same proposal as
        // selecting directly.
        CArchiveConfig chosen;
        EXPECT_EQ(ChooseArchivePaths(s, nullptr, chosen), found) << preallocate;
        ExpectSameProposal(chosen, viaList);
    }

    // The modes that do not look at the drives answer as before.
    CArchiveSettings own("/nonexistent/zure.ini");
    own.pathMode = kPathModeOwn;
    own.chosenPath = "/mine";
    CArchiveConfig config;
    // An old location, there to show that the call empties the list.
    config.AddLocation("/old", 1);
    EXPECT_TRUE(ChooseArchivePaths(own, nullptr, config));
    EXPECT_EQ(config.GetIndexFolder(), "/mine");
    EXPECT_EQ(config.GetLocationCount(), 0);
    own.pathMode = 9;
    EXPECT_FALSE(ChooseArchivePaths(own, nullptr, config));
    // Takes the override back, so that later tests in the same process do not keep reading this
    // test's folder.
    SetProgramFolderOverride("");
}

// Compared with the machine's own drive list because the root differs between machines. An empty
// root is accepted; any other must end in a slash.
TEST(PathSelection, WindowsDriveRootIsTheSystemDrivesRoot)
{
    const std::string expected = CreateMachineDriveList()->GetSystemDriveRoot();
    std::string root = "stale";
    GetWindowsDriveRoot(root);
    EXPECT_EQ(root, expected) << "the out string is replaced, also by an empty root";
    EXPECT_EQ(GetWindowsDriveRoot(), expected);
    EXPECT_TRUE(root.empty() || root.back() == '/') << root;
}

// Parsing and filtering are separate steps. The parser keeps the eight well-formed lines and drops
// the broken one; IsLocalDiskMount then leaves the ext4, xfs and vfat mounts and rejects proc,
// nfs4, iso9660, squashfs and tmpfs.
TEST(DriveList, MountInfoKeepsLocalDisksOnly)
{
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:21 / /proc rw - proc proc rw\n"
        "24 22 8:17 / /mnt/my\\040data rw shared:2 - xfs /dev/sdb1 rw\n"
        "25 22 0:45 / /net rw - nfs4 server:/export rw\n"
        "26 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
        "27 22 7:0 / /snap/x ro - squashfs /dev/loop0 ro\n"
        "28 22 0:30 / /tmp rw - tmpfs tmpfs rw\n"
        "29 22 8:33 / /media/usb rw - vfat /dev/sdc1 rw\n"
        "broken line\n";
    const auto entries = ParseMountInfo(text);
    // An assertion that ends the test, because entry 2 is read right after it.
    ASSERT_EQ(entries.size(), 8u);
    // The mount table writes a space as the octal escape \040, which the parser has to turn back
    // into a space.
    EXPECT_EQ(entries[2].mountPoint, "/mnt/my data");
    EXPECT_EQ(entries[2].major, 8u);
    EXPECT_EQ(entries[2].minor, 17u);
    std::vector<std::string> local;
    for (const MountEntry& e : entries)
        if (IsLocalDiskMount(e))
            local.push_back(e.mountPoint);
    EXPECT_EQ(local, (std::vector<std::string>{"/", "/mnt/my data", "/media/usb"}));
}

// Runs on the real machine, so it checks rules and not names. An empty drive list passes, since
// the loop then has nothing to check.
TEST(DriveList, MachineDrivesHaveRootsEndingInASlash)
{
    const auto drives = CreateMachineDriveList();
    for (const ArchiveDrive& d : drives->GetDrives()) {
        // Must come first: back() on an empty string is undefined.
        ASSERT_FALSE(d.root.empty());
        EXPECT_EQ(d.root.back(), '/') << d.root;
        ULONGLONG bytes = 0;
        EXPECT_TRUE(drives->GetFreeBytes(d.root, &bytes)) << d.root;
    }
    const std::string system = drives->GetSystemDriveRoot();
    EXPECT_TRUE(system.empty() || system.back() == '/');
}
