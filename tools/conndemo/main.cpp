// zem_conndemo OUTPUT_DIR: shows the connection list with slots connected to
// simulated servers (one logged in, one refused, one that cannot be
// reached), the address book's pages, the connection, password and event
// dialogs and the reachability list, and saves what the screen shows of each
// as a PNG. Run it under a virtual X display:
//
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1600x1000x24' build/bin/zem_conndemo docs/images
//
// The registry is a throw-away folder; nothing of the user's is read or kept.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/net/SynopticTable.h"
#include "client/ui/dialogs/connection/AddressDlg.h"
#include "client/ui/dialogs/connection/AddressPanel3.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/dialogs/connection/ConnectionDlg.h"
#include "client/ui/dialogs/connection/EventDlg.h"
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"
#include "client/ui/dialogs/connection/PasswordDlg.h"
#include "client/ui/dialogs/connection/SynopticListDlg.h"
#include "controls/Theme.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/SettingsRoot.h"
#include "framework/Uuid.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/reg/Registry.h"
#include "tools/simulator/SimServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The login and password must match the user that main() enters in the simulated servers'
// configuration, or the "Main gate" slot would not log in. The check value decides which servers
// the synoptic wait at the end of main() counts on.
CAddress1 Server(const std::string& name, const std::string& host, const std::string& port, int check = 1)
{
    CAddress1 a;
    UuidNew(&a.m_id);
    a.m_name = name;
    a.m_host = host;
    a.m_port = port;
    a.m_login = "operator";
    a.m_password = "secret";
    a.m_synopticCheck = check;
    return a;
}

// Runs the event loop (and with it the message pump) until done() or the
// limit.
bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Tested after done(), so a condition that already holds succeeds whatever the limit is.
        // False means the time ran out.
        if (clock.elapsed() > limitMs)
            return false;
        // The 50 ms only bound how long one pass may work off pending events before done() is
        // asked again; the call does not wait for new ones.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The condition never holds, so this always runs events for the full 300 ms, and the false it ends
// with means nothing.
void Settle() { RunUntil([] { return false; }, 300); }

