#pragma once
// What the gui node asks of the dome control input, the settings object of
// the dome bindings that drives the selected camera's dome from mouse, keys
// and joystick. The program installs a factory before the tree is built
// (CreateAppcDomeInput of AppcDomeInput.h); without one the gui node has no
// dome input and skips every step that would feed it.
//
// GUI thread only.

#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CAppcCoreVideoCamera;
class CDomeControlInput;
class CStorage;
struct RECT;

class IDomeControlInput {
public:
    virtual ~IDomeControlInput() = default;
    // The dome driven by mouse and keys becomes the camera's (its dome
    // device, with the device's click-to-position flag); the drive state is
    // cleared.
    virtual void SetActiveDome(CAppcCoreVideoCamera* camera) = 0;
    // Where mouse control works: the selected camera's cell, empty when it
    // is not on screen.
    virtual void SetVideoRect(const RECT& rect) = 0;
    // Reads or writes the bindings, by the storage's mode.
    virtual void Exchange(CStorage& storage) = 0;
    // The input itself, for the windows that hand it keys, mouse and the
    // joystick poll and observe its actions; null for a stand-in.
    virtual CDomeControlInput* GetControlInput() { return nullptr; }
};

using DomeControlInputFactory = std::function<std::unique_ptr<IDomeControlInput>()>;
// Installed by the program before the tree is built; null makes none. A gui
// node asks the factory once, in its constructor. Any thread.
void SetDomeControlInputFactory(DomeControlInputFactory factory);
