#include "client/core/AppcGui.h"

#include "client/core/Appc.h"

CAppcGuiDisplay::CAppcGuiDisplay(IAppObject* gui, CAppEnvironment* environment)
    : CAppNode(gui, environment, u"display")
{
}

CAppcGui::CAppcGui(CAppc* root, CAppEnvironment* environment)
    : CAppNode(root, environment, u"gui"), m_pSound(std::make_unique<CAppcGuiSound>(this, environment)),
      m_pDisplay(std::make_unique<CAppcGuiDisplay>(this, environment))
{
    m_children.Add(m_pSound.get());
    m_children.Add(m_pDisplay.get());
}

CAppcGui::~CAppcGui()
{
    m_children.Clear();
    m_pDisplay.reset();
    m_pSound.reset();
}
