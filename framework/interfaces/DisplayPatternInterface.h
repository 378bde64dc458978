#pragma once
// The geometry of a screen division as the GUI module and the renderers read
// it. The interface id (IID_IDisplayPattern in framework/InterfaceIds.h) and
// the slot order are fixed: the GUI module draws the layout pictures from it.
//
// The client's patterns, loaded from the pattern files, are in
// client/display/DisplayPattern.h.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "platform/ui/GdiTypes.h"

// The geometry of one division as the user interface and the renderers see
// it. Out-of-range indexes give an all-zero rectangle and false; null out
// pointers are ignored.
struct IDisplayPattern : IUnknown {
    virtual void GetLattice(POINT* lattice) = 0; // x columns, y rows
    virtual void GetPanel(RECT* panel) = 0;
    virtual int GetAreaCount() = 0;
    virtual void GetArea(RECT* area, int index) = 0;
    virtual BOOL IsWideArea(int index) = 0;
    virtual int GetIcon() = 0;
};
