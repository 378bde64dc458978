#include "tools/demoseed/DemoSettings.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "framework/RegionalSettings.h"
#include "framework/SettingsRoot.h"
#include "platform/base/Guid.h"

void SeedDemoSettings(const std::string& host, const std::string& port)
{
    SelectSettingsRoot(1);
    CAppEnvironment environment;
    CAppcHolder holder(&environment);
    CAppcCoreNetwork* network = holder.GetAppc()->GetCore()->GetNetwork();

    CAddress1 server;
    UuidCreate(&server.m_id);
    server.m_name = "Demo server";
    server.m_host = host;
    server.m_port = port;
    server.m_login = "operator";
    network->GetAddressBook()->RemoveAll();
    network->GetAddressBook()->Add(server);

    CAddressGroup group;
    group.SetName("Demo");
    group.SetItem(0, server.m_name);
    network->GetGroups()->RemoveAll();
    network->GetGroups()->Add(group);

    holder.GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    holder.SaveDefaultSettings();
    holder.SaveSettingsSet(0);

    SaveRegionalLanguage(0);
    SaveRegionalTime(1);
    SaveRegionalDate(1);
    SaveDisplayFormat("4x3");
}
