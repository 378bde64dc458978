/*
 * Builds a client core without a window, fills its address book, group and options in memory, and
 * lets the holder save them, so the stored form is the client's own. The settings root is selected
 * first, since the core and the save work below it. Changes to the core must come before the two
 * save calls; the regional values are written separately after them.
 */
#include "tools/demoseed/DemoSettings.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "framework/RegionalSettings.h"
#include "framework/SettingsRoot.h"
#include "platform/base/Guid.h"

// The vector type is spelled out because a bare {port} would also match this overload. The event
// port stays 0.
void SeedDemoSettings(const std::string& host, const std::string& port)
{
    SeedDemoSettings(host, std::vector<std::string>{port});
}

void SeedDemoSettings(const std::string& host, const std::vector<std::string>& ports, unsigned eventPort,
                      const std::string& eventPassword)
{
    SelectSettingsRoot(1);
    CAppEnvironment environment;
    CAppcHolder holder(&environment);
    CAppcCoreNetwork* network = holder.GetAppc()->GetCore()->GetNetwork();

    network->GetAddressBook()->RemoveAll();
    CAddressGroup group;
    group.SetName("Demo");
    for (size_t i = 0; i < ports.size(); ++i) {
        CAddress1 server;
        UuidCreate(&server.m_id);
        // Ports 9000 and 9001 give "Demo server" and "Demo server 2"; the group stores this same
        // name.
        server.m_name = i == 0 ? "Demo server" : "Demo server " + std::to_string(i + 1);
        server.m_host = host;
        server.m_port = ports[i];
        server.m_login = "operator";
        network->GetAddressBook()->Add(server);
        group.SetItem(static_cast<int>(i), server.m_name);
    }
    network->GetGroups()->RemoveAll();
    network->GetGroups()->Add(group);

    // Port 0 leaves the listener's settings as they are; it does not switch the listener off.
    if (eventPort > 0) {
        CEventReceiverSettings* events = network->GetNetworkEvents()->GetReceiverSettings();
        events->SetEnabled(TRUE);
        events->SetPort(eventPort);
        events->SetPassword(eventPassword);
        events->SetShow(TRUE);
        events->SetNotify(FALSE);
        events->SetSound(FALSE);
    }

    holder.GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    holder.SaveDefaultSettings();
    holder.SaveSettingsSet(0);

    SaveRegionalLanguage(0);
    SaveRegionalTime(1);
    SaveRegionalDate(1);
    SaveDisplayFormat("4x3");
}
