// The module library as the client and the archive tool load it.
#include "framework/DllManager.h"
#include "framework/interfaces/LocalRecording.h"
#include "modules/arch/tests/ArchiveTestEnv.h"

using namespace archtest;

namespace {

// Loads the built module library afresh for each test and hands out its objects through the
// factory, so the tests cross the same interface boundary as a real caller.
class ArchiveModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager is a member of the fixture and not a heap object, so it must not delete
        // itself when its last reference goes.
        m_dlls.SetDeleteOnLastRelease(FALSE);
        m_dlls.LoadByMask(CDllManager::DefaultModuleFolder().c_str(), "zemx_module_arch.so", 0, 0, nullptr, -1);
        ASSERT_EQ(m_dlls.GetCount(), 1);
        m_factory = static_cast<IArchiveFactory*>(m_dlls.FindInterface(&IID_IArchiveFactory));
        m_texts = static_cast<IErrorTextProvider*>(m_dlls.FindInterface(&IID_IErrorTextProvider));
        ASSERT_NE(m_factory, nullptr);
        ASSERT_NE(m_texts, nullptr);
    }
    // m_factory and m_texts point into the library and dangle after this, so a test must release
    // every object it made before it ends.
    void TearDown() override { m_dlls.UnloadAll(); }

    // Returns an object holding one reference, which the caller must release: QueryInterface adds
    // one and the factory's own is dropped. Null when the factory does not know the kind or the
    // object does not have the interface.
    template <class T>
    T* Make(LONG kind, const IID& iid)
    {
        IUnknown* object = m_factory->CreateObject(kind, nullptr);
        if (!object)
            return nullptr;
        T* itf = nullptr;
        object->QueryInterface(iid, reinterpret_cast<void**>(&itf));
        object->Release();
        return itf;
    }

    CDllManager m_dlls;
    IArchiveFactory* m_factory = nullptr;
    IErrorTextProvider* m_texts = nullptr;
};

} // namespace

TEST_F(ArchiveModuleTest, FactoryMakesEachKindAndNothingElse)
{
    struct Case {
        LONG kind;
        const IID& iid;
    } cases[] = {{0, IID_IClientArchive}, {1, IID_IArchiveRepair}, {2, IID_IArchiveBuilder}, {7, IID_IArchiveInfo}};
    for (const Case& c : cases) {
        // Asking for the specific interface but holding it as IUnknown is enough here, since every
        // COM interface begins with the IUnknown methods and only Release is called.
        IUnknown* object = Make<IUnknown>(c.kind, c.iid);
        ASSERT_NE(object, nullptr) << c.kind;
        object->Release();
    }
    for (LONG kind : {3, 4, 5, 6, 8, -1})
        EXPECT_EQ(m_factory->CreateObject(kind, nullptr), nullptr) << kind;
}

TEST_F(ArchiveModuleTest, EveryResultHasItsOwnText)
{
    // 12345 is none of the codes below, so its text is the fallback. A code that gets this same
    // text has none of its own.
    const std::u16string unknown = m_texts->GetText(0, 12345);
    std::vector<std::u16string> seen;
    for (LONG code : {kArchiveErrFolder, kArchiveErrCancelled, kArchiveErrInUse, kArchiveErrDamaged,
                      kArchiveErrNoObject, kArchiveErrNoSpace, kArchiveErrNoFolder, kArchiveErrPathTooLong,
                      kArchiveErrNoLocation, kArchiveErrLocationExists, kArchiveErrNotOpen, kArchiveErrIo,
                      kArchiveErrNoArchive, kArchiveErrForeignLocation, kArchiveErrBadArgument,
                      kArchiveErrNotRebuilt}) {
        const std::u16string text = m_texts->GetText(0, code);
        EXPECT_NE(text, unknown) << code;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << code;
        seen.push_back(text);
    }
}

