// The start-up of the archive tool over fakes of the module set: every way
// out, the command line with zure.ini's defaults, the single-instance check,
// the regional settings, the login and its password, the archive type.

#include "../../core/tests/FakeArchive.h"
#include "../../core/tests/TestEnv.h"
#include "FakeTool.h"
#include "archive/ui/ZEMX_ARCHIVEApp.h"
#include "framework/RegionalSettings.h"
#include "framework/SettingsRoot.h"
#include "framework/ZureIni.h"
#include "framework/LogWrapper.h"
#include "framework/ModuleManager.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/WindowBus.h"
#include "platform/ui/FakeUiServices.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

using namespace archtest;

namespace {

// The application with its outside steps replaced by fakes, so Run can be followed without
// libraries or windows. The regional, message box and login fakes write into the one list, calls,
// which therefore also shows the order of calls across modules.
class TestApp final : public CZEMX_ARCHIVEApp {
public:
    ModuleCalls calls;
    FakeFactory factory;
    FakeErrorTexts errors;
    FakeRegional regional{calls};
    FakeMessageBox messageBox{calls};
    FakeLogin login{calls};
    // Only the address matters: it is a non-null pointer for the sixth interface.
    int sixth = 0;
    // A name put in here makes FindModuleInterface answer null for that interface.
    std::set<std::string> missing; // "factory", "errors", "regional", "messagebox", "login", "sixth"
    std::vector<std::string> plainMessages;
    int chooserAnswer = 1;
    int chooserRuns = 0;
    int mainWindowRuns = 0;
    // Stays -1 when the start ended before the main window.
    int typeAtMainWindow = -1;
    bool realMainWindow = false; // run the tool's own settings window
    bool parentPassword = false;
    std::string parentSecret;

protected:
    // Nothing is loaded; the interfaces all come from FindModuleInterface below.
    void LoadModules() override {}
    // Each fake is cast to its interface before it becomes a void pointer, because the receiver
    // can only cast back to that interface type; the address of the whole fake object might
    // differ.
    void* FindModuleInterface(const IID& id) override
    {
        auto give = [this](const char* name, void* itf) { return missing.count(name) ? nullptr : itf; };
        if (id == IID_IArchiveFactory)
            return give("factory", static_cast<IArchiveFactory*>(&factory));
        if (id == IID_IErrorTextProvider)
            return give("errors", static_cast<IErrorTextProvider*>(&errors));
        if (id == IID_IRegionalModule)
            return give("regional", static_cast<IRegionalModule*>(&regional));
        if (id == IID_IMessageBoxModule)
            return give("messagebox", static_cast<IMessageBoxModule*>(&messageBox));
        if (id == IID_ILoginModule)
            return give("login", static_cast<ILoginModule*>(&login));
        if (id == IID_IModuleInterface8)
            return give("sixth", &sixth);
        return nullptr;
    }
    void ShowPlainMessage(const std::string& text) override { plainMessages.push_back(text); }
    bool ReadPasswordFromParent(std::string* password) override
    {
        // On false the output stays untouched, and the start goes on to its other password
        // sources.
        if (!parentPassword)
            return false;
        *password = parentSecret;
        return true;
    }
    int RunTypeChooser() override
    {
        ++chooserRuns;
        return chooserAnswer;
    }
    void RunMainWindow() override
    {
        ++mainWindowRuns;
        // Taken at the moment the main loop would begin, when the start-up has settled the type.
        typeAtMainWindow = GetArchiveType();
        if (realMainWindow)
            CZEMX_ARCHIVEApp::RunMainWindow();
    }
};

// Gives each test a program folder, settings and UI services of its own, so that neither a real
// zure.ini nor stored settings affect the outcome.
class ArchiveAppTest : public ::testing::Test {
protected:
    ArchiveAppTest()
    {
        SetProgramFolderOverride(m_folder.Path());
        m_ui = m_fakes.Install();
    }
    // Runs before the members are destroyed, so the override is gone before the temporary folder
    // is.
    ~ArchiveAppTest() override { SetProgramFolderOverride(""); }

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before an application reads it.
    void WriteZureIni(const std::string& text) { std::ofstream(m_folder.Path("zure.ini")) << text; }
    // Named mutexes are shared between processes; the process id keeps test runs in parallel from
    // meeting each other's.
    std::string MutexName() const { return "zem-archive-test-" + std::to_string(::getpid()); }
    std::unique_ptr<TestApp> MakeApp()
    {
        auto app = std::make_unique<TestApp>();
        app->SetMutexName(MutexName());
        // Applications made in one test process share this title and the mutex name, which is how
        // a second copy can find the first.
        app->SetMainWindowTitle("ARCHIVE ZM-S test " + std::to_string(::getpid()));
        return app;
    }

