// The application object tree: its shape, the child list's order rules,
// Init and Uninit in order with the services and video threads, and the
// whole tree's settings (default pass and settings sets) through a temporary
// registry.

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/CameraSettings.h"
#include "client/core/CameraState.h"
#include "client/dome/DomeControl.h"
#include "client/core/tests/ModelTestSupport.h"
#include "framework/Md5.h"
#include "framework/RegStorage.h"
#include "framework/TaskThreadPool.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/base/CodePage.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/SystemInfo.h"
#include "platform/sys/PrivateProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A leaf that records what the list asks of it.
class CRecordingNode : public CAppNode {
public:
    // The log is held by reference, so it must outlive the node. The node has no parent, which
    // lets it sit on the stack and be handed to a list that is under test on its own.
    CRecordingNode(std::vector<std::string>& log, const char* name, BOOL initResult = TRUE)
        : CAppNode(nullptr, nullptr, AnsiToWide(name)), m_log(log), m_initResult(initResult)
    {
    }
    BOOL Init() override
    {
        m_log.push_back("init " + WideToAnsi(GetName()));
        // The flag goes up even when the node is told to report failure, so a test can tell "was
        // asked" from "said yes".
        m_bInitialized = TRUE;
        return m_initResult;
    }
    BOOL Uninit() override
    {
        m_log.push_back("uninit " + WideToAnsi(GetName()));
        m_bInitialized = FALSE;
        return TRUE;
    }
    BOOL Load(const WCHAR* path) override
    {
        m_log.push_back("load " + WideToAnsi(path));
        return TRUE;
    }
    BOOL Save(const WCHAR* path) override
    {
        m_log.push_back("save " + WideToAnsi(path));
        // Save shares its result with Init: a node built with FALSE fails both, while its Uninit
        // and Load still succeed.
        return m_initResult;
    }

private:
    std::vector<std::string>& m_log;
    BOOL m_initResult;
};

// Video threads that count their starts and stops and hand out distinct
// queue addresses.
struct CVideoThreadLog {
    int started = 0;
    int stopped = 0;
    // Raised in the constructor and lowered in the destructor, so zero means that each fake made
    // so far has also been destroyed, which the stop count alone does not show.
    int alive = 0;
};

// Stands in for a real video thread: no thread runs, and the counters go to a log owned by the
// fixture, which must outlive the object.
class CFakeVideoThread : public IVideoThread {
public:
    CFakeVideoThread(CVideoThreadLog& log, int index) : m_log(log), m_index(index) { ++m_log.alive; }
    ~CFakeVideoThread() override { --m_log.alive; }
    BOOL Start() override
    {
        ++m_log.started;
        return TRUE;
    }
    void Stop() override { ++m_log.stopped; }
    // The result is a made-up address to compare, not to dereference: index 0 gives 0x1000 and
    // index 2 gives 0x1020. The base keeps it from being null even for the first thread, so a null
    // queue can mean "not bound".
    IFrameQueueEx* GetQueue() override { return reinterpret_cast<IFrameQueueEx*>(0x1000 + 0x10 * m_index); }

private:
    CVideoThreadLog& m_log;
    int m_index;
};

// Gives each test its own settings root and fake video threads. The factories and the text source
// are set through static or free functions, so they outlast a test unless TearDown clears them.
class AppTreeTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        // The lambda captures the fixture, so it must not be called once the fixture is gone;
        // TearDown removes it for that reason. The index keeps counting across holders within one
        // test, so later threads get new queue addresses.
        SetVideoThreadFactory([this] {
            return std::make_unique<CFakeVideoThread>(m_threads, m_nextThread++);
        });
    }
    void TearDown() override
    {
        // The hooks are dropped before the base class takes down the settings environment, since
        // they may refer to locals of the finished test or to this fixture.
        SetVideoThreadFactory(nullptr);
        SetAppcExtensionFactory(nullptr);
        CAppcCore::SetTextSource(nullptr);
        SettingsTest::TearDown();
    }

    CAppEnvironment m_environment;
    CVideoThreadLog m_threads;
    int m_nextThread = 0;
};

