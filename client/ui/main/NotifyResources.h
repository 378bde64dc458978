#pragma once
// The English texts of the main window's notices: pop-ups of alarms, pushed
// events and time limits, the status line of connections, the dial-up
// progress and the display blanking. A language library replaces them.

#include "platform/ui/ResourceModule.h"

void AddNotifyTexts(CResourceModule& module);
