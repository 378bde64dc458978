#pragma once
// The program's own resources of ZEM-C: the texts of its windows by number,
// the branding defaults (texts 50000 + n, the seven branding pictures and
// the client and server icons), and the icons its dialogs name by number.
// The start-up registers them as the program's resources before any window
// exists; a language library made current later replaces the texts.

#include "platform/ui/ResourceModule.h"

// Builds the table (once) and registers it with SetProgramResources.
ResourceModulePtr RegisterClientResources();
// The table without registering it.
ResourceModulePtr ClientResources();
