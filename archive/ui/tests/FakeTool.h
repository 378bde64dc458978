/*
 * Gives the archive tool's tests an in-memory tool to run against. The message box, login and
 * regional doubles append text lines to one shared ModuleCalls, and TestTool puts the box, the
 * error texts, the drive list and the log behind IArchiveTool. A test fills the public queues and
 * fields first, lets the tool act, and then compares the lines in call order. A question goes from
 * TestTool::Ask to the box's ShowMessage, which takes the next queued answer. The doubles hold the
 * ModuleCalls by reference, so it must outlive them.
 */
#pragma once
// Stand-ins of the GUI module's interfaces as the archive tool calls them:
// each records its calls as lines and answers what the test queued.

#include "framework/interfaces/GuiModule.h"

#include <deque>
#include <string>
#include <vector>

namespace archtest {

// The reference counts are constant, so Release deletes nothing and a fake can be a plain member
// or local of the test.
template <class I>
class TStaticModule : public I {
public:
    // The out pointer is cleared before the failure is returned, as COM requires, so a caller that
    // goes on regardless finds null and not a stale pointer.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// One log shared by several fakes keeps the order of calls across them, which separate logs would
// lose.
struct ModuleCalls {
    std::vector<std::string> lines;
};

class FakeMessageBox final : public TStaticModule<IMessageBoxModule> {
public:
    explicit FakeMessageBox(ModuleCalls& calls) : m_calls(calls) {}
    std::deque<int> answers;       // of ShowMessage; IDNO (7) when empty
    std::deque<BOOL> reportTicks;  // of ReportMessage; FALSE when empty
    int ShowMessage(HWND, const char* text, const char*, UINT type) override
    {
        m_calls.lines.push_back("ask " + std::string(text) + " " + std::to_string(type));
        // With nothing queued the answer is No, so a question the test did not plan for confirms
        // nothing.
        if (answers.empty())
            return 7;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    int ReportMessage(const char* text, const char*, const char* check, BOOL* checked, LONG, LONG) override
    {
        m_calls.lines.push_back("report " + std::string(text) + " [" + check + "]");
        *checked = FALSE;
        // The out value already holds FALSE here, so a report beyond the queued ticks comes back
        // unticked.
        if (!reportTicks.empty()) {
            *checked = reportTicks.front();
            reportTicks.pop_front();
        }
        return 1;
    }
    void Message(const char* text, HWND) override { m_calls.lines.push_back("message " + std::string(text)); }

private:
    ModuleCalls& m_calls;
};

class FakeLogin final : public TStaticModule<ILoginModule> {
public:
    explicit FakeLogin(ModuleCalls& calls) : m_calls(calls) {}
    BOOL grant = TRUE;
    // The values of the last Login. The recorded line leaves the password out, so a test can check
    // it only here.
    std::string user, password;
    BOOL AskLogin(HWND, const char*, char*, LONG, char*, LONG) override { return FALSE; }
    BOOL Login(const char* u, const char* p, LONG flags, LONG r1, LONG r2) override
    {
        user = u;
        password = p;
        // The three numbers follow each other without a gap: 1, 0 and 0 are recorded as "100".
        m_calls.lines.push_back("login " + user + " " + std::to_string(flags) + std::to_string(r1) + std::to_string(r2));
        return grant;
    }

private:
    ModuleCalls& m_calls;
};

class FakeRegional final : public TStaticModule<IRegionalModule> {
public:
    explicit FakeRegional(ModuleCalls& calls) : m_calls(calls) {}
    // What Wizard hands back through its pointers; a test changes them to play another choice.
    LONG wizardLanguage = 3, wizardTime = 1, wizardDate = 2;
    void SetLanguage(LONG v) override { m_calls.lines.push_back("language " + std::to_string(v)); }
    void SetDateFormat(LONG v) override { m_calls.lines.push_back("date " + std::to_string(v)); }
    void SetTimeFormat(LONG v) override { m_calls.lines.push_back("time " + std::to_string(v)); }
    LONG RunWizard(LONG*, LONG*, LONG*, WCHAR*, const WCHAR*, LONG) override { return 0; }
    LONG Wizard(LONG* language, LONG* time, LONG* date, const WCHAR* product, LONG) override
    {
        // Recorded before the values are overwritten below, so the line shows what the caller
        // passed in: 3, 1, 2 and the expected product give "wizard 3 1 2 ok". The product must not
        // be null, as a string is made from it.
        m_calls.lines.push_back("wizard " + std::to_string(*language) + " " + std::to_string(*time) + " " +
                                std::to_string(*date) + (std::u16string(product) == u"zemx_archive" ? " ok" : " ?"));
        *language = wizardLanguage;
        *time = wizardTime;
        *date = wizardDate;
        return 1;
    }

private:
    ModuleCalls& m_calls;
};

class FakeErrorTexts final : public TStaticModule<IErrorTextProvider> {
public:
    // Only -3 has its own text, which lets a test tell a cancellation from any other module error.
    const WCHAR* GetText(LONG, LONG code) override { return code == -3 ? u"Cancelled." : u"Module error."; }
};

} // namespace archtest

#include "../../core/tests/FakeArchive.h"
#include "archive/core/ArchiveTool.h"
#include "platform/base/CodePage.h"

#include <QWidget>

namespace archtest {

// Being 64 bits wide, it lifts products such as 900 * 1024 * kMb out of int range, where they
// would overflow.
constexpr ULONGLONG kMb = 1ull << 20;

class FakeDrives final : public IDriveList {
public:
    struct Drive {
        std::string root;
        bool fixed;
        ULONGLONG freeBytes;
    };
    // Read anew at each call, so a test may fill it after the tool exists. Empty means a machine
    // without drives.
    std::vector<Drive> drives;
    std::vector<ArchiveDrive> GetDrives() override
    {
        std::vector<ArchiveDrive> out;
        for (const Drive& d : drives)
            out.push_back({d.root, d.fixed});
        return out;
    }
    // The root must match as text, trailing slash included. For an unknown root the result is
    // false and bytes stays untouched.
    bool GetFreeBytes(const std::string& root, ULONGLONG* bytes) override
    {
        for (const Drive& d : drives)
            if (d.root == root) {
                *bytes = d.freeBytes;
                return true;
            }
        return false;
    }
    std::string GetSystemDriveRoot() override { return "/"; }
};

// The tool around the windows: fake module objects, recorded questions.
class TestTool final : public IArchiveTool {
public:
    explicit TestTool(IArchiveFactory* factory = nullptr) : m_factory(factory) {}
    // Declared before box, which keeps a reference to it, so it is constructed first and destroyed
    // last.
    ModuleCalls calls;
    FakeMessageBox box{calls};
    FakeErrorTexts errors;
    FakeDrives drives;
    CAppLog log;
    std::string path;
    int type = 2;
    int wizardMode = 0;

