// The module loader against module libraries built for the tests (see
// tests/modules): the sets "good" (two modules), "partial" (one module
// without interface 8), "broken" (a good module among faulty ones) and
// "signed" (a module that answers the handshake).
#include "framework/DllManager.h"
#include "framework/InterfaceIds.h"
#include "framework/ModuleManager.h"
#include "framework/XmlNode.h"
#include "framework/ZureIni.h"
#include "platform/sys/Library.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kTestDir = kFwTestDir;

// The trailing slash is part of the contract: the tests expect announced paths that are this
// string with the file name appended directly, so without it folder and file name would run
// together.
std::string SetFolder(const char* set)
{
    return kTestDir + "/" + set + "/";
}

// Keeps the loader's progress reports.
class CProgressLog final : public TComImpl<IDllLoadSink> {
public:
    // One report becomes one entry in each of the four vectors, so the same index in all of them
    // describes the same call. text and name must not be null, because a std::string cannot be
    // built from a null pointer.
    LONG OnProgress(LONG code, const char* text, const char* name, LONG value) override
    {
        codes.push_back(code);
        texts.emplace_back(text);
        names.emplace_back(name);
        values.push_back(value);
        return 1;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IDllLoadSink, static_cast<IDllLoadSink*>(this)}});
    }
    std::vector<LONG> codes;
    std::vector<std::string> texts;
    std::vector<std::string> names;
    std::vector<LONG> values;
};

// Each test gets a fresh module event log (ZEM_TEST_MODULE_LOG).
class DllManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name both go into the file name, so test programs running side by
        // side, or two tests of one run, do not mix their events.
        m_log = std::filesystem::temp_directory_path() /
                ("zem-modules-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        // A file left behind by an earlier process with the same id could otherwise be read by
        // Events() as if this test had written it.
        std::filesystem::remove(m_log);
        // The modules learn the log's path from the environment, so it has to be set before a test
        // loads its first library. The last argument 1 replaces a value that is already there.
        setenv("ZEM_TEST_MODULE_LOG", m_log.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZEM_TEST_MODULE_LOG");
        // The handshake test alone sets this variable. Clearing it here also covers a failed
        // ASSERT, which leaves the test body early but still runs TearDown.
        unsetenv("ZEM_TEST_MODULE_SECRET");
        std::filesystem::remove(m_log);
    }
    // Reads the log anew on each call, so it shows what the modules have written up to that
    // moment. A missing file gives an empty list, as the first getline already fails.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::filesystem::path m_log;
};

TEST_F(DllManagerTest, LoadsASetByMaskInNameOrderAndFindsInterfacesInLoadOrder)
{
    CDllManager dlls;
    dlls.LoadByMask(SetFolder("good").c_str(), "zemx_module_*.so", 0, 0, nullptr, -1);
    // An ASSERT rather than an EXPECT, since the lines below use the modules at index 0 and 1.
    ASSERT_EQ(dlls.GetCount(), 2);
    EXPECT_TRUE(dlls.IsLoaded());
    EXPECT_STREQ(dlls.GetModuleFile(0), "zemx_module_a.so");
    EXPECT_STREQ(dlls.GetModuleName(0), "Module A");
    EXPECT_STREQ(dlls.GetModuleFile(1), "zemx_module_b.so");
    EXPECT_STREQ(dlls.GetModuleName(1), "Module B");

    // Both answer interface 8: the first loaded wins.
    void* first = dlls.GetModule(0)->GetInterface(&IID_IModuleInterface8);
    // Checked first because a null here would let the next comparison pass with FindInterface
    // finding nothing.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dlls.FindInterface(&IID_IModuleInterface8), first);
    EXPECT_NE(dlls.GetModule(1)->GetInterface(&IID_IModuleInterface8), first);
    // Only the second offers the regional module.
    EXPECT_EQ(dlls.FindInterface(&IID_IRegionalModule), dlls.GetModule(1)->GetInterface(&IID_IRegionalModule));
    // Neither module offers this interface, so the search runs through both and ends with null.
    EXPECT_EQ(dlls.FindInterface(&IID_IArchiveFactory), nullptr);

    IDllBase* modules[4] = {};
    // The second argument is the room in the array. With room for 1 the call stores and returns 1
    // although two modules are loaded; with room for 4 it returns the 2 that exist.
    EXPECT_EQ(dlls.GetModules(modules, 1), 1);
    EXPECT_EQ(modules[0], dlls.GetModule(0));
    EXPECT_EQ(dlls.GetModules(modules, 4), 2);
    dlls.UnloadAll();
    EXPECT_EQ(dlls.GetCount(), 0);
    EXPECT_FALSE(dlls.IsLoaded());
}

