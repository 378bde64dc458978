// The workspace: its module objects, the registered archive path per
// archive type, and opening an archive into the configuration.

#include "FakeArchive.h"
#include "TestEnv.h"
#include "archive/core/ArchiveWorkspace.h"

#include <gtest/gtest.h>

using namespace archtest;

// The workspace asks for its three objects while it is being built, and the vector comparison
// checks the order of the requests as well as their kinds. The inner block ends the workspace's
// life early, so that the reference counts can be read again while the fakes still exist.
TEST(ArchiveWorkspace, MakesInfoBuilderRepairAndReleasesThem)
{
    // Declared outside the block because the three fakes are members of the factory and have to
    // outlive the workspace that releases them.
    FakeFactory factory;
    {
        CArchiveWorkspace ws(&factory, nullptr, kArchiveTypeClient, CArchiveSettings("/nonexistent/zure.ini"));
        EXPECT_EQ(factory.kinds, (std::vector<LONG>{kArchiveKindInfo, kArchiveKindBuilder, kArchiveKindRepair}));
        EXPECT_EQ(factory.info.GetRefCount(), 1);
        EXPECT_EQ(factory.builder.GetRefCount(), 1);
        EXPECT_EQ(factory.repair.GetRefCount(), 1);
        EXPECT_EQ(ws.Config().GetPreallocate(), 1);
        EXPECT_EQ(ws.Config().GetRetentionDays(), 0);
    }
    // CreateObject added one reference per object, so zero here means that the workspace gave each
    // one back exactly once.
    EXPECT_EQ(factory.info.GetRefCount(), 0);
    EXPECT_EQ(factory.builder.GetRefCount(), 0);
    EXPECT_EQ(factory.repair.GetRefCount(), 0);

    // Without a factory there is no info object to ask, so opening a path has to answer false.
    CArchiveWorkspace none(nullptr, nullptr, kArchiveTypeClient, CArchiveSettings("/nonexistent/zure.ini"));
    EXPECT_EQ(none.GetInfo(), nullptr);
    EXPECT_FALSE(none.OpenAt("/anything"));
}

TEST(ArchiveWorkspace, ArchivePathIsRegisteredPerArchiveType)
{
    // Declared first and therefore destroyed last, after the three workspaces that register paths
    // while it is in place.
    ScopedRegistry registry;
    FakeFactory factory;
    CArchiveWorkspace server(&factory, nullptr, kArchiveTypeServer, CArchiveSettings("/nonexistent/zure.ini"));
    CArchiveWorkspace client(&factory, nullptr, kArchiveTypeClient, CArchiveSettings("/nonexistent/zure.ini"));
    CArchiveWorkspace none(&factory, nullptr, kArchiveTypeNone, CArchiveSettings("/nonexistent/zure.ini"));
    EXPECT_EQ(server.GetArchivesPath(), "");
    server.SetArchivesPath("/srv/idx");
    client.SetArchivesPath("/home/u/idx");
    // The none type has no registered place: setting a path is accepted without effect, and
    // reading it back gives empty text.
    none.SetArchivesPath("/nowhere");
    EXPECT_EQ(server.GetArchivesPath(), "/srv/idx");
    EXPECT_EQ(client.GetArchivesPath(), "/home/u/idx");
    EXPECT_EQ(none.GetArchivesPath(), "");
    std::string path = "stale";
    client.GetArchivesPath(path);
    EXPECT_EQ(path, "/home/u/idx");
    none.GetArchivesPath(path);
    EXPECT_EQ(path, "") << "the out form empties the text when nothing is registered";
}

TEST(ArchiveWorkspace, OpenAtReplacesTheConfigurationOnlyForAnArchiveWithLocations)
{
    FakeFactory factory;
    FakeLocationList full, bare;
    // The two archives give two different refusals: "/bare" can be opened but lists no locations,
    // while "/missing" is not in the map at all, so FakeInfo::Open answers 0.
    full.index = "/full";
    full.locations = {{"/full/l0", 10}};
    bare.index = "/bare";
    factory.info.archives["/full"] = &full;
    factory.info.archives["/bare"] = &bare;
    CArchiveWorkspace ws(&factory, nullptr, kArchiveTypeClient, CArchiveSettings("/nonexistent/zure.ini"));
    // A configuration set beforehand makes it visible that a refused open leaves both the index
    // folder and the locations alone.
    ws.Config().SetIndexFolder("/mine");
    ws.Config().AddLocation("/mine/l", 1);

    EXPECT_FALSE(ws.OpenAt("/bare"));
    EXPECT_EQ(ws.Config().GetIndexFolder(), "/mine");
    EXPECT_FALSE(ws.OpenAt("/missing"));
    EXPECT_EQ(ws.Config().GetLocationCount(), 1);

    // The first location is now the archive's own, so "/mine/l" was replaced and not merely added
    // to.
    EXPECT_TRUE(ws.OpenAt("/full"));
    EXPECT_EQ(ws.Config().GetIndexFolder(), "/full");
    EXPECT_EQ(ws.Config().GetLocationPath(0), "/full/l0");
    EXPECT_EQ(ws.Config().GetRetentionDays(), factory.info.retention);
}
