// The GUI module loaded as the client loads it (the module set of its libs
// folder), each interface driven through the module's script.

#include "framework/DllManager.h"
#include "framework/interfaces/DisplayPatternInterface.h"
#include "framework/interfaces/GuiModule.h"
#include "BuildPaths.h"
#include "platform/ui/testing/HeldEnter.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A screen division as the module receives one: only through its interface
// (the module never sees the client's pattern files or classes).
class TestPattern final : public IDisplayPattern {
public:
    TestPattern(POINT lattice, std::vector<RECT> areas) : m_lattice(lattice), m_areas(std::move(areas)) {}

    // Hands out itself without counting a reference. The pattern lives on the test's stack, so
    // AddRef and Release have nothing to manage.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IDisplayPattern ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    void GetLattice(POINT* lattice) override
    {
        if (lattice)
            *lattice = m_lattice;
    }
    void GetPanel(RECT* panel) override
    {
        if (panel)
            *panel = RECT{};
    }
    int GetAreaCount() override { return static_cast<int>(m_areas.size()); }
    void GetArea(RECT* area, int index) override
    {
        // An index outside the areas gives an empty rectangle instead of reading past the vector.
        if (area)
            *area = index >= 0 && index < GetAreaCount() ? m_areas[index] : RECT{};
    }
    BOOL IsWideArea(int) override { return FALSE; }
    int GetIcon() override { return 0; }

private:
    POINT m_lattice;
    std::vector<RECT> m_areas;
};

// Loads the module afresh for each test and gives it a cleared script. Tests queue an answer
// before each call that would otherwise open a window; a forgotten one leaves the test waiting for
// an operator.
class GuiModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dlls.SetDeleteOnLastRelease(FALSE);
        m_dlls.LoadByMask(kModulesDir, "zemx_module_gui.so", 0, 0, nullptr, -1);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_script
        // without checking it.
        ASSERT_EQ(m_dlls.GetCount(), 1);
        m_script = Find<IGuiModuleScript>(IID_IGuiModuleScript);
        ASSERT_NE(m_script, nullptr);
        // The script is a static object of the library, so answers and log lines could outlive a
        // test if the library stayed in memory.
        m_script->Reset();
    }
    // m_script and every pointer from Find lead into the library and must not be used after this.
    void TearDown() override { m_dlls.UnloadAll(); }
    template <typename T>
    T* Find(const IID& id)
    {
        // The cast from void* is unchecked: T has to be the interface the module returns for this
        // id, for example ILayoutPictures for IID_IModuleInterface9.
        return static_cast<T*>(m_dlls.FindInterface(&id));
    }
    std::string Log()
    {
        // The first call asks for the size, the second fetches, and the closing zero is then
        // removed. If another thread logs in between, the second call cuts the longer log to the
        // size already reserved.
        std::string text(static_cast<size_t>(m_script->GetCallLog(nullptr, 0)), '\0');
        m_script->GetCallLog(text.data(), static_cast<LONG>(text.size()));
        text.pop_back();
        return text;
    }

    CDllManager m_dlls;
    IGuiModuleScript* m_script = nullptr;
};

TEST_F(GuiModuleTest, AnswersEveryInterfaceTheClientRequires)
{
    for (const IID& id : {IID_IMessageBoxModule, IID_ILoginModule, IID_IModuleInterface8, IID_IModuleInterface9,
                          IID_IRegionalModule, IID_IModuleInterface11, IID_INumberEntry})
        EXPECT_NE(m_dlls.FindInterface(&id), nullptr);
    // The archive is another module's.
    EXPECT_EQ(m_dlls.FindInterface(&IID_IArchiveFactory), nullptr);
    auto* description = Find<IModuleInterface8>(IID_IModuleInterface8);
    EXPECT_NE(description->GetModuleVersion(), 0u);
}

