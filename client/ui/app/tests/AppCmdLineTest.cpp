/*
 * Checks the steps behind the command line one by one, without an ini file of their own. Option
 * maps written by hand go through ReadClientOptions and are compared field by field, and
 * BuildUsageText is compared with its complete text. The last test follows an argv through
 * CQtCommandLine, which splits it between Qt and the program, and on into CAppCmdLine.
 */
#include "client/ui/app/AppCmdLine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keys are written as the option reader looks them up, without the leading dash; an option given
// without a value has an empty text.
CIniSection Map(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    CIniSection map;
    for (const auto& [k, v] : entries)
        map.SetAt(k, v);
    return map;
}

// The order counts: the expected usage text lists the codes in this order, and the separator count
// depends on there being 21.
const std::vector<std::string> kLanguageCodes = {"en", "de", "es", "pl", "fr", "hu", "et", "fi", "he", "ru", "sl",
                                                 "it", "pt-BR", "cs", "sk", "lv", "el", "ja", "zh", "da", "sv"};
// A name's position is its -display number in the usage text: GDI, the sixth name, is 5.
const std::vector<std::string> kModeNames = {"DX default", "DX Overlay", "DX YUV12", "DX YUY2",
                                             "DX RGB565", "GDI",        "Unknown"};

TEST(ClientOptions, TableOfOptionMaps)
{
    // The optionals keep "not given" apart from 0: a missing date stays empty, while a date
    // without a value or a time of "x" gives 0. The display mode has no such optional and uses -1.
    struct Case {
        const char* name;
        CIniSection map;
        bool help, wizard, noSplash;
        std::optional<std::string> language;
        std::optional<int> date, time;
        int display;
        std::optional<std::string> key;
    };
    // Rows that set one option also check that the others keep their defaults. The settings key is
    // the one value that is extended: "Site2" comes back with the program's registry path in front
    // of it.
    const Case cases[] = {
        {"nothing", Map({}), false, false, false, std::nullopt, std::nullopt, std::nullopt, -1, std::nullopt},
        {"help alone", Map({{"help", ""}}), true, false, false, std::nullopt, std::nullopt, std::nullopt, -1,
         std::nullopt},
        // A help key of zure.ini with any value shows the usage at every start.
        {"help from the ini section", Map({{"help", "0"}}), true, false, false, std::nullopt, std::nullopt,
         std::nullopt, -1, std::nullopt},
        {"regional options", Map({{"lang", "pl"}, {"date", "1"}, {"time", "0"}}), false, false, false, "pl", 1, 0,
         -1, std::nullopt},
        // An out-of-range date code is passed on as given.
        {"date 7", Map({{"date", "7"}}), false, false, false, std::nullopt, 7, std::nullopt, -1, std::nullopt},
        {"date without a value", Map({{"date", ""}}), false, false, false, std::nullopt, 0, std::nullopt, -1,
         std::nullopt},
        {"non-numeric time", Map({{"time", "x"}}), false, false, false, std::nullopt, std::nullopt, 0, -1,
         std::nullopt},
        {"display and wizard", Map({{"display", "5"}, {"wizard", ""}}), false, true, false, std::nullopt,
         std::nullopt, std::nullopt, 5, std::nullopt},
        {"address suppresses the splash", Map({{"address", "Lobby"}}), false, false, true, std::nullopt,
         std::nullopt, std::nullopt, -1, std::nullopt},
        {"settings key", Map({{"reg_key", "Site2"}}), false, false, false, std::nullopt, std::nullopt,
         std::nullopt, -1, "Software\\KESTRO\\Zemora-C\\Site2"},
        // Option names are exact: capitals are another option.
        {"case matters", Map({{"Lang", "de"}, {"HELP", ""}}), false, false, false, std::nullopt, std::nullopt,
         std::nullopt, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the EXPECT checks do not stop the loop, so one run
        // reports every failing row.
        SCOPED_TRACE(c.name);
        const ClientOptions o = ReadClientOptions(c.map);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.wizard, c.wizard);
        EXPECT_EQ(o.noSplash, c.noSplash);
        EXPECT_EQ(o.language, c.language);
        EXPECT_EQ(o.dateFormat, c.date);
        EXPECT_EQ(o.timeFormat, c.time);
        EXPECT_EQ(o.displayMode, c.display);
        EXPECT_EQ(o.settingsKey, c.key);
    }
}

