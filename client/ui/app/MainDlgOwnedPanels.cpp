#include "client/ui/app/MainDlgOwnedPanels.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/PhotoSettings.h"
#include "client/core/AppcGui.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/AppcDomePanelSite.h"
#include "client/dome/ui/DomeControlPanel.h"
#include "client/ui/dialogs/alarm/InputAlarmListDlg.h"
#include "client/ui/main/PanelAEvents.h"
#include "client/ui/dialogs/photos/PanelPhotos.h"
#include "client/ui/app/MainCommands.h"
#include "client/ui/app/MainDlg.h"

namespace {

void Toggle(QWidget* window)
{
    if (window->isVisible()) {
        window->hide();
    } else {
        window->show();
        window->raise();
    }
}

} // namespace

CMainDlgPanels::CMainDlgPanels(CZemora_CDlg& dialog) : m_dialog(dialog) {}

// The windows go before the dialog: each saves its placement and withdraws
// its subscriptions from the tree, which outlives the dialog.
CMainDlgPanels::~CMainDlgPanels()
{
    m_alarmList.reset();
    m_dome.reset();
    m_domeSite.reset();
    m_events.reset();
    m_photos.reset();
}

void CMainDlgPanels::CreatePanels(CAppc* root)
{
    CAppcCore* core = root ? root->GetCore() : nullptr;
    CAppcGui* gui = root ? root->GetGui() : nullptr;
    if (!core || !gui)
        return;
    if (CAppcCorePhotos* photos = core->GetPhotos()) {
        m_photos = std::make_unique<CPanelPhotos>(&photos->GetSettings(), &m_dialog);
        m_dialog.SetCommandWindow(33098, [this] { Toggle(m_photos.get()); });
    }
    m_events = std::make_unique<CPanelAEvents>(root, &m_dialog);
    m_dialog.SetCommandWindow(32845, [this] { Toggle(m_events.get()); });

    auto* input = dynamic_cast<CDomeControlInput*>(gui->GetDomeControlInput());
    m_domeSite = std::make_unique<CAppcDomePanelSite>(root);
    m_dome = std::make_unique<CDomeControlPanel>(m_domeSite.get(), input, &m_dialog);
    // The main window's shortcuts work while the panel has the focus (Ctrl+D
    // hides it again); what they leave goes on to the dome key bindings.
    m_dome->SetAcceleratorHook([this](const MSG& msg) -> BOOL {
        const UINT id = FindAcceleratorForMessage(msg);
        if (!id)
            return FALSE;
        m_dialog.OnCommand(id);
        return TRUE;
    });
    m_dialog.SetCommandWindow(32808, [this] { Toggle(m_dome.get()); });
}

void CMainDlgPanels::CreateAlarmList(CAppcHolder* holder)
{
    if (!holder)
        return;
    m_alarmList = std::make_unique<CInputAlarmListDlg>(&m_dialog, holder);
    m_dialog.SetCommandWindow(33007, [this] {
        m_alarmList->show();
        m_alarmList->raise();
        m_alarmList->activateWindow();
    });
}