TEST_F(GuiModuleTest, ScriptedAnswers)
{
    m_script->QueueAnswer("messagebox", "7");
    // Type 4 is the Yes/No box and 7 is the Win32 id of No; the scripted number comes back as it
    // was queued.
    EXPECT_EQ(Find<IMessageBoxModule>(IID_IMessageBoxModule)->ShowMessage(nullptr, "Really?", "Q", 4), 7);
    m_script->QueueAnswer("prompt", "1");
    m_script->QueueAnswer("prompt", "0");
    auto* main = Find<IMainWindowModule>(IID_IModuleInterface11);
    EXPECT_TRUE(main->PromptUser(nullptr, "Go on?"));
    EXPECT_FALSE(main->PromptUser(nullptr, "Go on?"));
    main->SetShownState(1);
    auto* number = Find<INumberEntry>(IID_INumberEntry);
    LONG value = -1;
    m_script->QueueAnswer("number", "12");
    EXPECT_TRUE(number->AskNumber(nullptr, 2, &value));
    EXPECT_EQ(value, 12);
    m_script->QueueAnswer("number", "cancel");
    // Set to -1 again so that the check after the refused call proves the number was not written.
    value = -1;
    EXPECT_FALSE(number->AskNumber(nullptr, 2, &value));
    EXPECT_EQ(value, -1);
    // The log holds the calls in order with their arguments but not the answers, so both number
    // calls look alike although one was cancelled.
    EXPECT_EQ(Log(), "messagebox Really?\nprompt Go on?\nprompt Go on?\nshown 1\nnumber 2\nnumber 2");
}

// An unattended run's driver queues answers and reads the call log from a
// thread of its own while the GUI thread's calls take the answers and log:
// the script is shared by both (ThreadSanitizer runs this too).
TEST_F(GuiModuleTest, ScriptFedFromAnotherThreadWhileTheGuiThreadCalls)
{
    constexpr int kCalls = 200;
    auto* box = Find<IMessageBoxModule>(IID_IMessageBoxModule);
    std::atomic<int> queued{0};
    std::thread driver([&] {
        for (int i = 0; i < kCalls; ++i) {
            m_script->QueueAnswer("messagebox", std::to_string(1 + i % 7).c_str());
            // Counted only after the answer is in the queue. The other way round, the GUI thread
            // could call too early, find no answer and open a real box that nobody closes.
            ++queued;
            // The log the GUI thread is writing, read as a driver polls it.
            EXPECT_LE(Log().size(), static_cast<size_t>(kCalls) * 16);
        }
    });
    for (int i = 0; i < kCalls; ++i) {
        // Call i needs answer i, so it waits until at least i + 1 answers have been queued.
        while (queued.load() <= i)
            std::this_thread::yield();
        // The expected numbers repeat from 1 to 7 in the order of queueing, so a lost, doubled or
        // swapped answer shows up at the call where it happens.
        ASSERT_EQ(box->ShowMessage(nullptr, "call", "Q", 0), 1 + i % 7) << i;
    }
    driver.join();
    const std::string log = Log();
    size_t lines = 0;
    for (size_t at = log.find("messagebox call"); at != std::string::npos; at = log.find("messagebox call", at + 1))
        ++lines;
    // Counting the lines proves that none was lost while the other thread was reading the log.
    EXPECT_EQ(lines, static_cast<size_t>(kCalls));
}

TEST_F(GuiModuleTest, LoginFillsTheBuffersWithinTheirSizeAndNeverLogsThePassword)
{
    auto* login = Find<ILoginModule>(IID_ILoginModule);
    char user[6] = "x", password[32] = "";
    m_script->QueueAnswer("login", "operator\nsecret");
    EXPECT_TRUE(login->AskLogin(nullptr, "Yard", user, sizeof user, password, sizeof password));
    EXPECT_STREQ(user, "opera"); // cut to the buffer, with its zero
    EXPECT_STREQ(password, "secret");
    m_script->QueueAnswer("login", "cancel");
    EXPECT_FALSE(login->AskLogin(nullptr, "Yard", user, sizeof user, password, sizeof password));
    // "secret" is the password of the scripted answer. Taking an answer does not log it, and
    // AskLogin logs just the title.
    EXPECT_EQ(Log().find("secret"), std::string::npos);
}

