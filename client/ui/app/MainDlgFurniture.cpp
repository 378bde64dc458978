// The main dialog's furniture: the button boxes and the main panel, made
// in OnInitDialog and handed to the window layout, gone with the window.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainFurniture.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/ui/main/ZEMCInputs.h"
#include "client/ui/main/ZEMCOutputs.h"
#include "client/ui/main/ZEMCTools.h"
#include "framework/ModuleManager.h"
#include "framework/interfaces/GuiModule.h"

void CZemora_CDlg::InitFurniture()
{
    // A second call keeps the existing furniture; only DestroyFurniture makes room for a new set.
    if (m_pFurniture)
        return;
    ILayoutPictures* pictures = nullptr;
    if (CModuleManager* modules = m_pApp ? m_pApp->GetModuleManager() : nullptr)
        pictures = static_cast<ILayoutPictures*>(modules->GetModuleInterface9());
    CMainFurniture::Services services;
    // The callbacks capture this and are handed over to the furniture, so they are valid only
    // while the dialog lives.
    services.command = [this](UINT id) { OnCommand(id); };
    services.popup = [this](const std::string& text) { ShowFurnitureNotice(text); };
    services.inputAlarm = [this](int id, BOOL active) { m_autoShow.SetInputAlarm(id, active); };
    m_pFurniture = std::make_unique<CMainFurniture>();
    m_pFurniture->Create(this, m_pApp, m_pHolder, pictures, std::move(services));
    m_pFurniture->PlaceIn(m_layout);
    // Gives the button its first state from the core settings. It has to follow the creation
    // above, since without furniture the call does nothing.
    UpdateRecordButton(0);
}

void CZemora_CDlg::DestroyFurniture()
{
    // The layout lets go of the parts before they go.
    m_layout.SetButtonBoxes(nullptr, nullptr, nullptr, nullptr);
    m_layout.SetMainPanel(nullptr);
    m_pFurniture.reset();
}

void CZemora_CDlg::ShowFurnitureNotice(const std::string& text)
{
    // Without a hook the text is dropped.
    if (m_furnitureNotice)
        m_furnitureNotice(text);
}

void CZemora_CDlg::UpdateRecordButton(DWORD tick)
{
    // Both checks are needed because the furniture exists only between InitFurniture and
    // DestroyFurniture, and the core may be absent.
    if (m_pFurniture && m_pCore)
        m_pFurniture->ShowRecording(m_pCore->GetCoreSettings().GetRecord(), tick);
}

void CZemora_CDlg::RefreshIoButtons()
{
    if (!m_pFurniture)
        return;
    // Either box may be missing, so each is tested by itself and one can refresh without the
    // other.
    if (CZEMCInputs* inputs = m_pFurniture->GetInputs())
        inputs->StartRefreshTimer();
    if (CZEMCOutputs* outputs = m_pFurniture->GetOutputs())
        outputs->StartRefreshTimer();
}
