#pragma once
// The layout that puts the available cameras of every connection slot on
// screen at once (shown when an outside event names a server and the
// operator wants all servers in view).

#include "client/display/DisplayLayout.h"
#include "platform/base/Types.h"

#include <span>

// availableMasks: one mask per connection slot in slot order, bit j set when
// camera j of that slot is available; slots beyond the 64th are ignored.
// The pattern is the one meant for the number of available cameras in all
// (PatternForCameraCount; none at all gives the four-cell pattern). The
// cameras fill the cells in slot and camera order, view 0; the 65th and
// later find no cell. Every cell past the last camera is empty, so a cell
// never shows a camera that is not available.
CDisplayLayout MakeAllServersLayout(std::span<const DWORD> availableMasks);