TEST_F(GuiModuleTest, TheWizardEditsTheValuesInPlace)
{
    auto* regional = Find<IRegionalModule>(IID_IRegionalModule);
    // -1 is no valid language; it shows that the wizard logs the value it was handed before any
    // answer replaces it.
    LONG language = -1, time = 0, date = 0;
    WCHAR format[kRegionalFormatChars] = u"4x3";
    m_script->QueueAnswer("wizard", "language=2;date=1;format=16x10");
    EXPECT_EQ(regional->RunWizard(&language, &time, &date, format, u"zemc", 0), 1);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(time, 0); // not in the answer: kept
    EXPECT_EQ(date, 1);
    EXPECT_EQ(std::u16string(format), u"16x10");
    // A malformed number leaves the value.
    m_script->QueueAnswer("wizard", "language=two;time=1");
    regional->RunWizard(&language, &time, &date, format, u"zemc", 0);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(time, 1);
    // Each call is logged with what it was handed.
    EXPECT_EQ(Log(), "wizard language=-1;time=0;date=0;format=4x3;product=zemc\n"
                     "wizard language=2;time=0;date=1;format=16x10;product=zemc");
}

TEST_F(GuiModuleTest, EnterOnTheRegionalSettingsEndsThereAndPressesNothingInTheNextWindow)
{
    auto* regional = Find<IRegionalModule>(IID_IRegionalModule);
    // No wizard answer is queued in this test, so the real dialog opens and has to be confirmed by
    // the key stroke.
    zemtest::HeldEnter enter;
    QDialog next;
    next.setWindowTitle("Archive wizard");
    auto* nextButton = new QPushButton("Next >", &next);
    // Enter in a dialog presses its default button, so a stroke that leaked out of the first
    // window would be counted in nextPresses.
    nextButton->setDefault(true);
    int nextPresses = 0;
    QObject::connect(nextButton, &QPushButton::clicked, [&] { ++nextPresses; });
    bool strokeOver = false;
    enter.done = [&] {
        strokeOver = true;
        next.reject();
    };
    // Has to come before Wizard, which does not return until its dialog is closed.
    enter.Start();
    // All three values lie within the dialog's lists, so they are preselected and come back
    // unchanged when it is confirmed. A value out of range would return as 0.
    LONG language = 1, time = 1, date = 2;
    EXPECT_EQ(regional->Wizard(&language, &time, &date, u"zemx_archive", 0), 1); // confirmed by the Enter
    EXPECT_EQ(language, 1);
    EXPECT_EQ(date, 2);
    // The start-up wizard follows at once, as in the archive tool.
    if (!strokeOver)
        next.exec();
    EXPECT_EQ(nextPresses, 0);
    // All four recorded events went to the first window and none to "Archive wizard".
    EXPECT_EQ(enter.receivers, std::vector<std::string>(4, "Regional settings"));
}

TEST_F(GuiModuleTest, TheArchiveToolsCallsAreScripted)
{
    auto* box = Find<IMessageBoxModule>(IID_IMessageBoxModule);
    // Starts as TRUE so that the scripted "0" can be seen to clear it.
    BOOL checked = TRUE;
    m_script->QueueAnswer("report", "0");
    EXPECT_EQ(box->ReportMessage("Built.", "", "Show report", &checked, 0, 0), 1);
    EXPECT_FALSE(checked);
    m_script->QueueAnswer("report", "1");
    box->ReportMessage("Again.", "", "Show report", &checked, 0, 0);
    EXPECT_TRUE(checked);
    // An empty answer is enough here: its presence alone keeps the window closed.
    m_script->QueueAnswer("message", "");
    box->Message("No archive here.", nullptr);

    auto* login = Find<ILoginModule>(IID_ILoginModule);
    m_script->QueueAnswer("archive-login", "0");
    EXPECT_FALSE(login->Login("op", "hidden-secret", 1, 0, 0));
    EXPECT_TRUE(login->Login("op", "hidden-secret", 1, 0, 0)); // the stand-in keeps no accounts

    auto* regional = Find<IRegionalModule>(IID_IRegionalModule);
    LONG language = -1, time = 0, date = 0;
    m_script->QueueAnswer("wizard", "language=3;time=1;date=2");
    EXPECT_EQ(regional->Wizard(&language, &time, &date, u"zemx_archive", 0), 1);
    EXPECT_EQ(language, 3);
    EXPECT_EQ(time, 1);
    EXPECT_EQ(date, 2);

    // Both logins appear with the user name alone. The wizard's format is empty because Wizard
    // starts it from an empty buffer of its own.
    EXPECT_EQ(Log(), "report Built.\nreport Again.\nmessage No archive here.\narchive-login op\narchive-login op\n"
                     "wizard language=-1;time=0;date=0;format=;product=zemx_archive");
    EXPECT_EQ(Log().find("hidden-secret"), std::string::npos);
}