TEST_F(DllManagerTest, SetUpRunsBeforeInitAndEveryExitBeforeTheFirstUnload)
{
    CDllManager dlls;
    CProgressLog progress;
    dlls.LoadByMask(SetFolder("good").c_str(), "zemx_module_*.so", 0, 0, &progress, 7);
    // Unloading is called by hand instead of being left to the end of the scope, so that the exit
    // events are in the log before Events() reads it.
    dlls.UnloadAll();
    // The order is strict in two ways. Module 1 gets callback, value and init before module 2 gets
    // its callback, and at the end both exits come before either library is released, so a module
    // may still call into the other during its own exit.
    std::vector<std::string> expected = {"1 callback", "1 value 7", "1 init", "2 callback", "2 value 7",
                                         "2 init",     "1 exit",    "2 exit"};
    // A library's destructors run when it is unmapped: at once, or at the
    // process's end in the builds that keep freed libraries mapped.
    if (FreeLibraryUnmaps())
        expected.insert(expected.end(), {"1 unloaded", "2 unloaded"});
    EXPECT_EQ(Events(), expected);
}

TEST_F(DllManagerTest, AnnouncesEveryPathBeforeAnyOutcome)
{
    CDllManager dlls;
    dlls.SetName("modules");
    CProgressLog progress;
    const std::string folder = SetFolder("good");
    dlls.LoadByMask(folder.c_str(), "zemx_module_*.so", 0, 0, &progress, -1);
    // Two passes over the set: first the full path of each file, then one outcome per file. A
    // success is the file name followed by the module's own name with nothing between them, hence
    // "zemx_module_a.soModule A".
    const std::vector<std::string> expected = {folder + "zemx_module_a.so", folder + "zemx_module_b.so",
                                               "zemx_module_a.soModule A", "zemx_module_b.soModule B"};
    EXPECT_EQ(progress.texts, expected);
    // The loop runs over codes but also indexes names and values; OnProgress fills them together,
    // so one size check covers them.
    ASSERT_EQ(progress.codes.size(), expected.size());
    for (size_t i = 0; i < progress.codes.size(); ++i) {
        // Announcements and outcomes carry the same code, so a receiver can tell them apart by
        // text and order but not by code.
        EXPECT_EQ(progress.codes[i], 25);
        EXPECT_EQ(progress.names[i], "modules");
        EXPECT_EQ(progress.values[i], 0);
    }
    dlls.UnloadAll();
}

TEST_F(DllManagerTest, FaultyModulesAreReportedFreedAndDoNotStopTheOthers)
{
    CDllManager dlls;
    CProgressLog progress;
    dlls.LoadByMask(SetFolder("broken").c_str(), "zemx_module_*.so", 0, 0, &progress, -1);
    ASSERT_EQ(dlls.GetCount(), 1);
    EXPECT_STREQ(dlls.GetModuleFile(0), "zemx_module_a_copy.so");
    // Four libraries give four announcements and four outcomes, 8 texts in all. The count is
    // asserted because indexes 4 to 7 are read below.
    ASSERT_EQ(progress.texts.size(), 8u);
    // Outcomes in name order, after the four announcements.
    EXPECT_EQ(progress.texts[4], "zemx_module_a_copy.soModule A");
    // A refusal is the file name, " : " and the reason with its line end. The blanks and the \r\n
    // belong to the text and are compared too.
    EXPECT_EQ(progress.texts[5], "zemx_module_initfail.so : Initialization failed ! \r\n");
    EXPECT_EQ(progress.texts[6], "zemx_module_noentry.so : Invalid module, no entry point found ! \r\n");
    EXPECT_EQ(progress.texts[7], "zemx_module_nullbase.so : Invalid module, no IDllBase found ! \r\n");
    // The module whose Init failed got its Exit before its library went.
    const std::vector<std::string> events = Events();
    // Gives the position of the first matching event, or events.size() when there is none, so a
    // missing event sorts after all those present.
    const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    // Proves that "4 exit" was logged at all. Without it the next check would also pass with the
    // exit missing, because the missing event's position is the list's size.
    ASSERT_LT(at("4 exit"), static_cast<long>(events.size()));
    EXPECT_LT(at("4 init"), at("4 exit"));
    // Where freed libraries stay mapped there is no "4 unloaded" yet; its position is then
    // events.size(), and the comparison still holds.
    EXPECT_LT(at("4 exit"), at("4 unloaded"));
    dlls.UnloadAll();
}