// Accepts null so that a failed lookup shows up as a readable mismatch rather than a crash.
std::string Name(IAppObject* node) { return node ? WideToAnsi(node->GetName()) : "(null)"; }

} // namespace

TEST(AppObjectList, OrderOfInitUninitLoadAndSave)
{
    std::vector<std::string> log;
    // The middle node fails on purpose, so the test can see whether its neighbours on both sides
    // are still served.
    CRecordingNode a(log, "a"), b(log, "b", FALSE), c(log, "c");
    CAppObjectList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    EXPECT_EQ(list.InitAll(), FALSE);
    // One failed node makes the result FALSE, but the walk goes on: c is initialized after b has
    // failed, and the list counts as initialized, so it can be taken down normally.
    EXPECT_TRUE(list.IsInitialized());
    EXPECT_TRUE(c.IsInitialized());
    EXPECT_EQ(list.UninitAll(), TRUE);
    EXPECT_FALSE(list.IsInitialized());
    EXPECT_EQ(list.LoadAll(u"set007"), TRUE);
    // An empty prefix still gets the separator, which is why the expected save paths start with a
    // backslash. The failure of b is reported, yet a is saved after it.
    EXPECT_EQ(list.SaveAll(u""), FALSE);
    // Init and Load run in the order of adding, Uninit and Save in reverse. The result of one pass
    // does not cut it short, so all three nodes appear in each group.
    const std::vector<std::string> expected = {
        "init a",          "init b",          "init c",          "uninit c",  "uninit b",  "uninit a",
        "load set007\\a",  "load set007\\b",  "load set007\\c",  "save \\c",  "save \\b",  "save \\a"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(2), &c);
}

// Checks the shape right after construction, with no Init: child order, names, parents and what
// each lookup returns out of range.
TEST_F(AppTreeTest, TheWholeTreeIsBuiltAtOnce)
{
    CAppcHolder holder(&m_environment);
    EXPECT_EQ(GetAppCoreHolder(), &holder);
    CAppc* root = holder.GetAppc();
    EXPECT_EQ(Name(root), "appc");
    EXPECT_EQ(root->GetParent(), nullptr);
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(Name(root->GetChild(0)), "core");
    EXPECT_EQ(Name(root->GetChild(1)), "gui");
    EXPECT_EQ(root->GetChild(-1), nullptr);
    EXPECT_EQ(root->GetChild(2), nullptr);

    CAppcCore* core = root->GetCore();
    EXPECT_EQ(Name(core->GetChild(0)), "module");
    EXPECT_EQ(Name(core->GetChild(1)), "module");
    EXPECT_EQ(Name(core->GetChild(2)), "network");
    CAppcCoreNetwork* network = core->GetNetwork();
    // One events node plus 64 connections. The events node comes first, so a connection's child
    // index is its own index plus one: child 64 is connection063.
    ASSERT_EQ(network->GetChildCount(), 65);
    EXPECT_EQ(Name(network->GetChild(0)), "network_events");
    EXPECT_EQ(Name(network->GetChild(64)), "connection063");
    EXPECT_EQ(network->GetConnection(64), nullptr);
    EXPECT_EQ(network->GetConnection(-1), nullptr);

    int cameras = 0, inputs = 0, outputs = 0, channels = 0;
    for (int i = 0; i < 64; ++i) {
        CAppcCoreConnectionState* state = network->GetConnection(i)->GetState();
        ASSERT_EQ(state->GetChildCount(), 3);
        EXPECT_EQ(Name(state->GetChild(0)), "inout");
        EXPECT_EQ(Name(state->GetChild(1)), "video");
        EXPECT_EQ(Name(state->GetChild(2)), "audio");
        for (int j = 0; j < 32; ++j) {
            // Each comparison adds 0 or 1, so one missing object among the 64 * 32 = 2048 slots
            // lowers the total. Counting avoids thousands of separate checks.
            cameras += state->GetVideo()->GetCamera(j) != nullptr;
            inputs += state->GetInout()->GetInput(j) != nullptr;
            outputs += state->GetInout()->GetOutput(j) != nullptr;
            channels += state->GetAudio()->GetChannel(j) != nullptr;
        }
        EXPECT_EQ(state->GetVideo()->GetCamera(32), nullptr);
        EXPECT_EQ(state->GetVideo()->GetCamera(-1), nullptr);
    }
    EXPECT_EQ(cameras, 2048);
    EXPECT_EQ(inputs + outputs + channels, 3 * 2048);
    EXPECT_EQ(Name(core->GetCamera(2, 5)), "camera005");
    // The three steps up go from the camera through video and state to the connection.
    EXPECT_EQ(Name(core->GetCamera(2, 5)->GetParent()->GetParent()->GetParent()), "connection002");
    EXPECT_EQ(core->GetCamera(-1, 0), nullptr);
    EXPECT_EQ(core->GetCamera(0, -1), nullptr);
    EXPECT_EQ(core->GetCamera(64, 0), nullptr);
    EXPECT_EQ(core->GetAudioChannel(0, 32), nullptr);
    // The 32 inputs come first in the inout node, as children 0 to 31, so child 40 already lies
    // among the outputs.
    EXPECT_EQ(Name(network->GetConnection(0)->GetState()->GetInout()->GetChild(40)), "output");
    EXPECT_EQ(Name(network->GetConnection(0)->GetState()->GetInout()->GetChild(31)), "input031");
    EXPECT_EQ(Name(root->GetGui()->GetChild(0)), "sound");
    EXPECT_EQ(Name(root->GetGui()->GetChild(1)), "display");

    std::string chain;
    BuildAppObjectPath(chain, core->GetSystem());
    EXPECT_EQ(chain, "\\appc\\core\\module");
}

