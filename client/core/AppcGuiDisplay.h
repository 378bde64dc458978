#pragma once
// The display node ("display"), child of the gui node: the main window's
// display surface with its renderer factory and the camera preview.

#include "client/core/AppObject.h"

class CDisplaySurface;
class CSpotMonitor;

class CAppcGuiDisplay : public CAppNode {
public:
    CAppcGuiDisplay(IAppObject* gui, CAppEnvironment* environment);
    ~CAppcGuiDisplay() override;

    // Called by the gui node's CreateMonitors; 1.
    BOOL Start();
    // 1; nothing else.
    BOOL Stop() { return TRUE; }
    // Null before Init.
    CDisplaySurface* GetSurface() { return nullptr; }
    CSpotMonitor* GetSpotMonitor() { return nullptr; }
};