TEST_F(DllManagerTest, VersionIsCheckedOnlyWithTypeAndMinimum)
{
    struct Case {
        LONG type;
        DWORD minVersion;
        int loaded;
    };
    // Module A: type 3 version 2; module B: type 3 version 1.
    const Case cases[] = {{0, 0, 2}, {3, 0, 2}, {0, 5, 2}, {3, 1, 2}, {3, 2, 1}, {3, 3, 0}, {4, 1, 0}};
    // The check needs both type and minimum to be non-zero: {0, 5} loads both modules although
    // neither has version 5. With {3, 1} versions 2 and 1 both reach the minimum, with {3, 2}
    // module B's 1 falls short, with {3, 3} both do, and {4, 1} fails on the type.
    for (const Case& c : cases) {
        CDllManager dlls;
        CProgressLog progress;
        dlls.LoadByMask(SetFolder("good").c_str(), "zemx_module_*.so", c.type, c.minVersion, &progress, -1);
        EXPECT_EQ(dlls.GetCount(), c.loaded) << "type " << c.type << " minimum " << c.minVersion;
        // The last report is a refusal even when one module loads: with {3, 2} module A succeeds
        // first and module B, later in name order, is refused last.
        if (c.loaded < 2) {
            EXPECT_NE(progress.texts.back().find(" : Module has an incorrect version !\r\n"), std::string::npos);
        }
        dlls.UnloadAll();
    }
}

TEST_F(DllManagerTest, AFolderWithoutMatchesLoadsNothingAndReportsNothing)
{
    CModuleManager manager;
    CProgressLog progress;
    manager.GetDllManager().LoadByMask((kTestDir + "/nothing-here/").c_str(), "zemx_module_*.so", 0, 0, &progress, -1);
    EXPECT_TRUE(progress.texts.empty());
    // Finding no module is not a failure: LoadFrom returns 1 and IsLoaded is true with a count of
    // 0. A caller therefore learns what it got from the getters, which return null for an
    // interface nobody offers.
    EXPECT_EQ(manager.LoadFrom(SetFolder("lang"), nullptr), 1);
    EXPECT_TRUE(manager.IsLoaded());
    EXPECT_EQ(manager.GetDllManager().GetCount(), 0);
    EXPECT_EQ(manager.GetModuleInterface8(), nullptr);
    EXPECT_EQ(manager.GetLoginModule(), nullptr);
    EXPECT_EQ(manager.GetArchive(), nullptr);
    manager.Unload();
}

