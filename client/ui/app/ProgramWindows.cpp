#include "client/ui/app/ProgramWindows.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/ui/dialogs/settings/AboutDlg.h"
#include "client/ui/dialogs/connection/AddressDlg.h"
#include "client/ui/dialogs/connection/EventDlg.h"
#include "client/ui/dialogs/alarm/InputDlg.h"
#include "client/ui/dialogs/alarm/IoButtonDlg.h"
#include "client/ui/dialogs/settings/LayoutListDlg.h"
#include "client/ui/dialogs/settings/MicrophoneDlg.h"
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"
#include "client/ui/dialogs/settings/SettDlg.h"
#include "client/ui/dialogs/settings/SettingsAccess.h"
#include "client/ui/dialogs/connection/SynopticListDlg.h"
#include "client/ui/app/MainDlg.h"

#include <memory>

namespace {

// Runs a modal dialog made on demand over the main dialog.
template <typename Dialog, typename... Args>
std::function<void()> Modal(CZemora_CDlg& parent, Args... args)
{
    return [&parent, args...] {
        Dialog dialog(args..., &parent);
        dialog.DoModal();
    };
}

} // namespace

void PlugProgramWindows(CZemora_CDlg& dialog, CAppc* root)
{
    CAppcCore* core = root ? root->GetCore() : nullptr;
    CAppcGui* gui = root ? root->GetGui() : nullptr;
    if (!core || !gui)
        return;
    CAppcCoreNetwork* network = core->GetNetwork();
    CAppcCoreSystem* system = core->GetSystem();
    dialog.SetSettingsGuard(
        [system, &dialog] { return CheckSettingsAccess(&system->GetSettings(), &dialog) != FALSE; });
    dialog.SetCommandWindow(33055, Modal<CSettDlg>(dialog, root));
    dialog.SetCommandWindow(32812, Modal<CAddressDlg>(dialog, network));
    dialog.SetCommandWindow(32856, Modal<CMultiConnection2Dlg>(dialog, network));
    dialog.SetCommandWindow(32844, Modal<CEventDlg>(dialog, network->GetNetworkEvents()));
    // The synoptic table is a window beside the main one, made on first
    // use; the command shows it, and hides it again while it is shown. It
    // goes with the main dialog, which owns the command.
    dialog.SetCommandWindow(33099, [&dialog, network, table = std::make_shared<std::unique_ptr<CSynopticListDlg>>()] {
        if (!*table)
            *table = std::make_unique<CSynopticListDlg>(network, &dialog);
        CSynopticListDlg& window = **table;
        if (window.isVisible()) {
            window.hide();
            return;
        }
        window.show();
        window.raise();
        window.activateWindow();
    });
    dialog.SetCommandWindow(32853, Modal<CLayoutListDlg>(dialog, gui->GetDisplay()));
    dialog.SetCommandWindow(32893, [&dialog] { ShowAboutBox(&dialog); });
    dialog.SetCommandWindow(33090, Modal<CMicrophoneDlg>(dialog, gui->GetSound()));
    dialog.SetCommandWindow(33003, Modal<CInputButtonDlg>(dialog, root));
    dialog.SetCommandWindow(33004, Modal<COutputButtonDlg>(dialog, root));
    // The connect dialog: the chosen group with its servers (credentials
    // typed there fill what the book lacks) is connected by the main dialog.
    dialog.SetConnectDialogFunction([&dialog, network] {
        CMultiConnection1Dlg connect(network, &dialog);
        if (connect.DoModal() == IDOK)
            dialog.ConnectGroup(connect.GetGroup(), connect.GetServers());
    });
    dialog.SetCommandWindow(32841, [&dialog] {
        CInputDlg input(&dialog, GetAppCoreHolder());
        input.DoModal();
    });
}
