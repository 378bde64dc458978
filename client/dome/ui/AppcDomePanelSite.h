#pragma once
// The dome panel's view of the client tree: the cameras of the core node
// (64 connections of 32 cameras) and the selection of the main display
// node's surface.
//
// GUI thread only; the tree outlives the panel.

#include "client/dome/ui/DomePanelSite.h"

class CAppc;

class CAppcDomePanelSite final : public IDomePanelSite {
public:
    explicit CAppcDomePanelSite(CAppc* root) : m_root(root) {}

    IDomeDevice* GetDome(int cameraNumber) override;
    int GetSelectedCamera() override;
    INotify* GetSelectionNotify() override;
    void ForEachDome(const std::function<void(IDomeDevice*)>& visit) override;

private:
    CAppc* m_root;
};
