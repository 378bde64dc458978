#pragma once
// What the dome panel needs of the client tree: the dome of a camera number
// (connection x 32 + camera), the camera of the main display's selected
// cell, the selection's notifier and every camera's dome. The program hands
// the panel CAppcDomePanelSite (AppcDomePanelSite.h); tests hand it a few
// domes of their own.
//
// GUI thread only.

#include "framework/Notify.h"

#include <functional>

struct IDomeDevice;

class IDomePanelSite {
public:
    virtual ~IDomePanelSite() = default;
    // Null when there is no such camera.
    virtual IDomeDevice* GetDome(int cameraNumber) = 0;
    // The camera number of the main display's selected cell; -1 when none.
    virtual int GetSelectedCamera() = 0;
    // Fires with the camera number of a newly selected cell as its code;
    // null when there is no display.
    virtual INotify* GetSelectionNotify() = 0;
    // Every camera's dome, each once.
    virtual void ForEachDome(const std::function<void(IDomeDevice*)>& visit) = 0;
};
