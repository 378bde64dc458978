// The user-text formatter: the English texts' conversions, translations
// whose conversions do not fit the values, and texts that are no formats.

#include "framework/UserTextFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserTextFormat, FillsTheConversionsOfTheProgramsTexts)
{
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"Repairing database - loaded %d items.\r\n Please wait ...",
         "Repairing database - loaded 42 items.\r\n Please wait ..."},
        {"C%02d", "C42"},
        {"%5d|%-5d|%05d", "   42|42   |00042"},
        {"%x %X %o %u", "2a 2A 52 42"},
        {"%ld %lld %I64d %hd", "42 42 42 42"},
        {"100%% of %d", "100% of 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatUserText(c.text, {42, 42, 42, 42}), c.expected);
    }
    EXPECT_EQ(FormatUserText("Connecting to %s@%s:%s", {"operator", "10.0.0.5", "9000"}),
              "Connecting to operator@10.0.0.5:9000");
    EXPECT_EQ(FormatUserText("[%-6s][%6s][%.2s]", {"ab", "cd", "efgh"}), "[ab    ][    cd][ef]");
    EXPECT_EQ(FormatUserText("%c%c", {'o', 'k'}), "ok");
    EXPECT_EQ(FormatUserText("%d", {-5}), "-5");
}

// A translation may hold other conversions than the English text: the line
// stays readable and nothing is read that was not given.
TEST(UserTextFormat, ATranslationsConversionsNeedNotFitTheValues)
{
    struct Case {
        const char* name;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"a text conversion for a number", "Lade %s", "Lade 5"},
        {"a number conversion for a text", "Kamera %d (%d)", "Kamera 5 (Hof)"},
        {"more conversions than values", "%d von %d, %s", "5 von Hof, %s"},
        {"fewer conversions than values", "Fertig", "Fertig"},
        {"a conversion the formatter does not fill", "%p %n %f %*d %", "%p %n %f %*d %"},
        {"a lone percent at the end", "100%", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatUserText(c.text, {5, "Hof"}), c.expected);
    }
    EXPECT_EQ(FormatUserText("%s %d", {}), "%s %d");
}

TEST(UserTextFormat, WidthsAreBounded)
{
    EXPECT_EQ(FormatUserText("%999999999999d", {1}).size(), 1000u);
    EXPECT_EQ(FormatUserText("%.999999999999d", {1}).size(), 1000u);
    EXPECT_EQ(FormatUserText("%2000s", {"x"}).size(), 1000u);
}

} // namespace
