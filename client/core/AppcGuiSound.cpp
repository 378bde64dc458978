#include "client/core/AppcGuiSound.h"

CAppcGuiSound::CAppcGuiSound(IAppObject* gui, CAppEnvironment* environment) : CAppNode(gui, environment, u"sound") {}
