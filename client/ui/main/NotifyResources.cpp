/*
 * Registers the built-in notice texts, walking one constant table and adding each entry to the
 * given module under its id.
 */
#include "client/ui/main/NotifyResources.h"

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The printf placeholders bind whoever formats a text: 130 takes three strings, 13396 a string and
// then an integer. Changing their order or type here breaks those callers.
constexpr Text kTexts[] = {
    {130, "Connecting to %s@%s:%s"},
    {4300, "Display was turned off. Double click to restore."},
    {4301, "Display restored."},
    {11360, "Dial-up connecting..."},
    {11361, "Dial-up opening port..."},
    {11362, "Dial-up dialing..."},
    {11363, "Dial-up authenticating..."},
    {13000, "This server has a connection time limit set. Connection will expire in :"},
    {13002, "Connection has expired ! You may connect again after 60 secs."},
    {13003, "Video signal lost"},
    {13396, "%s : Motion detected on camera C%d \r\n"},
};

} // namespace

void AddNotifyTexts(CResourceModule& module)
{
    for (const Text& t : kTexts)
        module.AddString(t.id, t.text);
}