TEST_F(DllManagerTest, ModuleManagerBindsTheSetAndRefusesOneMissingARequiredInterface)
{
    // The interfaces the set must offer. The "good" set has both; "partial" has a module without
    // the first.
    const std::vector<IID> required = {IID_IModuleInterface8, IID_ILoginModule};
    {
        CModuleManager manager;
        ASSERT_EQ(manager.LoadFrom(SetFolder("good"), nullptr), 1);
        EXPECT_EQ(manager.GetModuleBase().GetCount(), 2);
        // The module base keeps the loader's order, so one index means the same module in both.
        EXPECT_EQ(manager.GetModuleBase().GetAt(1), manager.GetDllManager().GetModule(1));
        EXPECT_NE(manager.GetModuleInterface8(), nullptr);
        EXPECT_NE(manager.GetLoginModule(), nullptr);
        EXPECT_NE(manager.GetRegionalModule(), nullptr);
        // An interface that is absent but not in the required list leaves its getter null and does
        // not make the check below fail.
        EXPECT_EQ(manager.GetMessageBoxModule(), nullptr);
        EXPECT_TRUE(RequiredModuleInterfacesPresent(manager.GetDllManager(), required));
        manager.Unload();
        EXPECT_EQ(manager.GetModuleInterface8(), nullptr) << "no pointer into an unloaded library survives";
        EXPECT_EQ(manager.GetModuleBase().GetCount(), 0);
    }
    {
        CModuleManager manager;
        manager.LoadFrom(SetFolder("partial"), nullptr);
        // LoadFrom itself does not turn the incomplete set away: its module is loaded and counted.
        // The refusal comes from the separate check, which a caller has to make after loading.
        EXPECT_EQ(manager.GetDllManager().GetCount(), 1);
        // Starts zeroed, so the comparison below can succeed only if the check has written the
        // absent interface's id here.
        IID missing{};
        EXPECT_FALSE(RequiredModuleInterfacesPresent(manager.GetDllManager(), required, &missing));
        EXPECT_EQ(missing, IID_IModuleInterface8);
        manager.Unload();
    }
}

TEST_F(DllManagerTest, ModulePointersKeepTheirFullWidth)
{
    CModuleManager manager;
    manager.LoadFrom(SetFolder("good"), nullptr);
    // sizeof does not evaluate its operand, so this is settled at compile time. An entry narrower
    // than a pointer, such as a 32-bit integer in a 64-bit build, would cut the address.
    static_assert(sizeof(manager.GetModuleBase().Modules()[0]) == sizeof(void*));
    // Both modules of the set, so that the comparison below has something to compare.
    ASSERT_EQ(manager.GetDllManager().GetCount(), 2);
    ASSERT_EQ(manager.GetModuleBase().GetCount(), 2);
    for (int i = 0; i < manager.GetModuleBase().GetCount(); ++i) {
        // Rules out two nulls comparing equal on the next line.
        ASSERT_NE(manager.GetDllManager().GetModule(i), nullptr);
        EXPECT_EQ(manager.GetModuleBase().GetAt(i), manager.GetDllManager().GetModule(i));
    }
    manager.Unload();
}

TEST_F(DllManagerTest, AnOverlongPathIsRefusedNotCut)
{
    // A folder whose path with "zemx_module_a.sox" is one byte over the
    // limit, holding a real zemx_module_a.so: cutting the path by that one
    // byte would load it.
    std::string folder = std::filesystem::temp_directory_path() / ("zem-long-" + std::to_string(::getpid()));
    // Remembers the outer folder before the long part is added, because the clean-up has to remove
    // the whole tree and not just its innermost folder.
    const std::string top = folder;
    // 17 is the length of "zemx_module_a.sox" and 2 stands for the two slashes. For example, with
    // a limit of 260 and a top folder of 30 characters, 260 + 1 - 17 - 30 - 2 gives 212 letters, a
    // folder of 244 and a full path of 261.
    folder += "/" + std::string(CDllManager::kMaxPath + 1 - 17 - folder.size() - 2, 'd') + "/";
    ASSERT_EQ(folder.size() + 17, CDllManager::kMaxPath + 1);
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(SetFolder("good") + "zemx_module_a.so", folder + "zemx_module_a.so");
    CDllManager dlls;
    CProgressLog progress;
    const DllListEntry entry{"zemx_module_a.sox", ""};
    dlls.LoadList(folder.c_str(), &entry, 1, 0, 0, &progress, -1);
    EXPECT_EQ(dlls.GetCount(), 0);
    EXPECT_EQ(progress.texts.back(), "zemx_module_a.sox : Could not load library ! \r\n");
    // A list that was worked through counts as loaded even when its one entry was refused.
    EXPECT_TRUE(dlls.IsLoaded());
    // One byte shorter, the same folder loads.
    const DllListEntry fits{"zemx_module_a.so", ""};
    // Folder plus this 16-character name is exactly kMaxPath long, so the limit itself is still
    // allowed. The manager is used again without unloading, as the first list left nothing in it.
    dlls.LoadList(folder.c_str(), &fits, 1, 0, 0, &progress, -1);
    EXPECT_EQ(dlls.GetCount(), 1);
    dlls.UnloadAll();
    std::filesystem::remove_all(top);
}

