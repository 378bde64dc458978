/*
 * Checks CAppCmdLine from raw arguments to the typed ClientOptions, with a zure.ini in a temporary
 * program folder as the second source of values. Each test sets up its ProgramFolder before the
 * command line object, so that a zure.ini elsewhere cannot change the results. The remaining tests
 * cover the interface queries and the usage text.
 */
#include "client/ui/app/AppCmdLine.h"

#include "framework/InterfaceIds.h"
#include "framework/ZureIni.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A program folder with a zure.ini of the given text (none when null).
class ProgramFolder {
public:
    explicit ProgramFolder(const char* zureIni)
    {
        // The stream is a temporary: it is closed, and the text written out, at the end of its
        // statement, before the folder is put in force.
        if (zureIni)
            std::ofstream(m_dir.path().toStdString() + "/zure.ini") << zureIni;
        SetProgramFolderOverride(m_dir.path().toStdString());
    }
    // The destructor's body runs before m_dir is destroyed, so the override stops naming the
    // folder before the folder is deleted.
    ~ProgramFolder() { SetProgramFolderOverride(""); }

private:
    QTemporaryDir m_dir;
};

// An empty optional means that neither source gave the option; for the display mode -1 says the
// same.
struct Case {
    const char* name;
    const char* zureIni;
    std::vector<std::string> args;
    bool help;
    std::optional<std::string> language;
    std::optional<int> date;
    int display;
    bool noSplash;
};

TEST(AppCmdLine, CommandLinesAndIniDefaults)
{
    const Case cases[] = {
        {"regional options", nullptr, {"-lang", "pl", "-date", "1"}, false, "pl", 1, -1, false},
        {"only help", nullptr, {"-help"}, true, std::nullopt, std::nullopt, -1, false},
        {"slash form", nullptr, {"/display", "5"}, false, std::nullopt, std::nullopt, 5, false},
        {"last value wins", nullptr, {"-lang", "pl", "de"}, false, "de", std::nullopt, -1, false},
        {"address value unused", nullptr, {"-address", "Lobby entrance"}, false, std::nullopt, std::nullopt, -1,
         true},
        {"ini default", "[ZEMC]\nlang=en\ndisplay=3\n", {}, false, "en", std::nullopt, 3, false},
        {"command line beats ini", "[ZEMC]\nlang=en\n", {"-lang", "pl"}, false, "pl", std::nullopt, -1, false},
        {"help key in the ini", "[ZEMC]\nhelp=0\n", {}, true, std::nullopt, std::nullopt, -1, false},
        {"other sections ignored", "[ZURE]\nlang=fr\n[ZEMC]\ndate=2\n", {}, false, std::nullopt, 2, -1, false},
        {"names are exact", nullptr, {"-Lang", "pl"}, false, std::nullopt, std::nullopt, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps one row's ini from reaching the next. In "command line
        // beats ini" the file says en, the arguments say pl, and pl is expected.
        ProgramFolder folder(c.zureIni);
        CAppCmdLine cmd;
        cmd.ParseCommandLine(c.args);
        const ClientOptions o = cmd.GetClientOptions();
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.language, c.language);
        EXPECT_EQ(o.dateFormat, c.date);
        EXPECT_EQ(o.displayMode, c.display);
        EXPECT_EQ(o.noSplash, c.noSplash);
    }
}

TEST(AppCmdLine, AnswersItsInterfacesOnly)
{
    ProgramFolder folder(nullptr);
    CAppCmdLine cmd;
    cmd.ParseCommandLine({"-wizard"});
    void* out = nullptr;
    ASSERT_EQ(cmd.QueryInterface(IID_IAppCmdLine, &out), S_OK);
    auto* itf = static_cast<IAppCmdLine*>(out);
    EXPECT_TRUE(itf->HasOption(u"wizard"));
    EXPECT_FALSE(itf->HasOption(u"lang"));
    // Each successful query hands out a reference that is given back here; the refused ones below
    // leave nothing to release.
    itf->Release();
    ASSERT_EQ(cmd.QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(cmd.QueryInterface(IID_IBuffer, &out), E_NOINTERFACE);
    EXPECT_EQ(cmd.QueryInterface(IID_IAppCmdLine, nullptr), E_POINTER);
}

TEST(AppCmdLine, UsageTextOfTheHolder)
{
    ProgramFolder folder(nullptr);
    CAppCmdLine cmd;
    std::string text;
    cmd.GetUsageText(text, {"en", "de"}, {"GDI"});
    EXPECT_NE(text.find("-lang (en|de) \t: change language, \r\n"), std::string::npos);
    EXPECT_NE(text.find("display type(GDI), \r\n"), std::string::npos);
}

}  // namespace
