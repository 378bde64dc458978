#pragma once
// What the camera tool panel takes from the program's resources: the tool
// tips of its buttons (English; a language library replaces them like every
// other text) and its button icons.

#include "platform/ui/ResourceModule.h"

void AddCameraPanelResources(CResourceModule& module);
