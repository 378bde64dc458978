#pragma once
// The picture of a screen layout for menus and buttons: the GUI module's
// layout-picture interface draws it from the layout's display pattern.
// GUI thread only (the module may draw with the GUI toolkit).

#include "platform/base/Types.h"

#include <QImage>

class CDisplaySurface;
struct ILayoutPictures;

// Null when the surface or the picture source is missing or the source
// draws nothing. Otherwise the source's picture of index -1 for the pattern
// of that layout of the surface (no pattern for layout 1, the all-cameras
// layout that has none of its own), with style and selected passed on
// unchanged.
QImage MakeLayoutIcon(int layout, CDisplaySurface* surface, ILayoutPictures* source, LONG style, BOOL selected);

// The picture of an input (group 0) or output (group 1) button of the main
// window in a state (inputs: 0 idle, 1 active, 2 alarm kept; outputs: 0 off,
// 1 on), from the same source; null when there is none.
QImage MakeIoButtonPicture(ILayoutPictures* source, LONG group, LONG button, LONG state);
