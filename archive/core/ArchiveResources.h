#pragma once
// The archive tool's own resources: its English texts by number and its
// icons (130 the caption icon of its windows, 132 the location rows'
// picture). Registered as the program's resources before any window exists;
// a language library made current later replaces the texts.

#include "platform/ui/ResourceModule.h"

ResourceModulePtr ArchiveResources();
ResourceModulePtr RegisterArchiveResources();

inline constexpr UINT kArchiveIconCaption = 130;
inline constexpr UINT kArchiveIconLocation = 132;
