/*
 * Builds the table of action names and prompts and looks texts up in it by action number.
 * BuildDomeCommandList appends four groups in a fixed order, and since an entry's position is its
 * action number, the order of the groups and of the rows inside them is what ties a text to its
 * action. Texts given as resource ids are resolved while building; the analog monitor texts are
 * fixed. Both getters go through Find, which turns an action outside the list into null.
 */
#include "client/dome/DomeCommandList.h"

#include "client/dome/DomeTexts.h"
#include "framework/ResourceText.h"

namespace {

constexpr const char* kNoneText = "None";

struct TextRow {
    UINT name;
    UINT prompt; // 0: none
};

// Actions 0..34.
constexpr TextRow kDomeRows[] = {
    {244, 0},     {245, 246},   {247, 246},   {248, 250},   {249, 250},   {251, 250},   {1202, 266},
    {1203, 266},  {261, 262},   {263, 0},     {252, 253},   {254, 253},   {1200, 253},  {1201, 0},
    {259, 260},   {2022, 260},  {255, 256},   {257, 256},   {258, 256},   {2023, 0},    {2002, 2006},
    {2003, 2006}, {2004, 0},    {2005, 0},    {264, 0},     {2082, 0},    {2083, 0},    {2084, 0},
    {2085, 0},    {2086, 0},    {2087, 0},    {2088, 0},    {2089, 0},    {2090, 0},    {2091, 0},
};

// Actions 55..77.
constexpr TextRow kClientRows[] = {
    {550, 0}, {551, 0}, {552, 250}, {554, 565}, {555, 250}, {556, 250}, {557, 0}, {566, 564},
    {578, 0}, {558, 0}, {559, 0},   {560, 0},   {561, 0},   {575, 0},   {562, 563}, {572, 0},
    {567, 0}, {568, 0}, {569, 0},   {576, 0},   {577, 0},   {580, 0},   {581, 0},
};

// Actions 78..89: the analog monitors' texts are not translated.
constexpr const char* kAnalogRows[][2] = {
    {"Show layout on analog monitor 1", "Layout number:"},
    {"Show layout on analog monitor 2", "Layout number:"},
    {"Show camera on analog monitor 1", "Camera number:"},
    {"Show camera on analog monitor 2", "Camera number:"},
    {"Show previous layout on analog monitor", "Monitor :"},
    {"Show next layout on analog monitor", "Monitor :"},
    {"Set active monitor ( ask for a number )", ""},
    {"Set active monitor", "Monitor :"},
    {"Enlarge camera ( ask for monitor )", ""},
    {"Enlarge camera", "Monitor :"},
    {"Enlarge prev camera", "Monitor :"},
    {"Enlarge next camera", "Monitor :"},
};

// Each row lands at the current end of the list, so kDomeRows[10], with ids 252 and 253, becomes
// action 10 when the list started empty.
void AddRows(CDomeCommandList& list, const TextRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        list.Add({LoadResourceText(rows[i].name), rows[i].prompt ? LoadResourceText(rows[i].prompt) : std::string()});
}

} // namespace

// The pointer goes into m_entries and holds only until the next Add, which may move the entries.
const DomeCommandEntry* CDomeCommandList::Find(int action) const
{
    if (action < 0 || action >= GetCount())
        return nullptr;
    return &m_entries[static_cast<size_t>(action)];
}

void CDomeCommandList::GetName(std::string& out, int action) const
{
    const DomeCommandEntry* entry = Find(action);
    out = entry ? entry->name : kNoneText;
}

void CDomeCommandList::GetDisplayText(std::string& out, int action) const
{
    const DomeCommandEntry* entry = Find(action);
    if (!entry) {
        out = kNoneText;
        return;
    }
    out = entry->name;
    if (!entry->prompt.empty())
        out += "___" + entry->prompt;
}

void BuildDomeCommandList(CDomeCommandList& list)
{
    AddRows(list, kDomeRows, std::size(kDomeRows));
    const std::string user = LoadResourceText(dome_text::kUserCommand);
    // The last number is inclusive: 54 - 35 = 19, so 20 entries follow, action 35 ending in 0 and
    // action 54 in 19.
    for (int i = 0; i <= dome_action::kLastUserCommand - dome_action::kFirstUserCommand; ++i)
        list.Add({user + std::to_string(i), {}});
    // 35 dome rows and 20 user entries come before, so kClientRows[0] is action 55; an extra row
    // in an earlier group would shift every later action.
    AddRows(list, kClientRows, std::size(kClientRows));
    for (const auto& row : kAnalogRows)
        list.Add({row[0], row[1]});
}
