#pragma once
// The gui branch's sound node ("sound"): the sound devices, the microphone
// and the choice of which audio slot plays. It holds its place in the tree
// until its devices are added.

#include "client/core/AppObject.h"

class CAppcGuiSound : public CAppNode {
public:
    explicit CAppcGuiSound(IAppObject* gui, CAppEnvironment* environment);
};
