#pragma once
// A key of one of the client's windows offered to the dome input, the way
// its bindings are written: WM_KEYDOWN or WM_KEYUP with the virtual key, and
// the Shift and Ctrl state that the input reads with GetKeyState (set for
// this key first: a modifier key's own event carries the state from before
// it). The main window and the video windows of further monitors hand over
// the keys their accelerator table did not take through this one routine,
// so a binding acts the same whichever window has the focus.
//
// Auto-repeat comes as release and press pairs: the presses are repeated
// downs (bit 30 of lParam set), the releases are not real and are not
// offered.
//
// GUI thread only.

#include "platform/base/Types.h"

class CDomeControlInput;
class QKeyEvent;

// True when a binding took the key: the caller drops it. False without an
// input, for a key without a virtual-key code, for other events and for an
// auto-repeat release. window: the window the key message names.
bool OfferKeyToDomeInput(CDomeControlInput* input, HWND window, const QKeyEvent& event);