TEST_F(ArchiveModuleTest, ARepairThatCannotRebuildALocationNamesItInItsResultText)
{
    TempTree tree;
    BuildArchive(tree);
    // The folder goes after the index was written, so the index still names a location that no
    // longer exists.
    fs::remove_all(tree.Loc(2));
    auto* repair = Make<IArchiveRepair>(kArchiveKindRepair, IID_IArchiveRepair);
    ASSERT_NE(repair, nullptr);
    RecordingLog log;
    ASSERT_EQ(repair->Open(tree.Index().c_str(), 0, &log), kArchiveOk);
    EXPECT_NE(repair->IsCorrupted(0), 0);
    EXPECT_EQ(repair->RepairIndex(nullptr), kArchiveErrNotRebuilt);
    repair->Close();
    repair->Release();
    // Fetched after the repair object is closed and released: the text with the location's name
    // must outlive the object that produced it.
    const std::u16string text = m_texts->GetText(0, kArchiveErrNotRebuilt);
    const std::string path = tree.Loc(2);
    // The path is widened byte by byte, which is right for plain ASCII paths only.
    EXPECT_NE(text.find(std::u16string(path.begin(), path.end()) + u": the folder is missing"), std::u16string::npos);
}

TEST_F(ArchiveModuleTest, BuildRecordAndReadTheConfigurationThroughTheInterfaces)
{
    TempTree tree;
    IArchiveBuilder* builder = Make<IArchiveBuilder>(kArchiveKindBuilder, IID_IArchiveBuilder);
    ASSERT_NE(builder, nullptr);
    RecordingLog log;
    CountingProgress progress;
    builder->SetCallback(&progress);
    ASSERT_EQ(builder->Open(tree.Index().c_str(), 1, &log), kArchiveOk);
    ASSERT_EQ(builder->SetRetentionDays(14), kArchiveOk);
    ASSERT_EQ(builder->SetPreallocate(1), kArchiveOk);
    ASSERT_EQ(builder->AddLocation(tree.Loc(1).c_str()), kArchiveOk);
    ASSERT_EQ(builder->Preallocate(tree.Loc(1).c_str(), 32, 1), kArchiveOk);
    EXPECT_FALSE(progress.reports.empty());
    IArchiveLocationList* list = builder->GetLocations();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetSize(0), 32);
    // Too short for the path. The call must report that instead of handing back a cut path; an
    // index past the one entry is a different error.
    char small[4];
    EXPECT_EQ(list->GetPath(0, small, sizeof small), kArchiveErrPathTooLong);
    EXPECT_EQ(list->GetPath(5, small, sizeof small), kArchiveErrBadArgument);
    ASSERT_EQ(builder->Close(), kArchiveOk);
    EXPECT_FALSE(log.events.empty());
    builder->Release();

    IClientArchive* client = Make<IClientArchive>(kArchiveKindClient, IID_IClientArchive);
    ASSERT_NE(client, nullptr);
    // Before Open there is no archive to ask, and the answer is 0, not a failure.
    EXPECT_EQ(client->GetOldestTime(), 0);
    ASSERT_EQ(client->Open(tree.Index().c_str(), 0, 1, 0, nullptr, 0, 0), kArchiveOk);
    ILocalRecordArchive* recording = nullptr;
    ASSERT_EQ(client->QueryInterface(IID_ILocalRecordArchive, reinterpret_cast<void**>(&recording)), S_OK);
    // A channel index out of range gives null, so a caller with an unchecked index must test the
    // result before asking for the writer.
    EXPECT_EQ(recording->GetRecordingChannel(-1), nullptr);
    EXPECT_EQ(recording->GetRecordingChannel(2048), nullptr);
    ILocalRecordWriter* writer = recording->GetRecordingChannel(65)->GetWriter();
    TestFrame frame(65, 0, 4000, 133'000'000'000'000'000LL);
    EXPECT_FALSE(writer->WriteFrame(frame.Get())); // not started
    ASSERT_EQ(client->Start(), kArchiveOk);
    EXPECT_TRUE(writer->WriteFrame(frame.Get()));
    // The frame's segment is still open at this point; the time query must count it without
    // waiting for Close.
    EXPECT_EQ(client->GetOldestTime(), 133'000'000'000'000'000LL);

    // A second client of the same archive: another writer.
    IClientArchive* second = Make<IClientArchive>(kArchiveKindClient, IID_IClientArchive);
    // An flock belongs to the open file description and not to the process, so the second client
    // is refused although it runs in the same process.
    EXPECT_EQ(second->Open(tree.Index().c_str(), 0, 1, 0, nullptr, 0, 0), kArchiveErrInUse);
    second->Release();
    recording->Release();
    ASSERT_EQ(client->Close(), kArchiveOk);
    client->Release();

    IArchiveInfo* info = Make<IArchiveInfo>(kArchiveKindInfo, IID_IArchiveInfo);
    ASSERT_NE(info, nullptr);
    // Info reports success as non-zero and failure as 0, unlike the Open of the builder, client
    // and repair objects, which return a result code.
    EXPECT_EQ(info->Open(tree.Path("nothing").c_str()), 0);
    ASSERT_NE(info->Open(tree.Index().c_str()), 0);
    EXPECT_EQ(info->GetRetentionDays(), 14);
    EXPECT_EQ(info->GetPreallocate(), 1);
    char path[kArchivePathMax];
    ASSERT_EQ(info->GetLocations()->GetPath(0, path, sizeof path), kArchiveOk);
    EXPECT_EQ(std::string(path), tree.Loc(1));
    ASSERT_EQ(info->GetLocations()->GetIndexFolder(path, sizeof path), kArchiveOk);
    EXPECT_EQ(std::string(path), tree.Index());
    LONG files = 0;
    LONGLONG bytes = 0;
    ASSERT_EQ(info->Examine(tree.Loc(1).c_str(), &files, &bytes, nullptr), kArchiveOk);
    // The 32 MB were built as two chunk files. One frame lies in one chunk, so the count includes
    // a file without frames; the bytes exceed 4000 because the record around the payload counts
    // too.
    EXPECT_EQ(files, 2);
    EXPECT_GT(bytes, 4000);
    info->Release();
}

TEST_F(ArchiveModuleTest, PathsOverThePlatformLimitAreRefusedNotCut)
{
    const std::string longPath(static_cast<size_t>(kArchivePathMax) + 10, 'a');
    IArchiveBuilder* builder = Make<IArchiveBuilder>(kArchiveKindBuilder, IID_IArchiveBuilder);
    // A failed Open leaves the object closed, which is why AddLocation and, further down, Start
    // answer kArchiveErrNotOpen.
    EXPECT_EQ(builder->Open(longPath.c_str(), 1, nullptr), kArchiveErrPathTooLong);
    EXPECT_EQ(builder->Open(nullptr, 1, nullptr), kArchiveErrBadArgument);
    EXPECT_EQ(builder->AddLocation("/tmp"), kArchiveErrNotOpen);
    builder->Release();
    IClientArchive* client = Make<IClientArchive>(kArchiveKindClient, IID_IClientArchive);
    EXPECT_EQ(client->Open(longPath.c_str(), 0, 1, 0, nullptr, 0, 0), kArchiveErrPathTooLong);
    EXPECT_EQ(client->Start(), kArchiveErrNotOpen);
    client->Release();
}

TEST_F(ArchiveModuleTest, ClientOpenOfAMissingOrDamagedArchive)
{
    TempTree tree;
    IClientArchive* client = Make<IClientArchive>(kArchiveKindClient, IID_IClientArchive);
    EXPECT_EQ(client->Open(tree.Index().c_str(), 0, 1, 0, nullptr, 0, 0), kArchiveErrNoArchive);
    // A file that is present but unreadable must be told apart from no file at all. The same
    // client object is used again, so a refused Open must not block the next one.
    WriteBytes(tree.Index() + "/archive.idx", std::vector<BYTE>(300, 0x5A));
    EXPECT_EQ(client->Open(tree.Index().c_str(), 0, 1, 0, nullptr, 0, 0), kArchiveErrDamaged);
    client->Release();
}
