#include "client/core/AppcGuiDisplay.h"

CAppcGuiDisplay::CAppcGuiDisplay(IAppObject* gui, CAppEnvironment* environment)
    : CAppNode(gui, environment, u"display")
{
}

CAppcGuiDisplay::~CAppcGuiDisplay() = default;

BOOL CAppcGuiDisplay::Start() { return TRUE; }
