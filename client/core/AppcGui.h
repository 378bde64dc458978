#pragma once
// The gui branch ("gui") with its sound and display nodes. The main dialog,
// the sound devices and the display surface are added with their code; here
// the nodes hold their place in the tree.

#include "client/core/AppObject.h"
#include "client/core/AppcGuiSound.h"

#include <memory>

class CAppc;

class CAppcGuiDisplay : public CAppNode {
public:
    explicit CAppcGuiDisplay(IAppObject* gui, CAppEnvironment* environment);
};

class CAppcGui : public CAppNode {
public:
    CAppcGui(CAppc* root, CAppEnvironment* environment);
    ~CAppcGui() override;

    CAppcGuiSound* GetSound() { return m_pSound.get(); }
    CAppcGuiDisplay* GetDisplay() { return m_pDisplay.get(); }

private:
    std::unique_ptr<CAppcGuiSound> m_pSound;
    std::unique_ptr<CAppcGuiDisplay> m_pDisplay;
};