// Reads the pixels back from the screen, not from the widget, so whatever covers the window would
// be in the picture. Hence the window is raised first and given time to paint.
bool Shoot(QWidget& window, const QString& file)
{
    window.raise();
    window.activateWindow();
    Settle();
    // Window 0 is the whole desktop, from which the window's rectangle is cut; the window must
    // therefore lie fully on the primary screen.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, window.x(), window.y(), window.width(),
                                                                       window.height());
    const bool saved = shot.save(file);
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.toLocal8Bit().constData());
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The process id keeps two runs at the same time out of each other's folder.
    const QString registry = QDir::tempPath() + "/zem-conndemo-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(registry);
    // Set before the settings root is selected and the core is built. The last argument replaces a
    // value inherited from the caller's environment, which would otherwise stay in force.
    setenv("ZEM_REGISTRY_DIR", registry.toLocal8Bit().constData(), 1);
    SelectSettingsRoot(1);
    SetThemeColorTable(kProgramTheme);
    RegisterClientResources();
    CQtMessagePump pump;

    zem::sim::ServerConfig cfg;
    cfg.users["operator"] = "secret";
    zem::sim::SimServer main(cfg), refusing(cfg), spare(cfg);
    if (!main.Start() || !refusing.Start() || !spare.Start()) {
        std::fprintf(stderr, "zem_conndemo: the simulated servers did not start\n");
        return 1;
    }
    // Done before a slot connects, so that the first attempt of slot 1 is already refused.
    refusing.SetRefusal(zem::sim::Target::All, 1);
    // The port must be read while the server runs. Once it is stopped nothing of the demo listens
    // there, which gives slot 2 a server that cannot be reached.
    const std::string closedPort = std::to_string(spare.VideoPort());
    spare.Stop();

    // Declared before the holder that keeps a pointer to it, so it is destroyed after it.
    CAppEnvironment environment;
    auto holder = std::make_unique<CAppcHolder>(&environment);
    CAppcCoreNetwork* network = holder->GetAppc()->GetCore()->GetNetwork();
    CAddressBook1& book = *network->GetAddressBook();
    // The order matters: slot i below connects to entry i, so 0 is the server that accepts, 1 the
    // one that refuses and 2 the closed port. The fourth entry gets no slot and only fills the
    // address book.
    book.Add(Server("Main gate", "127.0.0.1", std::to_string(main.VideoPort())));
    book.Add(Server("Warehouse", "127.0.0.1", std::to_string(refusing.VideoPort()), 0));
    book.Add(Server("Office", "127.0.0.2", closedPort));
    book.Add(Server("Car park", "192.0.2.10", "9000", 0));
    CAddressGroup site;
    site.SetName("North site");
    site.SetNumber(1);
    // The groups name their servers by text, so the names must be spelled as in the address book
    // above.
    site.SetItem(0, "Main gate");
    site.SetItem(1, "Warehouse");
    site.SetItem(2, "Office");
    network->GetGroups()->Add(site);
    CAddressGroup yard;
    yard.SetName("Yard");
    yard.SetNumber(2);
    yard.SetItem(0, "Car park");
    network->GetGroups()->Add(yard);

    for (int i = 0; i < 3; ++i) {
        CAppcCoreConnection* slot = network->GetConnection(i);
        slot->Init();
        slot->ConnectTo(book.GetAt(i));
    }
    // Goes on as soon as all three slots have reached their expected end state. After 30 s the
    // demo carries on regardless, and the states printed next show how far each slot came.
    RunUntil(
        [&] {
            return network->GetConnection(0)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
                   network->GetConnection(1)->GetStatus()->GetState() == CConnectionStatus::kStateFailed &&
                   network->GetConnection(2)->GetStatus()->GetState() == CConnectionStatus::kStateFailed;
        },
        30000);
    for (int i = 0; i < 3; ++i)
        std::printf("slot %d: state %d error %d\n", i, network->GetConnection(i)->GetStatus()->GetState(),
                    network->GetConnection(i)->GetStatus()->GetError());

    {
        // Each dialog has a block of its own, so it is destroyed before the next one opens at the
        // same position and cannot cover it.
        CMultiConnection2Dlg list(network);
        list.move(40, 40);
        list.show();
        Shoot(list, out + "/client-dialogs-connection-list.png");
    }
    {
        CAddressDlg dlg(network);
        dlg.move(40, 40);
        dlg.show();
        dlg.GetGroupsPage()->SelectGroup(0);
        dlg.GetGroupsPage()->SelectServerRow(1);
        Shoot(dlg, out + "/client-dialogs-address-groups.png");
        dlg.GetStrip().SelectPage(1);
        dlg.GetServersPage()->SelectRow(0);
        // Only schedules the repaint; the event loop that Shoot runs before its grab carries it
        // out.
        dlg.update();
        Shoot(dlg, out + "/client-dialogs-address-servers.png");
        dlg.GetStrip().SelectPage(2);
        dlg.update();
        Shoot(dlg, out + "/client-dialogs-address-options.png");
    }
    {
        CConnectionDlg dlg(network);
        dlg.move(40, 40);
        dlg.show();
        Shoot(dlg, out + "/client-dialogs-connection.png");
    }
    {
        CMultiConnection1Dlg dlg(network);
        dlg.move(40, 40);
        dlg.show();
        Shoot(dlg, out + "/client-dialogs-group-login.png");
    }
    {
        CPassword2Dlg dlg;
        dlg.move(40, 40);
        dlg.show();
        dlg.GetEdit1()->setText("typed");
        Shoot(dlg, out + "/client-dialogs-new-password.png");
    }
    {
        CEventDlg dlg(network->GetNetworkEvents());
        dlg.move(40, 40);
        dlg.show();
        Shoot(dlg, out + "/client-dialogs-server-events.png");
    }
    {
        CSynopticTable* table = network->GetSynopticTable();
        // Runs only for this block, and is stopped while the dialog is still alive.
        table->Start();
        CSynopticListDlg dlg(network);
        dlg.move(40, 40);
        dlg.show();
        RunUntil(
            [&] {
                // The wait looks at the dialog's rows, so they are refreshed on every pass before
                // they are compared.
                dlg.Refresh();
                // The count comes first because topLevelItem gives null for a row that does not
                // exist. Two rows are expected, as "Main gate" and "Office" keep the default check
                // of 1 while the other two servers pass 0: the first is running, the second is
                // closed.
                return dlg.GetList()->topLevelItemCount() == 2 &&
                       dlg.GetList()->topLevelItem(0)->text(2) == "Active" &&
                       dlg.GetList()->topLevelItem(1)->text(2) == "Inactive";
            },
            30000);
        Shoot(dlg, out + "/client-dialogs-synoptic.png");
        table->Stop();
    }

    // The slots are taken down while the core still exists; network and book point into the holder
    // and are dangling after its reset. The servers stop only when no client is left.
    for (int i = 0; i < 3; ++i) {
        network->GetConnection(i)->Disconnect();
        network->GetConnection(i)->Uninit();
    }
    holder.reset();
    main.Stop();
    refusing.Stop();
    // The hives are closed before their folder is deleted, so that none is still open on files in
    // it.
    RegCloseAllHives();
    QDir(registry).removeRecursively();
    return 0;
}