// Nodes below the root refuse even the base interface, while the root hands out IApp.
TEST_F(AppTreeTest, OnlyTheRootAnswersQueries)
{
    CAppcHolder holder(&m_environment);
    CAppc* root = holder.GetAppc();
    // Starts out non-null, so the check below proves that a refused query clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    IAppObject* node = root->GetCore()->GetNetwork();
    EXPECT_EQ(node->QueryInterface(IID_IAppObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Both calls return 1: a reference taken on an inner node does not change its count, so its
    // lifetime does not follow from AddRef and Release.
    EXPECT_EQ(node->AddRef(), 1u);
    EXPECT_EQ(node->Release(), 1u);
    ASSERT_EQ(root->QueryInterface(IID_IApp, &out), S_OK);
    EXPECT_EQ(out, static_cast<IApp*>(root));
    // Gives back the reference taken by the successful query.
    root->Release();
    EXPECT_EQ(root->QueryInterface(IID_IApp, nullptr), E_POINTER);
    EXPECT_EQ(root->QueryInterface(IID_ICallback, &out), E_NOINTERFACE);
}

TEST_F(AppTreeTest, InitAndUninitInOrder)
{
    // The file has to be in place before the holder is made, because building the tree already
    // reads it.
    WriteZureIni("[ZEMC]\nvideo_threads=3\n");
    CAppcHolder holder(&m_environment);
    CAppc* root = holder.GetAppc();
    CAppcCore* core = root->GetCore();
    EXPECT_EQ(root->GetThreadPool()->IsRunning(), FALSE);
    EXPECT_TRUE(holder.Init());
    EXPECT_TRUE(root->IsInitialized());
    EXPECT_TRUE(root->GetThreadPool()->IsRunning());
    EXPECT_EQ(m_threads.started, 3);
    EXPECT_EQ(core->GetVideoThreadCount(), 3);
    // Cameras were bound while the threads existed: (connection + camera) mod 3.
    EXPECT_EQ(core->GetCamera(0, 5)->GetFrameQueue(), core->GetVideoQueue(0, 5));
    // With three threads, (0 + 5) mod 3 and (1 + 4) mod 3 are both 2, so these cameras share a
    // queue, while (0 + 6) mod 3 is 0 and gives another. The last camera, 63 + 31 = 94, lands on
    // thread 1.
    EXPECT_EQ(core->GetCamera(0, 5)->GetFrameQueue(), core->GetCamera(1, 4)->GetFrameQueue());
    EXPECT_NE(core->GetCamera(0, 5)->GetFrameQueue(), core->GetCamera(0, 6)->GetFrameQueue());
    EXPECT_NE(core->GetCamera(63, 31)->GetFrameQueue(), nullptr);
    EXPECT_EQ(core->GetVideoQueue(-1, 0), nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(core->GetNetwork()->GetConnection(i)->GetStatus()->GetConnectionIndex(), i);
    EXPECT_TRUE(core->GetCamera(63, 31)->IsInitialized());
    EXPECT_TRUE(root->GetGui()->GetDisplay()->IsInitialized());

    EXPECT_TRUE(holder.Uninit());
    EXPECT_FALSE(root->IsInitialized());
    EXPECT_FALSE(core->GetCamera(0, 0)->IsInitialized());
    // The cameras let go of their queues at Uninit. The threads are destroyed there too, so a
    // pointer kept past this point would dangle.
    EXPECT_EQ(core->GetCamera(0, 5)->GetFrameQueue(), nullptr);
    EXPECT_EQ(m_threads.stopped, 3);
    EXPECT_EQ(m_threads.alive, 0);
    EXPECT_EQ(core->GetVideoThreadCount(), 0);
}

TEST_F(AppTreeTest, VideoThreadCountFromZureIni)
{
    struct Case {
        const char* ini;
        int expected;
    } cases[] = {{"[ZEMC]\nvideo_threads=3\n", 3}, {"[ZEMC]\nvideo_threads=1\n", 1}};
    for (const Case& c : cases) {
        WriteZureIni(c.ini);
        CAppcHolder holder(&m_environment);
        holder.Init();
        // The count is read between Init and Uninit because Uninit brings it back to zero.
        EXPECT_EQ(holder.GetAppc()->GetCore()->GetVideoThreadCount(), c.expected) << c.ini;
        holder.Uninit();
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // Zero, a negative number and a missing key all fall back to one thread per processor.
    for (const char* ini : {"[ZEMC]\nvideo_threads=0\n", "[ZEMC]\nvideo_threads=-4\n", "[ZURE]\n"}) {
        WriteZureIni(ini);
        CAppcHolder holder(&m_environment);
        holder.Init();
        EXPECT_EQ(holder.GetAppc()->GetCore()->GetVideoThreadCount(), int(info.dwNumberOfProcessors)) << ini;
        holder.Uninit();
    }
}

// Building the tree reads zure.ini for every camera of every connection
// slot: a large file is parsed once for all of them, not once a read (a
// 1 MB file made the start take 45 s, a 35 MB one kept it from ending).
TEST_F(AppTreeTest, ALargeZureIniIsParsedOnceWhileTheTreeIsBuilt)
{
    std::string ini = "[ZEMC]\nvideo_threads=2\n";
    // Sections of 16 keys are added until the text passes 1 MiB (1 << 20 bytes); the check is made
    // once a section, so the file ends up slightly larger.
    for (int section = 0; ini.size() < (1u << 20); ++section) {
        ini += "[SITE_" + std::to_string(section) + "]\n";
        for (int key = 0; key < 16; ++key)
            ini += "key_" + std::to_string(key) + "=" + std::to_string(section) + "\n";
    }
    WriteZureIni(ini);
    // The counter runs for the whole process, so the test compares a difference. It is read before
    // the holder is made, so reads during construction are included.
    const uint64_t before = zem::sys::GetProfileParseCount();
    CAppcHolder holder(&m_environment);
    ASSERT_TRUE(holder.Init());
    EXPECT_EQ(holder.GetAppc()->GetCore()->GetVideoThreadCount(), 2);
    holder.Uninit();
    EXPECT_EQ(zem::sys::GetProfileParseCount() - before, 1u);
}

TEST_F(AppTreeTest, ConnectionProgressTextsAndLocalRecordingSlots)
{
    // The stub turns a text id into "text" plus the number, so the checks below show which id was
    // chosen without any resource file.
    CAppcCore::SetTextSource([](UINT id) { return "text" + std::to_string(id); });
    CAppcHolder holder(&m_environment);
    CAppcCore* core = holder.GetAppc()->GetCore();
    CConnectionStatus* status = core->GetNetwork()->GetConnection(3)->GetStatus();
    status->BeginConnecting();
    status->SetError(1931);
    // The core is driven directly, without Init or a message queue. The first argument is the
    // state and the second the connection: state 4 on connection 3 puts text 10904 on all its 32
    // cameras, with kind 0.
    core->OnMessage(CAppcCore::kMsgConnectionState, 4, 3);
    int kind = -1;
    for (int j = 0; j < 32; ++j)
        EXPECT_EQ(core->GetCamera(3, j)->GetLastText(&kind), "text10904");
    EXPECT_EQ(kind, 0);
    core->OnMessage(CAppcCore::kMsgConnectionState, 2, 4);
    EXPECT_EQ(core->GetCamera(4, 0)->GetLastText(&kind), "text10901");
    EXPECT_EQ(kind, 1);
    core->OnMessage(CAppcCore::kMsgConnectionState, 4, 99); // no such connection

    core->GetCamera(0, 3)->GetSettings()->SetLocalRecord(TRUE);
    core->GetCamera(2, 0)->GetSettings()->SetLocalRecord(TRUE);
    // The message does not number anything yet; it marks a renumbering as pending, and the timer
    // message carries it out and clears the mark.
    core->OnMessage(CAppcCore::kMsgLocalRecording, 0, 0);
    EXPECT_TRUE(core->IsRenumberPending());
    core->OnMessage(WM_TIMER, CAppcCore::kTimerId, 0);
    EXPECT_FALSE(core->IsRenumberPending());
    // The renumbering has run, but the core's own record setting has not been turned on, so even a
    // camera marked for local recording keeps -1.
    EXPECT_EQ(core->GetCamera(0, 3)->GetState()->GetLocalRecordIndex(), -1);
    core->GetCoreSettings().SetRecord(TRUE);
    core->RenumberLocalRecordings();
    // With recording on, marked cameras get consecutive numbers from 0 in connection order, then
    // camera order: (0, 3) gets 0 and (2, 0) gets 1. Unmarked ones such as (1, 0) stay at -1.
    EXPECT_EQ(core->GetCamera(0, 3)->GetState()->GetLocalRecordIndex(), 0);
    EXPECT_EQ(core->GetCamera(2, 0)->GetState()->GetLocalRecordIndex(), 1);
    EXPECT_EQ(core->GetCamera(1, 0)->GetState()->GetLocalRecordIndex(), -1);
}

// A server's camera description (video message 6) fills the camera's name,
// caption, lens and switch state and its dome status, then tells the core,
// whose notice makes every display look again for fisheye cameras. A later
// description without the lens bits clears them.
TEST_F(AppTreeTest, ACameraDescriptionFillsTheCameraAndTellsTheCore)
{
    CAppcHolder holder(&m_environment);
    CAppcCore* core = holder.GetAppc()->GetCore();
    IVideoModels& models = core->GetNetwork()->GetConnection(2)->GetState()->GetVideoModels();
    CAppcCoreVideoCamera* camera = core->GetCamera(2, 4);
    CFireCounter described(core->GetDescriptionNotify());
    CFireCounter anyChange(camera->GetState()->GetAnyChangeNotify());
    struct Case {
        DWORD flags;
        const char* name;
        BOOL fisheye, inverted, switched, dome;
    };
    // In these rows 0x20 goes with fisheye, 0x40 with inverted fisheye, 0x08 with the switch and
    // 0x01 with the dome. The third row sets both lens bits at once; the last repeats the name
    // with no bits, so only the clearing is new.
    const Case cases[] = {
        {0x20 | 0x08, "Hall", TRUE, FALSE, TRUE, FALSE},
        {0x40 | 0x01, "Gate", FALSE, TRUE, FALSE, TRUE},
        {0x60, "Yard", TRUE, TRUE, FALSE, FALSE},
        {0x00, "Yard", FALSE, FALSE, FALSE, FALSE},
    };
    int fires = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(models.DescribeCamera(4, c.flags, c.name), TRUE);
        EXPECT_EQ(camera->GetState()->GetName(), c.name);
        EXPECT_EQ(camera->GetSettings()->GetText(), c.name) << "the caption";
        EXPECT_EQ(camera->GetSettings()->GetFisheye(), c.fisheye);
        EXPECT_EQ(camera->GetSettings()->GetFisheyeInvert(), c.inverted);
        EXPECT_EQ(camera->GetState()->GetSwitchState(), c.switched);
        EXPECT_EQ(camera->GetDomeDevice()->GetStatusBit0(), static_cast<DWORD>(c.dome));
        EXPECT_EQ(described.Count(), ++fires) << "the core is told after every description";
    }
    // The names Hall, Gate and Yard give three fires; the switch goes on in the first row and off
    // in the second, which gives two. Lens and dome changes do not count here.
    EXPECT_EQ(anyChange.Count(), 3 + 2) << "three new names and two switch changes; a repeat is none";

    // No such camera: nothing changes, nobody is told.
    EXPECT_EQ(models.DescribeCamera(32, 0x20, "None"), FALSE);
    EXPECT_EQ(described.Count(), fires);
}

namespace {

// Every kind of value the tree stores, set to values that differ per set.
void FillSet(CAppcCore* core, int set)
{
    // Samples the first, a middle and the last slot in both directions. For set 1, connection 17,
    // camera 5: colour (17 + 5 + 1) % 10 = 3, local record 23 % 2 = 1, file number 17 * 32 + 5 =
    // 549, flags 105, codec 1 + 5 = 6 and size 1, stored in mode 5 % 3 = 2.
    for (int i : {0, 17, 63})
        for (int j : {0, 5, 31}) {
            CCameraSettings* s = core->GetCamera(i, j)->GetSettings();
            s->SetTextColor((i + j + set) % 10);
            s->SetLocalRecord((i + j + set) % 2);
            s->SetMotionPath("D:\\set" + std::to_string(set) + "\\" + std::to_string(i * 32 + j) + ".wav");
            s->SetFlags(static_cast<DWORD>(set * 100 + j));
            CStreamParams p;
            p.SetCodec(set + j % 7);
            p.SetSize(set % 7);
            s->GetStreamModes()->SetMode(j % 3, p);
        }
}

// Must use the same formulas and the same slots as FillSet; a change to one needs the same change
// in the other.
void ExpectSet(CAppcCore* core, int set)
{
    for (int i : {0, 17, 63})
        for (int j : {0, 5, 31}) {
            CCameraSettings* s = core->GetCamera(i, j)->GetSettings();
            // Loading a set leaves the camera with a pending key, and the values are read when
            // this call is made. Without it the checks below would see the values from before the
            // load.
            s->LoadPending(); // the server reports the camera
            const std::string where = "set " + std::to_string(set) + " camera " + std::to_string(i * 32 + j);
            EXPECT_EQ(s->GetTextColor(), (i + j + set) % 10) << where;
            EXPECT_EQ(s->GetLocalRecord(), (i + j + set) % 2) << where;
            EXPECT_EQ(s->GetMotionPath(), "D:\\set" + std::to_string(set) + "\\" + std::to_string(i * 32 + j) + ".wav")
                << where;
            EXPECT_EQ(s->GetFlags(), static_cast<DWORD>(set * 100 + j)) << where;
            CStreamParams p;
            s->GetStreamModes()->GetMode(j % 3, p);
            EXPECT_EQ(p.GetCodec(), set + j % 7) << where;
            EXPECT_EQ(p.GetSize(), set % 7) << where;
        }
    // A camera nobody set keeps its defaults.
    EXPECT_EQ(core->GetCamera(1, 1)->GetSettings()->GetTextColor(), 5);
}

} // namespace

TEST_F(AppTreeTest, WholeTreeSettingsRoundTripDefaultPassAndTwoSets)
{
    std::string emapLog;
    // Writes a short mark for each settings call, so the test can check which passes reach the
    // extension and in what order. It holds the log by reference, so the string is declared before
    // the holders that own the extension.
    struct CExt : CExtC {
        std::string& log;
        explicit CExt(std::string& l) : log(l) {}
        void Start() override {}
        void Stop() override {}
        void ShowView(QWidget*) override {}
        void CloseView(QWidget*) override {}
        // The comma operator appends the mark first and then yields TRUE as the result.
        BOOL LoadDefaultSettings() override { return log += "LD ", TRUE; }
        BOOL SaveDefaultSettings() override { return log += "SD ", TRUE; }
        void LoadSettingsSet(int n) override { log += "L" + std::to_string(n) + " "; }
        void SaveSettingsSet(int n) override { log += "S" + std::to_string(n) + " "; }
        void ForgetSettingsSet(int n) override { log += "X" + std::to_string(n) + " "; }
        std::unique_ptr<CExtIfSocket2> CreateChannel(int, CSocketControl*) override { return nullptr; }
    };
    SetAppcExtensionFactory([&](CAppc*) { return std::make_unique<CExt>(emapLog); });
    {
        CAppcHolder holder(&m_environment);
        CAppcCore* core = holder.GetAppc()->GetCore();
        core->GetSystem()->GetSettings().SetAutoConnect(TRUE);
        core->GetSystem()->GetSettings().SetDefaultDir("E:\\video");
        // Deliberately too long: 40 characters go in and 31 come back after the reload.
        core->GetSystem()->GetSettings().SetArchFiles(std::string(40, 'f'));
        core->GetSystem()->GetSettings().SetArchMonitor(2);
        core->GetCoreSettings().SetRecord(TRUE);
        core->GetPhotos()->GetSettings().SetScale(3);
        CAddress1 server;
        server.m_name = "Depot";
        server.m_host = "10.2.3.4";
        server.m_password = "pw";
        core->GetNetwork()->GetAddressBook()->Add(server);
        // The default pass is saved before any camera is filled, and each set is saved before the
        // next FillSet overwrites the same cameras.
        EXPECT_TRUE(holder.SaveDefaultSettings());
        FillSet(core, 1);
        EXPECT_TRUE(holder.SaveSettingsSet(1));
        FillSet(core, 2);
        EXPECT_TRUE(holder.SaveSettingsSet(2));
    }
    // Read after the holder is gone, so it also shows that destroying the tree triggers no further
    // save.
    EXPECT_EQ(emapLog, "SD S1 S2 ");
    {
        // Looks at the registry itself, so a save and a load that agree on a wrong path would
        // still be caught. In a set, the set's name takes the place of the root's "appc"; the
        // default pass keeps "appc".
        CRegStorage camera("set001\\core\\network\\connection017\\state\\video\\camera005");
        int color = -1;
        ASSERT_TRUE(camera.ReadInt("cam_text", &color));
        EXPECT_EQ(color, (17 + 5 + 1) % 10);
        CRegStorage system("appc\\core\\module");
        BOOL autoConnect = FALSE;
        EXPECT_TRUE(system.ReadBool("auto_connect", &autoConnect));
        EXPECT_TRUE(autoConnect);
    }
    // A fresh tree for each set, so no value can be left over from the saving holder or from the
    // other set.
    for (int set : {1, 2}) {
        CAppcHolder holder(&m_environment);
        CAppcCore* core = holder.GetAppc()->GetCore();
        holder.LoadDefaultSettings();
        // The default pass reads no camera settings and no set's values.
        EXPECT_EQ(core->GetCamera(17, 5)->GetSettings()->GetPendingKey(), "");
        // The scale was 3 when the default pass was saved, yet 8 is found here: it belongs to the
        // sets, and comes back as 3 once a set is loaded below.
        EXPECT_EQ(core->GetPhotos()->GetSettings().GetScale(), 8);
        EXPECT_TRUE(core->GetSystem()->GetSettings().GetAutoConnect());
        EXPECT_EQ(core->GetSystem()->GetSettings().GetDefaultDir(), "E:\\video");
        EXPECT_EQ(core->GetSystem()->GetSettings().GetArchFiles(), std::string(31, 'f'));
        EXPECT_EQ(core->GetSystem()->GetSettings().GetArchMonitor(), 2u);
        EXPECT_TRUE(core->GetCoreSettings().GetRecord());
        ASSERT_EQ(core->GetNetwork()->GetAddressBook()->GetCount(), 1);
        // The plain password does not come back: after the round trip the entry holds the digest
        // record made from it.
        EXPECT_EQ(core->GetNetwork()->GetAddressBook()->GetAt(0).m_password, MakePasswordDigestRecord("pw"));
        EXPECT_EQ(core->GetNetwork()->GetGroups()->GetCount(), 1);

        holder.LoadSettingsSet(set);
        EXPECT_EQ(core->GetCamera(17, 5)->GetSettings()->GetPendingKey(),
                  "set00" + std::to_string(set) + "\\core\\network\\connection017\\state\\video\\camera005");
        EXPECT_EQ(core->GetPhotos()->GetSettings().GetScale(), 3);
        ExpectSet(core, set);
    }
}

TEST_F(AppTreeTest, DeleteSettingsSetNeedsBothKeys)
{
    CAppcHolder holder(&m_environment);
    // Nothing has been stored for set 4 yet, so there is nothing to delete and the call reports
    // FALSE.
    EXPECT_FALSE(holder.DeleteSettingsSet(4));
    holder.GetAppc()->GetCore()->GetCamera(0, 0)->GetSettings()->SetTextColor(1);
    // Creates the set004 part. The emap part sits under a separate key named 0004, and its storage
    // object is closed by its own scope before the delete.
    holder.SaveSettingsSet(4);
    { CRegStorage emap("0004\\emap"); }
    EXPECT_TRUE(holder.DeleteSettingsSet(4));
    HKEY hive = nullptr;
    std::string root;
    GetSettingsRoot(hive, root);
    HKEY key = nullptr;
    // Opens the key through the registry API, since going through the storage class could hide
    // whether the key is really gone.
    EXPECT_NE(RegOpenKeyExA(hive, (root + "\\set004").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_FALSE(holder.DeleteSettingsSet(4));
}

// Covers the path the direct OnMessage tests skip: a model changes, its notice posts a message,
// and the core's window receives it.
TEST_F(AppTreeTest, InitSubscribesTheCoreWindowToTheModels)
{
    CAppcCore::SetTextSource([](UINT id) { return "text" + std::to_string(id); });
    CAppcHolder holder(&m_environment);
    CAppcCore* core = holder.GetAppc()->GetCore();
    ASSERT_TRUE(holder.Init());
    // The models fire on their own threads in the program; here on this one,
    // and the posted messages reach the core when this thread's queue is
    // pumped.
    auto pump = [] {
        // Takes messages until the queue is empty and returns without waiting, so each call
        // delivers just what has been posted so far.
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    };
    core->GetNetwork()->GetConnection(9)->GetStatus()->BeginConnecting();
    pump();
    // The last camera of connection 9 has the text and connection 8 has none, so the index
    // travelled correctly with the message.
    EXPECT_EQ(core->GetCamera(9, 31)->GetLastText(), "text10901");
    EXPECT_EQ(core->GetCamera(8, 0)->GetLastText(), "");
    core->GetCamera(5, 1)->GetSettings()->SetLocalRecord(TRUE);
    pump();
    EXPECT_TRUE(core->IsRenumberPending());
    // Uninit runs while a renumbering is still pending, and has to succeed in that state too.
    ASSERT_TRUE(holder.Uninit());
    // After Uninit nothing reaches the core any more.
    core->GetNetwork()->GetConnection(10)->GetStatus()->BeginConnecting();
    pump();
    EXPECT_EQ(core->GetCamera(10, 0)->GetLastText(), "");
}