TEST_F(DllManagerTest, HandshakeRunsOnlyForEntriesWithAKeyAndNeedsTheConfiguredSecret)
{
    // This is the module's side of the handshake, passed through the environment. The loader's
    // side is set for each case with SetHandshakeSecret, so the two can differ.
    setenv("ZEM_TEST_MODULE_SECRET", "installation-secret", 1);
    const std::string folder = SetFolder("signed");
    struct Case {
        const char* key;
        const char* loaderSecret;
        int loaded;
    };
    const Case cases[] = {
        {"", "", 1},                                   // no key: no handshake at all
        {"module-key", "installation-secret", 1},      // the module knows key and secret
        {"module-key", "another-secret", 0},           // a module of another installation
        {"module-key", "", 0},                         // no secret configured: nobody passes
        {"other-key", "installation-secret", 0},
    };
    for (const Case& c : cases) {
        CDllManager dlls;
        // Has to come before LoadList, which runs the handshake while it loads the entry.
        dlls.SetHandshakeSecret(c.loaderSecret);
        CProgressLog progress;
        const DllListEntry entry{"zemx_module_signed.so", c.key};
        dlls.LoadList(folder.c_str(), &entry, 1, 0, 0, &progress, -1);
        EXPECT_EQ(dlls.GetCount(), c.loaded) << "key '" << c.key << "' secret '" << c.loaderSecret << "'";
        if (c.loaded == 0) {
            EXPECT_EQ(progress.texts.back(), "zemx_module_signed.so : Authorization failed !\r\n");
        }
        dlls.UnloadAll();
    }
}

TEST_F(DllManagerTest, TheHandshakeSecretComesFromZureIni)
{
    const std::string folder = kTestDir + "/ini";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read. The lines end in \r\n, and the expected value shows that the \r is not taken as
    // part of the secret.
    std::ofstream(folder + "/zure.ini") << "[ZEMC]\r\nmodule_handshake=from-the-ini\r\n";
    SetProgramFolderOverride(folder);
    EXPECT_EQ(ReadModuleHandshakeSecret(), "from-the-ini");
    // A missing file gives an empty secret instead of an error. As the handshake test shows,
    // entries with a key are then refused.
    SetProgramFolderOverride(kTestDir + "/no-such-folder");
    EXPECT_EQ(ReadModuleHandshakeSecret(), "");
    // The override outlives this test, so it is put back for the tests that follow.
    SetProgramFolderOverride(std::string());
}

TEST_F(DllManagerTest, LoadFromXmlTakesThePathsOfTheModuleChildren)
{
    CXmlNode list(u"modules");
    list.AppendChild(u"module", XML_NODE_ELEMENT)->GetAttributes()->SetString(u"path", u"zemx_module_b.so");
    // Names a library that exists in the folder but under another element name. If it were taken,
    // module A would come second in the list and the count would not be 2.
    list.AppendChild(u"other", XML_NODE_ELEMENT)->GetAttributes()->SetString(u"path", u"zemx_module_a.so");
    list.AppendChild(u"module", XML_NODE_ELEMENT)->GetAttributes()->SetString(u"path", u"zemx_module_a.so");
    CDllManager dlls;
    dlls.LoadFromXml(SetFolder("good").c_str(), &list, 0, 0, nullptr, -1);
    ASSERT_EQ(dlls.GetCount(), 2);
    EXPECT_STREQ(dlls.GetModuleFile(0), "zemx_module_b.so") << "the list's order, not the names'";
    EXPECT_STREQ(dlls.GetModuleFile(1), "zemx_module_a.so");
    dlls.UnloadAll();

    CDllManager none;
    none.LoadFromXml(SetFolder("good").c_str(), nullptr, 0, 0, nullptr, -1);
    // A null list is not worked through at all, so the manager stays unloaded, unlike after a
    // folder without matches.
    EXPECT_FALSE(none.IsLoaded());
}

} // namespace
