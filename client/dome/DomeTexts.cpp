/*
 * Holds the compiled-in English texts of the dome control as a constant table of number and text,
 * and copies them into a resource module on request. Code elsewhere refers to a text by its number
 * alone, so the numbers are the contract and the wording can change.
 */
#include "client/dome/DomeTexts.h"

namespace {

struct Text {
    UINT id;
    // Points to a string literal, which lives as long as the program.
    const char* text;
};

// Numbers are unique here but neither contiguous nor sorted: 570 to 574 follow 581. Those named in
// dome_text must keep matching their rows. Trailing blanks count: "User command " gets its index
// appended, giving "User command 5". Row 550 is a single blank, not an empty text, because an
// action's name must not be empty.
constexpr Text kDomeTexts[] = {
    // Joystick results.
    {228, "OK"},
    {229, "Joystick driver not found"},
    {230, "Wrong parameter!"},
    {231, "Joystick not connected !"},
    {232, "Error initializing joystick !"},
    // Steering and dome commands, with their prompts.
    {244, "None"},
    {245, "Left/Right"},
    {246, "Speed/Turning direction < -1 ; 1 > :"},
    {247, "Up/Down"},
    {248, "Zoom in/Zoom out"},
    {249, "Focus Near/Far"},
    {250, "Direction < -1 ; 1 > : "},
    {251, "Open/Close iris"},
    {252, "Recall position"},
    {253, "Position number < 0 ; 15 > :"},
    {254, "Save position"},
    {255, "Record pattern"},
    {256, "Pattern number < 1 ; 8 > :"},
    {257, "End pattern recording"},
    {258, "Run pattern"},
    {259, "Set auxillary output"},
    {260, "Output number < 1 ; 8 > :"},
    {261, "Browse position"},
    {262, "Hold time ( sec ) :"},
    {263, "End browse"},
    {264, "Show a configuration menu"},
    {266, "Position :"},
    {1200, "Clear position"},
    {1201, "Dome reset"},
    {1202, "Auto iris on/off"},
    {1203, "Auto focus on/off"},
    {2002, "Start zone"},
    {2003, "End zone"},
    {2004, "Scan on zone"},
    {2005, "Scan off zone"},
    {2006, "Zone number < 1 ; 8 > :"},
    {2022, "Toggle auxillary output"},
    {2023, "Flip"},
    {2082, "Auto AGC"},
    {2083, "Back Light Compensation"},
    {2084, "Auto White Balance"},
    {2085, "Enable Device Phase Delay"},
    {2086, "Line Lock Phase Delay"},
    {2087, "Adjust Gain"},
    {2088, "Adjust White Balance RB"},
    {2089, "Adjust White Balance MG"},
    {2090, "Adjust Auto Iris Level"},
    {2091, "Adjust Auto Iris Peak"},
    {5201, "User command "},
    // Client actions.
    {550, " "},
    {551, "Choose layout ( ask for a number )"},
    {552, "Choose the previous / next layout"},
    {554, "Choose layout number <0,..>"},
    {555, "Move the selected camera area left/right"},
    {556, "Move the selected camera up/down"},
    {557, "Show camera ( ask a number )"},
    {558, "Key Enter"},
    {559, "Key Esc"},
    {560, "Key Space"},
    {561, "Key Tab"},
    {562, "Key <0,9>"},
    {563, "Key:"},
    {564, "Camera:"},
    {565, "Layout:"},
    {566, "Show camera number <1,...>"},
    {567, "Set camera view mode"},
    {568, "Set PTZ control mode"},
    {569, "Set text input mode"},
    {572, "Login / Logout"},
    {575, "Key Delete"},
    {576, "Close window"},
    {577, "Activate window"},
    {578, "Enlarge the selected camera"},
    {580, "Login/Logout button 1"},
    {581, "Login/Logout button 2"},
    // Input modes, as the main window shows them.
    {570, "[]"},
    {571, "[view]"},
    {573, "[ptz]"},
    {574, "[text]"},
};

} // namespace

void AddDomeTexts(CResourceModule& module)
{
    // Goes in table order; if a number were listed twice, the later row would replace the earlier
    // one.
    for (const Text& t : kDomeTexts)
        module.AddString(t.id, t.text);
}