    TempFolder m_folder;
    ScopedRegistry m_registry;
    CFakeUiServices m_fakes;
    // Declared after m_fakes, so the installation is undone while the fakes still exist.
    std::unique_ptr<CScopedUiServices> m_ui;
};

} // namespace

TEST_F(ArchiveAppTest, EachMissingInterfaceEndsTheStartWithTheModulesMessage)
{
    // One interface is taken away per round, which proves that each of the six is required by
    // itself.
    for (const char* name : {"factory", "errors", "regional", "messagebox", "login", "sixth"}) {
        auto app = MakeApp();
        app->missing = {name};
        EXPECT_EQ(app->Run({"-client"}), CZEMX_ARCHIVEApp::kExitFailedStart) << name;
        // Comparing the whole list also proves that the message is shown just once.
        EXPECT_EQ(app->plainMessages, (std::vector<std::string>{kArchiveModulesMissingText})) << name;
        EXPECT_TRUE(app->calls.lines.empty()) << name; // no wizard, no login
        EXPECT_EQ(app->mainWindowRuns, 0) << name;
    }
}

TEST_F(ArchiveAppTest, ArchiveTypeFromTheOptionsOrTheChooser)
{
    // Where an option decides, the chooser's answer is set to a different type than the expected
    // one, so a wrongly consulted chooser would show. For "-client" the chooser would say 1, but
    // the type must be 2.
    struct Case {
        std::vector<std::string> args;
        int chooser;
        int type;
        int chooserRuns;
    } cases[] = {
        {{"-client"}, 1, 2, 0},
        {{"-server"}, 2, 1, 0},
        {{"-server", "-client"}, 1, 2, 0},   // the client's archive is tested first
        {{}, 1, 1, 1},
        {{}, 0, 0, 1},                       // no archive is a valid choice
        {{"/client"}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        auto app = MakeApp();
        app->chooserAnswer = c.chooser;
        EXPECT_EQ(app->Run(c.args), CZEMX_ARCHIVEApp::kExitOk);
        EXPECT_EQ(app->typeAtMainWindow, c.type);
        EXPECT_EQ(app->chooserRuns, c.chooserRuns);
        EXPECT_EQ(app->mainWindowRuns, 1);
    }
}

TEST_F(ArchiveAppTest, AnOptionOnlyInZureIniActsLikeOneOnTheCommandLine)
{
    // The keys are the option names without their dash. With no arguments at all, server=1 must
    // give type 1, and login=keeper must reach the login as the user name.
    WriteZureIni("[ZEMX_ARCHIVE]\nserver=1\nwizardmode=1\nlogin=keeper\n");
    auto app = MakeApp();
    EXPECT_EQ(app->Run({}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(app->typeAtMainWindow, 1);
    EXPECT_EQ(app->GetWizardMode(), 1);
    EXPECT_EQ(app->login.user, "keeper");
}

TEST_F(ArchiveAppTest, RefusedLoginEndsWithAFailureAndNoWindow)
{
    auto app = MakeApp();
    // The fake login refuses, so Run has to stop before the type and window steps.
    app->login.grant = FALSE;
    EXPECT_EQ(app->Run({"-client", "-login", "op"}), CZEMX_ARCHIVEApp::kExitFailedStart);
    EXPECT_EQ(app->mainWindowRuns, 0);
    EXPECT_EQ(app->chooserRuns, 0);
    EXPECT_EQ(app->login.user, "op");
    EXPECT_TRUE(app->plainMessages.empty()); // the module said what it had to
}

TEST_F(ArchiveAppTest, PasswordComesFromTheParentAndOtherSourcesAreWarnedAbout)
{
    // The two flags are the warnings expected in the report. When the pipe supplies the password,
    // -passw is neither used nor warned about.
    struct Case {
        const char* name;
        const char* ini;
        bool parent;
        std::vector<std::string> args;
        const char* password;
        bool commandLineWarning;
        bool iniWarning;
    } cases[] = {
        {"parent's pipe", "", true, {"-client"}, "piped", false, false},
        {"-passw still works", "", false, {"-client", "-passw", "typed"}, "typed", true, false},
        {"the pipe wins over -passw", "", true, {"-client", "-passw", "typed"}, "piped", false, false},
        {"zure.ini's line is ignored", "[ZEMX_ARCHIVE]\npassw=stored\n", false, {"-client"}, "", false, true},
        {"none", "", false, {"-client"}, "", false, false},
    };
    for (const Case& c : cases) {
        // Written for every case, also when empty, so that the passw line of one case does not
        // reach the next.
        WriteZureIni(c.ini);
        auto app = MakeApp();
        app->parentPassword = c.parent;
        // Set in every case, but handed over only when parentPassword is true.
        app->parentSecret = "piped";
        app->Run(c.args);
        EXPECT_EQ(app->login.password, c.password) << c.name;
        const std::string report = app->GetLog().GetText();
        EXPECT_EQ(report.find(kPasswordOnCommandLineWarning) != std::string::npos, c.commandLineWarning) << c.name;
        EXPECT_EQ(report.find(kPasswordInIniWarning) != std::string::npos, c.iniWarning) << c.name;
        // All three values are looked for in every case, so an ignored password must stay out of
        // the report as well as the used one.
        for (const char* secret : {"piped", "typed", "stored"})
            EXPECT_EQ(report.find(secret), std::string::npos) << c.name;
        // The login is the last module call recorded, so the password warnings bring up no message
        // box after it.
        EXPECT_EQ(app->calls.lines.back(), "login  100") << c.name;
    }
}

TEST_F(ArchiveAppTest, RegionalWizardRunsWhenNoLanguageIsKnownAndItsValuesAreSaved)
{
    struct Case {
        std::vector<std::string> args;
        bool wizard;
    } cases[] = {
        {{"-client"}, true},                           // nothing stored yet
        {{"-client", "-lang", "xx"}, true},            // a code not in the table
        {{"-client", "-lang", "en"}, false},
        {{"-client", "-lang", "en", "-wizard"}, true}, // asked for
    };
    for (const Case& c : cases) {
        SelectSettingsRoot(2);
        // A wizard in an earlier case has saved language 3; without this reset the next case would
        // find a known language.
        SaveRegionalLanguage(-1);
        auto app = MakeApp();
        app->Run(c.args);
        const auto& lines = app->calls.lines;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        const bool ran = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("wizard", 0) == 0; });
        EXPECT_EQ(ran, c.wizard) << c.args.size();
        // Selected again so that the reads below do not depend on the root that Run left selected.
        SelectSettingsRoot(2);
        // The starting values differ from the expected 3, 1 and 2, so a load that changes nothing
        // is noticed.
        int language = -1, time = 0, date = 0;
        LoadRegionalLanguage(language);
        LoadRegionalTime(time);
        LoadRegionalDate(date);
        if (c.wizard) {
            EXPECT_EQ(language, 3);
            EXPECT_EQ(time, 1);
            EXPECT_EQ(date, 2);
            // The module is then told the wizard's values, in this order.
            auto at = std::find(lines.begin(), lines.end(), "language 3");
            // Must stop the test on failure: the next checks step on from this position, which is
            // not allowed from the end.
            ASSERT_NE(at, lines.end());
            EXPECT_EQ(*(at + 1), "date 2");
            EXPECT_EQ(*(at + 2), "time 1");
        }
    }
}

TEST_F(ArchiveAppTest, DateAndTimeOptionsReachTheModule)
{
    auto app = MakeApp();
    // "-lang en" names a known language and so keeps the wizard away; the date and time told to
    // the module then come from the options.
    app->Run({"-client", "-lang", "en", "-date", "2", "-time", "x"});
    const auto& lines = app->calls.lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "date 2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "time 0"), lines.end()); // not a number reads 0
}

TEST_F(ArchiveAppTest, SecondCopyWithMutexBringsTheFirstToTheFrontAndEnds)
{
    // This application is never run. It lends its title to the window endpoint, and the thread
    // below plays the rest of the first copy.
    auto first = MakeApp();
    auto window = CWindowEndpoint::Publish(first->GetMainWindowTitle());
    ASSERT_NE(window, nullptr);

    // The first copy holds the mutex on a thread of its own.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, release = false;
    std::thread owner([&] {
        // The mutex belongs to the thread that takes it, and that thread could take it again. Held
        // by the test's own thread, it would not stop the second copy, which runs there.
        HANDLE mutex = CreateMutexA(nullptr, TRUE, MutexName().c_str());
        std::unique_lock guard(lock);
        held = true;
        changed.notify_all();
        // Waiting gives up the local lock but keeps the named mutex owned until release is set.
        changed.wait(guard, [&] { return release; });
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    {
        std::unique_lock guard(lock);
        // The second copy may start only when the mutex is surely owned, or it could become the
        // first itself.
        changed.wait(guard, [&] { return held; });
    }

    auto second = MakeApp();
    EXPECT_EQ(second->Run({"-client", "-mutex"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(second->mainWindowRuns, 0);
    EXPECT_TRUE(second->calls.lines.empty()); // ended before the regional settings
    // The request comes over the window bus, so allow up to ten seconds for its arrival.
    ASSERT_TRUE(window->WaitForRequest(10000));
    std::vector<WindowRequest::Kind> kinds;
    window->Pump([&](const WindowRequest& r) { kinds.push_back(r.kind); });
    // Exactly one request is expected, and it must not be a Close.
    EXPECT_EQ(kinds, (std::vector<WindowRequest::Kind>{WindowRequest::Kind::BringToFront}));

    // Without -mutex any number of copies run.
    auto third = MakeApp();
    // The mutex is still held by the other thread here, so success means it was not consulted.
    EXPECT_EQ(third->Run({"-client"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(third->mainWindowRuns, 1);

    {
        std::lock_guard guard(lock);
        release = true;
        changed.notify_all();
    }
    // After the join the mutex has been released and its handle closed, so the fourth copy cannot
    // race with the owner.
    owner.join();

    // Once the first copy is gone, -mutex lets the next one run.
    auto fourth = MakeApp();
    EXPECT_EQ(fourth->Run({"-client", "-mutex"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(fourth->mainWindowRuns, 1);
}

TEST_F(ArchiveAppTest, WithMutexTheToolsRecordHoldsTheMutexWhileItRuns)
{
    // Asks from a new thread each time, since the thread that already owns a mutex would simply
    // get it again. A probe that succeeds owns the mutex and must release it on that same thread
    // before the thread ends.
    const auto otherCopyIsOnly = [this] {
        bool only = false;
        std::thread([&] {
            CIpcProcessArchive probe(MutexName(), "ARCHIVE ZM-S probe");
            only = probe.IsOnlyInstance();
            if (only)
                ReleaseMutex(probe.GetMutexHandle());
        }).join();
        return only;
    };
    auto app = MakeApp();
    // InitInstance instead of Run leaves the tool in its running state, so that the mutex can be
    // probed before ExitInstance.
    ASSERT_EQ(app->InitInstance({"-client", "-mutex"}), CZEMX_ARCHIVEApp::kExitOk);
    ASSERT_NE(app->GetInstanceRecord(), nullptr);
    EXPECT_EQ(app->GetInstanceRecord()->GetMainWindowTitle(), app->GetMainWindowTitle());
    EXPECT_FALSE(otherCopyIsOnly()) << "the running tool owns the mutex";
    app->ExitInstance();
    // The instance record is a member of the application and may own the mutex, so the object is
    // destroyed before the next probe.
    app.reset();
    EXPECT_TRUE(otherCopyIsOnly()) << "given back when the tool ends";

    auto free = MakeApp();
    ASSERT_EQ(free->InitInstance({"-client"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_TRUE(otherCopyIsOnly()) << "without -mutex the tool takes nothing";
    free->ExitInstance();
}

// The settings window is published under the title that a second copy
// brings to the front.
TEST_F(ArchiveAppTest, TheSettingsWindowCarriesTheTitleASecondCopyLooksFor)
{
    auto app = MakeApp();
    app->realMainWindow = true;
    app->chooserAnswer = 0; // no archive: no start-up wizard
    QString title;
    bool published = false;
    // Run blocks in the window's modal loop, so the checks have to come from a timer that fires
    // inside that loop.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return; // not up yet
        // Stopped before the window closes, so the checks run once.
        watch.stop();
        title = window->windowTitle();
        // Asked while the window is open, because the endpoint belongs to the window and goes away
        // with it.
        published = FindWindowByTitle(app->GetMainWindowTitle());
        // Ends the modal loop, which lets Run return to the test.
        window->close();
    });
    watch.start();
    EXPECT_EQ(app->Run({}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(title.toStdString(), app->GetMainWindowTitle());
    EXPECT_TRUE(published);
}

TEST_F(ArchiveAppTest, ModuleErrorsAndReportMessages)
{
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance({"-client"}), CZEMX_ARCHIVEApp::kExitOk);
    // Drops the calls of the start-up, so the list holds what the error functions do.
    app->calls.lines.clear();
    // Code 0 is no error and must bring up no message.
    app->ShowModuleError(0);
    EXPECT_TRUE(app->calls.lines.empty());
    app->ShowModuleError(-3);
    // The code is turned into its text before the message box module gets it, together with the
    // button that opens the report.
    EXPECT_EQ(app->calls.lines, (std::vector<std::string>{"report Cancelled. [Show report]"}));
    EXPECT_EQ(app->GetModuleErrorText(-26), "Module error.");
    std::string text;
    app->GetModuleErrorText(text, -3);
    EXPECT_EQ(text, "Cancelled.");
    // The framework's log and the module loader write into the report.
    GetAppLog().LogText("a framework line");
    EXPECT_NE(app->GetLog().GetText().find("a framework line"), std::string::npos);
    app->ExitInstance();
    // ExitInstance must have cut that connection, since the global log can outlive the
    // application. The report itself can still be read until the object is destroyed.
    GetAppLog().LogText("after the end");
    EXPECT_EQ(app->GetLog().GetText().find("after the end"), std::string::npos);
}

TEST_F(ArchiveAppTest, AMutexThatCannotBeMadeMeansNoSingleInstanceCheck)
{
    // The doubled backslash makes a backslash and the digit 0, not a null character, so the name
    // is not cut short: it has 14 + 300 = 314 characters.
    CIpcProcessArchive broken("no/such\\0name/" + std::string(300, 'x'), "ARCHIVE ZM-S broken");
    // With no mutex to ask, the record answers that this is the only copy, so the failure does not
    // keep the tool from starting.
    EXPECT_TRUE(broken.IsOnlyInstance());
    auto app = MakeApp();
    app->SetMutexName("no/such/" + std::string(300, 'x'));
    EXPECT_EQ(app->Run({"-client", "-mutex"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(app->mainWindowRuns, 1);
}

// The client hands over its settings password as it stores it: a salted
// record of 31 characters ("$", salt and hash in base64url). The login gets
// those characters unchanged, and the report never shows them.
TEST_F(ArchiveAppTest, TheClientsStoredPasswordRecordReachesTheLoginAsItIs)
{
    const std::string record = "$Zx9-_aQ3k2Lm_P-7rT0vW8yN4bC1dE";
    // Guards the literal above: an edit that changes its length would no longer test a record of
    // the client's size.
    ASSERT_EQ(record.size(), 31u);
    auto app = MakeApp();
    app->parentPassword = true;
    app->parentSecret = record;
    // The known language keeps the wizard out of this run; the password is the point here.
    EXPECT_EQ(app->Run({"-client", "-lang", "en"}), CZEMX_ARCHIVEApp::kExitOk);
    EXPECT_EQ(app->login.password, record);
    EXPECT_EQ(app->mainWindowRuns, 1);
    // Searching without the leading "$" also catches a report that shows the record stripped of
    // its sign.
    EXPECT_EQ(app->GetLog().GetText().find(record.substr(1)), std::string::npos);
}