    IArchiveFactory* GetArchiveFactory() override { return m_factory; }
    IUnknown* GetFrameAllocator() override { return nullptr; }
    int GetArchiveType() override { return type; }
    int GetWizardMode() override { return wizardMode; }
    CAppLog& GetLog() override { return log; }
    const std::string& GetArchivePath() override { return path; }
    void SetArchivePath(const std::string& p) override { path = p; }
    IDriveList& GetDrives() override { return drives; }
    int GetServerInstance() override { return 0; }
    std::string GetModuleErrorText(LONG code) override { return WideToAnsi(errors.GetText(0, code)); }
    void ShowReportMessage(const std::string& text) override
    {
        BOOL checked = FALSE;
        box.ReportMessage(text.c_str(), "", "Show report", &checked, 0, 0);
    }
    void ShowModuleError(LONG code) override
    {
        // Code 0 records nothing; -3 records "report Cancelled. [Show report]".
        if (code)
            ShowReportMessage(GetModuleErrorText(code));
    }
    // 4 is the Yes/No button set of Windows, so tests queue 6 for Yes and 7 for No, and the
    // recorded lines end in 4.
    int Ask(const std::string& text, QWidget*) override { return box.ShowMessage(nullptr, text.c_str(), "", 4); }
    void Message(const std::string& text, QWidget*) override { box.Message(text.c_str(), nullptr); }

private:
    IArchiveFactory* m_factory;
};

} // namespace archtest