TEST(ClientOptions, DisplayFormatIsTakenAsText)
{
    // Unlike the display number, this value is not converted: a numeric reading of "16x9" would
    // stop at 16 and lose the rest.
    const ClientOptions o = ReadClientOptions(Map({{"display_format", "16x9"}}));
    EXPECT_EQ(o.displayFormat, std::optional<std::string>("16x9"));
}

TEST(UsageText, ListsTheLanguagesAndDisplayModes)
{
    const std::string text = BuildUsageText(kLanguageCodes, kModeNames);
    // The whole text is compared, so a changed tab, space or line end fails as well as a changed
    // word.
    EXPECT_EQ(text,
              "Available command-line options : \r\n\r\n"
              "-lang (en|de|es|pl|fr|hu|et|fi|he|ru|sl|it|pt-BR|cs|sk|lv|el|ja|zh|da|sv) \t: change language, \r\n"
              "-date (0|1|2)\t: date format - MM.DD.YYYY, DD_MM_YYYY, YYYY_MM_DD \r\n"
              "-time (0|1)  \t: time format - AM/PM, 24HOUR \r\n"
              "-display (0|1|2|3|4|5|6) \t: display type(DX default,DX Overlay,DX YUV12,DX YUY2,DX RGB565,GDI,"
              "Unknown), \r\n"
              "-address \"addressbook entry name\"\t: connect to server \r\n"
              "-help        \t: this message. \r\n");
    // 7 is the length of "-lang (", so the list starts at the first code and ends before the
    // closing bracket.
    const auto open = text.find("-lang (") + 7;
    const std::string list = text.substr(open, text.find(')', open) - open);
    EXPECT_EQ(std::count(list.begin(), list.end(), '|'), 20) << "21 codes, 20 separators";
}

}  // namespace

// Options Qt also knows ("-display" is an X display name to Qt, "-style" a
// widget style) stay the program's: Qt sees the program's name only.
TEST(QtCommandLine, QtSeesOnlyTheProgramsNameAndTheProgramEveryOption)
{
    // The pointers in argv lead into these strings, which must stay alive and unchanged in size
    // while the command line objects use them.
    std::string words[] = {"ZEM-C", "-display", "5", "-style", "fusion", "-lang", "de", "-platform", "xcb"};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    // A C argv ends with a null pointer that argc does not count: argv holds ten entries here, but
    // 9 is passed.
    argv.push_back(nullptr);
    CQtCommandLine line(static_cast<int>(std::size(words)), argv.data());
    EXPECT_EQ(line.QtArgc(), 1);
    EXPECT_STREQ(line.QtArgv()[0], "ZEM-C");
    // The shortened list handed to Qt needs its own closing null right after the name.
    EXPECT_EQ(line.QtArgv()[1], nullptr);
    EXPECT_EQ(line.ProgramArgs(),
              (std::vector<std::string>{"-display", "5", "-style", "fusion", "-lang", "de", "-platform", "xcb"}));

    CAppCmdLine options;
    options.ParseCommandLine(line.ProgramArgs());
    // The 5 must survive the split and the unrelated words around it, such as -style and
    // -platform, to arrive as the display mode.
    EXPECT_EQ(options.GetClientOptions().displayMode, 5);

    // Without any word at all (a start by exec with an empty argv).
    CQtCommandLine empty(0, argv.data() + std::size(words));
    // The pointer passed is that of the closing null, so there is no program name to keep: the
    // count must be 0, not 1, and no first word may be skipped when the program's arguments are
    // collected.
    EXPECT_EQ(empty.QtArgc(), 0);
    EXPECT_TRUE(empty.ProgramArgs().empty());
}
