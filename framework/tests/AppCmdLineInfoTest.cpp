/*
 * Checks how CAppCmdLineInfo merges two sources of options, a section of an ini file and the
 * command line, and how the result is read back. The constructor reads the section, so the ini
 * must be written before the object is built; ParseCommandLine then lays the arguments over those
 * defaults. Direct queries use narrow strings, while the last test asks through IAppCmdLine with
 * wide names and BSTR values.
 */
#include "framework/AppCmdLineInfo.h"

#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"
#include "framework/tests/SettingsTestEnv.h"

namespace {

class AppCmdLine : public SettingsTest {};

// A leading dash or slash starts an option and the plain argument after it becomes its value. A
// further plain argument replaces that value, so "-lang pl de" gives "de"; one that comes before
// the first option is dropped.
TEST_F(AppCmdLine, TableOfCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        const char* name;
        bool present;
        const char* value;
    } cases[] = {
        {{"-lang", "pl", "-date", "1"}, "lang", true, "pl"},
        {{"-lang", "pl", "-date", "1"}, "date", true, "1"},
        {{"-wizard"}, "wizard", true, ""},
        {{"-lang", "pl", "de"}, "lang", true, "de"},
        {{"/lang", "pl"}, "lang", true, "pl"},
        {{"-Lang", "pl"}, "lang", false, ""},
        {{"-Lang", "pl"}, "Lang", true, "pl"},
        {{"stray", "-help"}, "help", true, ""},
        {{"stray", "-help"}, "stray", false, ""},
        {{"-address", "Main gate 1"}, "address", true, "Main gate 1"},
        {{"-reg_key", "site \"7\""}, "reg_key", true, "site \"7\""},
        {{"-unknown_option", "x"}, "unknown_option", true, "x"},
        {{"-display", "-time", "1"}, "display", true, ""},
        {{"-display", "-time", "1"}, "time", true, "1"},
    };
    for (const Case& c : cases) {
        CAppCmdLineInfo info(nullptr, nullptr);
        info.ParseCommandLine(c.args);
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        EXPECT_EQ(info.HasOption(std::string(c.name)), c.present) << joined << "| " << c.name;
        // The preset text shows that GetOption overwrites its destination even for an absent
        // option: asking for "lang" after "-Lang pl" gives an empty string, not "old".
        std::string value = "old";
        info.GetOption(value, c.name);
        EXPECT_EQ(value, c.value) << joined << "| " << c.name;
    }
}

TEST_F(AppCmdLine, IniSectionGivesDefaultsAndTheCommandLineWins)
{
    WriteZureIni("[ZEMC]\nlang=en\ndisplay=3\n[ZEMX_ARCHIVE]\nclient=1\n");
    {
        CAppCmdLineInfo info("zure.ini", "ZEMC");
        info.ParseCommandLine({"-lang", "pl"});
        std::string v;
        info.GetOption(v, "lang");
        EXPECT_EQ(v, "pl");
        info.GetOption(v, "display");
        EXPECT_EQ(v, "3");
        EXPECT_EQ(info.GetOptions().GetInt("display", -1), 3);
        EXPECT_FALSE(info.HasOption(std::string("client")));
    }
    {
        CAppCmdLineInfo info("zure.ini", "ZEMC");
        // Parsing an empty argument list leaves the ini values in place.
        info.ParseCommandLine(std::vector<std::string>{});
        std::string v;
        info.GetOption(v, "lang");
        EXPECT_EQ(v, "en");
    }
    {
        CAppCmdLineInfo info("zure.ini", "ZEMC");
        info.ParseCommandLine({"-lang"});
        std::string v = "x";
        info.GetOption(v, "lang");
        EXPECT_EQ(v, "") << "a flag without a value replaces the ini value";
    }
    {
        CAppCmdLineInfo archive("zure.ini", "ZEMX_ARCHIVE");
        EXPECT_TRUE(archive.HasOption(std::string("client")));
        EXPECT_FALSE(archive.HasOption(std::string("lang")));
    }
    {
        // A file that does not exist yields an empty option set, not a failure.
        CAppCmdLineInfo none("missing.ini", "ZEMC");
        EXPECT_TRUE(none.GetOptions().IsEmpty());
        CAppCmdLineInfo noSection("zure.ini", "");
        EXPECT_TRUE(noSection.GetOptions().IsEmpty());
    }
}

TEST_F(AppCmdLine, ArgvFormSkipsTheProgramName)
{
    const char* argv[] = {"/opt/zem/ZEM-C", "-lang", "de"};
    CAppCmdLineInfo info(nullptr, nullptr);
    info.ParseCommandLine(3, argv);
    std::string v;
    info.GetOption(v, "lang");
    EXPECT_EQ(v, "de");
    EXPECT_FALSE(info.HasOption(std::string("/opt/zem/ZEM-C")));
}

TEST_F(AppCmdLine, ModulesReadOptionsThroughTheInterface)
{
    TComPtr<CAppCmdLineInfo> info = ComNew<CAppCmdLineInfo>(nullptr, nullptr);
    info->ParseCommandLine({"-lang", "pl", "-wizard"});
    TComPtr<IAppCmdLine> cmd = ComQuery<IAppCmdLine>(info.Get(), IID_IAppCmdLine);
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(cmd->HasOption(u"lang"));
    EXPECT_FALSE(cmd->HasOption(u"LANG"));
    EXPECT_FALSE(cmd->HasOption(nullptr));

    // On success the caller owns the BSTR and must release it with SysFreeString.
    BSTR value = nullptr;
    ASSERT_TRUE(cmd->GetOptionValue(u"lang", &value));
    EXPECT_EQ(std::u16string(value, SysStringLen(value)), u"pl");
    SysFreeString(value);
    value = nullptr;
    // A flag without a value still answers TRUE, with a string of length 0; only the return value
    // tells it from an absent option.
    ASSERT_TRUE(cmd->GetOptionValue(u"wizard", &value));
    EXPECT_EQ(SysStringLen(value), 0u);
    SysFreeString(value);

    // An arbitrary non-null pointer, compared but not dereferenced. A miss leaves the out
    // parameter as it was, so a caller must not free it after FALSE.
    BSTR untouched = reinterpret_cast<BSTR>(0x1234);
    EXPECT_FALSE(cmd->GetOptionValue(u"date", &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1234));
}

} // namespace