TEST_F(GuiModuleTest, PicturesGoIntoTheCallersBuffer)
{
    auto* pictures = Find<ILayoutPictures>(IID_IModuleInterface9);
    ASSERT_GT(pictures->GetPictureCount(), 0);
    // Too small a buffer: the size needed, nothing written.
    std::vector<BYTE> small(16, 0xAB);
    // 16 bytes against the 32 * 24 * 4 = 3072 the picture needs; the 0xAB filling would reveal any
    // write.
    CModuleImage image{0, 0, small.data(), static_cast<LONG>(small.size())};
    EXPECT_FALSE(pictures->GetPicture(0, nullptr, 0, FALSE, &image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 24);
    EXPECT_EQ(small, std::vector<BYTE>(16, 0xAB));

    std::vector<BYTE> pixels(32 * 24 * 4);
    image = {0, 0, pixels.data(), static_cast<LONG>(pixels.size())};
    ASSERT_TRUE(pictures->GetPicture(3, nullptr, 0, FALSE, &image));
    const QImage plain(pixels.data(), 32, 24, QImage::Format_ARGB32);
    // plain only wraps the pixels vector, so the next GetPicture changes what it shows. The deep
    // copy keeps the first picture for the comparison.
    const QImage copy = plain.copy();
    ASSERT_TRUE(pictures->GetPicture(3, nullptr, 0, TRUE, &image));
    EXPECT_NE(plain, copy) << "the selected picture differs";
    // The count is the first index past the fixed pictures.
    EXPECT_FALSE(pictures->GetPicture(pictures->GetPictureCount(), nullptr, 0, FALSE, &image));
    EXPECT_FALSE(pictures->GetPicture(-1, nullptr, 0, FALSE, &image)) << "a pattern's picture needs the pattern";

    // A pattern's picture: menu style is smaller.
    TestPattern single({1, 1}, {RECT{0, 0, 1, 1}});
    std::vector<BYTE> menu(20 * 15 * 4);
    // 20 * 15 * 4 = 1200 bytes is exactly what the smaller picture needs, so this also covers a
    // buffer without a spare byte.
    image = {0, 0, menu.data(), static_cast<LONG>(menu.size())};
    EXPECT_TRUE(pictures->GetPicture(-1, &single, 1, FALSE, &image));
    EXPECT_EQ(image.width, 20);

    // Button pictures by state.
    std::vector<BYTE> a(24 * 24 * 4), b(24 * 24 * 4);
    CModuleImage idle{0, 0, a.data(), static_cast<LONG>(a.size())};
    CModuleImage active{0, 0, b.data(), static_cast<LONG>(b.size())};
    ASSERT_TRUE(pictures->GetButtonPicture(0, 2, 0, 0, &idle));
    ASSERT_TRUE(pictures->GetButtonPicture(0, 2, 0, 1, &active));
    // The two calls differ only in the state, 0 against 1, so a difference in the bytes comes from
    // the lamp's colour.
    EXPECT_NE(a, b);
    EXPECT_FALSE(pictures->GetButtonPicture(5, 2, 0, 0, &idle));
}

} // namespace
