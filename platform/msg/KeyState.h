#pragma once
// The keyboard state of the calling thread, as Windows' GetKeyState reports
// it: the high bit (a negative result) while the key is down. Here nothing
// reads the keyboard behind the program's back: the thread that handles a
// key event (the GUI thread's widgets) records the modifier keys of that
// event with SetKeyState before it hands the message on, so that code that
// asks GetKeyState during the message sees the state the message came with.
//
// Per thread, like a Windows message queue's key state; any thread may call,
// each sees its own keys. Keys never set read as up.

#include "platform/base/Types.h"

// Virtual-key codes 0..255; other codes read as up and are not stored.
SHORT GetKeyState(int virtualKey);
void SetKeyState(int virtualKey, bool down);
// Every key of the calling thread up.
void ClearKeyState();
