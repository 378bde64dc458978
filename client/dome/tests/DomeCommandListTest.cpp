// The dome action table: names and display texts by action, texts loaded
// in the language current at the time the list is built.

#include "client/dome/DomeCommandList.h"
#include "client/dome/tests/DomeTestSupport.h"
#include "framework/ResourceText.h"

#include <set>
#include <string>

namespace {

using DomeCommandListTest = DomeTextsFixture;

// Covers the borders of each group of actions. Numbers outside 0..89 (-1 and 90 here) answer
// "None". The display text is the name, then "___" and the prompt, but only for actions that have
// a prompt. User commands start at action 35, so action 40 is "User command 5" and 54 is the last,
// number 19.
TEST_F(DomeCommandListTest, NamesAndDisplayTextsByAction)
{
    CDomeCommandList list;
    BuildDomeCommandList(list);
    ASSERT_EQ(list.GetCount(), 90);
    struct Case {
        int action;
        const char* name;
        const char* display;
    } cases[] = {
        {-1, "None", "None"},
        {0, "None", "None"},
        {3, "Zoom in/Zoom out", "Zoom in/Zoom out___Direction < -1 ; 1 > : "},
        {10, "Recall position", "Recall position___Position number < 0 ; 15 > :"},
        {14, "Set auxillary output", "Set auxillary output___Output number < 1 ; 8 > :"},
        {34, "Adjust Auto Iris Peak", "Adjust Auto Iris Peak"},
        {35, "User command 0", "User command 0"},
        {40, "User command 5", "User command 5"},
        {54, "User command 19", "User command 19"},
        {55, " ", " "},
        {64, "Key Enter", "Key Enter"},
        {69, "Key <0,9>", "Key <0,9>___Key:"},
        {76, "Login/Logout button 1", "Login/Logout button 1"},
        {77, "Login/Logout button 2", "Login/Logout button 2"},
        {78, "Show layout on analog monitor 1", "Show layout on analog monitor 1___Layout number:"},
        {84, "Set active monitor ( ask for a number )", "Set active monitor ( ask for a number )"},
        {89, "Enlarge next camera", "Enlarge next camera___Monitor :"},
        {90, "None", "None"},
    };
    for (const Case& c : cases) {
        std::string name, display;
        list.GetName(name, c.action);
        list.GetDisplayText(display, c.action);
        EXPECT_EQ(name, c.name) << c.action;
        EXPECT_EQ(display, c.display) << c.action;
    }
}

// A set insert reports false for a name already present, so two actions sharing a text fail here.
// The single blank of action 55 passes as a name.
TEST_F(DomeCommandListTest, EveryActionHasANameOfItsOwn)
{
    CDomeCommandList list;
    BuildDomeCommandList(list);
    std::set<std::string> names;
    for (int action = 0; action < list.GetCount(); ++action) {
        std::string name;
        list.GetName(name, action);
        EXPECT_FALSE(name.empty()) << action;
        EXPECT_TRUE(names.insert(name).second) << action << " repeats \"" << name << "\"";
    }
}

TEST_F(DomeCommandListTest, TextsComeFromTheLanguageCurrentWhenBuiltAndBuildingAppends)
{
    CDomeCommandList before;
    BuildDomeCommandList(before);

    // Carries only two of the texts, so the rest must come from the English fallback.
    auto language = std::make_shared<CResourceModule>("lang");
    language->AddString(248, "Zoom");
    language->AddString(5201, "Benutzerbefehl ");
    SetResourceModule(language);
    CDomeCommandList after;
    BuildDomeCommandList(after);
    // Back to English before the checks: the lists must not look texts up again, and the last
    // build below relies on it.
    SetResourceModule(nullptr);

    std::string text;
    before.GetName(text, 3);
    EXPECT_EQ(text, "Zoom in/Zoom out") << "a built list keeps its texts";
    after.GetDisplayText(text, 3);
    EXPECT_EQ(text, "Zoom___Direction < -1 ; 1 > : ") << "the prompt falls back to English";
    // Action 36 is user command 36 - 35 = 1, built from the translated prefix.
    after.GetName(text, 36);
    EXPECT_EQ(text, "Benutzerbefehl 1");
    after.GetName(text, 80);
    EXPECT_EQ(text, "Show camera on analog monitor 1") << "the analog monitors' texts are fixed";

    // A second build does not clear the list: 90 + 90 entries, with action 3 again at index 93,
    // now in English.
    BuildDomeCommandList(after);
    EXPECT_EQ(after.GetCount(), 180);
    after.GetName(text, 90 + 3);
    EXPECT_EQ(text, "Zoom in/Zoom out");
}

} // namespace
