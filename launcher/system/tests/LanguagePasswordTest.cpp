// Language names and the start-up password's scrambling.
#include "launcher/system/Language.h"
#include "launcher/system/Password.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zem::launcher;

namespace {

// Each row passes through both functions in turn, locale to identifier and identifier to name. The
// identifiers can be checked by hand: 0x0810 is sublanguage 2 shifted left by 10 bits (0x0800)
// plus primary language 0x10.
TEST(Language, LocalesGiveTheirIdentifierAndName)
{
    const struct {
        const char* locale;
        WORD id;
        const char* name;
    } cases[] = {
        {"it_IT.UTF-8", 0x0410, "Italian(Standard)"},
        {"it_CH", 0x0810, "Italian(Swiss)"},
        {"it", 0x0410, "Italian(Standard)"},
        {"cs_CZ.UTF-8", 0x0405, "Czech"},
        {"de_AT@euro", 0x0c07, "German(Austrian)"},
        {"sr_RS.UTF-8@latin", 0x081a, "Serbian(Latin)"},
        {"en_GB", 0x0809, "English (United Kingdom)"},
        {"C", 0x0409, "English (United States)"},
        {"POSIX", 0x0409, "English (United States)"},
        {"rm_CH", 0x0417, ""}, // known to the system, not named by the table
        {"xx_YY", 0, "Language Neutral"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LangIdFromLocale(c.locale), c.id) << c.locale;
        EXPECT_EQ(LanguageName(LangIdFromLocale(c.locale)), c.name) << c.locale;
    }
    // An identifier missing from the name table gives an empty string, while 0, the result for an
    // unknown locale, does have a name: "Language Neutral".
    EXPECT_EQ(LanguageName(0x0417), "");
}

TEST(Language, TheEnvironmentNamesTheSystemLanguage)
{
    // The two variables name different languages, so the answer shows which one was used.
    setenv("LC_ALL", "cs_CZ.UTF-8", 1);
    setenv("LANG", "it_IT.UTF-8", 1);
    EXPECT_EQ(GetLanguage(), "Czech");
    unsetenv("LC_ALL");
    // LC_MESSAGES ranks above LANG, so a value inherited from the shell would otherwise decide the
    // second answer.
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(GetLanguage(), "Italian(Standard)");
}

// The XOR takes the digit's character code, not its value: 'A' (0x41) with '9' (0x39) gives 0x78,
// with '7' (0x37) 0x76 and with '8' (0x38) 0x79.
TEST(Password, Scrambling)
{
    // Key "ab": character codes 97 and 98 give the digits "9798".
    const struct {
        const char* text;
        const char* key;
        const char* scrambled;
    } cases[] = {
        {"A", "ab", "78"},                // 'A' ^ '9'
        {"AAAAA", "ab", "7876787978"},    // the digits run out and start again
        {"a", "z", "50"},                 // 'z' is 122: three digits, 'a' ^ '1'
        {"", "ab", "Error"},
        {"A", "", "Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScramblePassword(c.text, c.key), c.scrambled) << c.text << "/" << c.key;
}

TEST(Password, MatchingNeedsAKeyAndAStoredValue)
{
    const std::string key = "qzvrudidavizoe";
    const std::string stored = ScramblePassword("Secret7", key);
    EXPECT_TRUE(PasswordMatches("Secret7", stored, key));
    EXPECT_FALSE(PasswordMatches("secret7", stored, key));
    // Six characters scramble to 12 hexadecimal digits against 14 stored, so the length alone
    // decides.
    EXPECT_FALSE(PasswordMatches("Secret", stored, key));
    // An empty entry scrambles to the text "Error", which is then compared like any other result.
    EXPECT_FALSE(PasswordMatches("", stored, key));
    EXPECT_FALSE(PasswordMatches("Secret7", stored, ""));
    EXPECT_FALSE(PasswordMatches("", "", key));
    // Scrambling with an empty key returns "Error", equal to this stored value, so only the early
    // test for an empty key refuses it.
    EXPECT_FALSE(PasswordMatches("Error", "Error", "")); // no key accepts nothing
}

TEST(Password, TheKeyIsASettingBesideTheProgram)
{
    char tmpl[] = "/tmp/zem-launcher-ini-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string file = std::string(tmpl) + "/ORBIQ_Client_Start.ini";
    EXPECT_EQ(PasswordScrambleKey(file), "");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(file) << "[password]\nscramble_key = qzvrudidavizoe\n";
    EXPECT_EQ(PasswordScrambleKey(file), "qzvrudidavizoe");
    std::filesystem::remove_all(tmpl);
}

TEST(Password, OnlyDigitsAndLatinLettersAreTyped)
{
    // Both ends of each of the three accepted ranges.
    for (char16_t c : std::u16string(u"09AZaz"))
        EXPECT_TRUE(IsPasswordCharacter(c));
    for (char16_t c : std::u16string(u" .-_\u00e0\u00c9/@"))
        EXPECT_FALSE(IsPasswordCharacter(c)) << static_cast<int>(c);
}

} // namespace
