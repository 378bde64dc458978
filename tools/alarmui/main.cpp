// zem_alarmui OUTPUT_DIR: connects a slot to a simulated server whose alarm
// inputs go on and off, shows the alarm list with its rows, the alarm
// pop-up of one input with the history the server answered with, and the
// events panel with a few outside events, and saves what the screen shows
// of each as a PNG. Run it under a virtual X display:
//
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1600x1000x24' build/bin/zem_alarmui docs/images
//
// The registry is a throw-away folder; nothing of the user's is read or kept.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/dialogs/alarm/InputAlarmDlg.h"
#include "client/ui/dialogs/alarm/InputAlarmListDlg.h"
#include "client/ui/main/PanelAEvents.h"
#include "controls/Theme.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/SettingsRoot.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "tools/simulator/SimServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The condition is tested before the clock, so one that already holds succeeds at once. Events are
// handled between tests, in slices of at most about 50 ms, since the windows and the connection
// need them to make progress. False means that the limit passed.
bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The condition never holds, so this simply handles events for about 300 ms and lets painting
// catch up.
void Settle() { RunUntil([] { return false; }, 300); }

bool Shoot(QWidget& window, const QString& file)
{
    window.raise();
    window.activateWindow();
    Settle();
    // The picture is cut out of the whole screen at the window's position, so anything lying over
    // the window would be in it. That is why the window is raised and given time to paint first.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, window.x(), window.y(), window.width(),
                                                                       window.height());
    const bool saved = shot.save(file);
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.toLocal8Bit().constData());
    return saved;
}

// The login and password must match the user entered in the server's configuration in main. The
// port is asked of the server, so it has to be started before this is called.
CAddress1 Server(const zem::sim::SimServer& server, const std::string& name)
{
    CAddress1 a;
    a.m_name = name;
    a.m_host = "127.0.0.1";
    a.m_port = std::to_string(server.VideoPort());
    a.m_login = "operator";
    a.m_password = "secret";
    return a;
}

} // namespace

// Returns 2 for a missing argument, 1 when the server or its inputs fail to come up or a picture
// is not saved, and 0 when all three pictures are written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The process id keeps runs at the same time out of each other's folder.
    const QString registry = QDir::tempPath() + "/zem-alarmui-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(registry);
    // Set before the settings root is selected and before any client object exists, so that none
    // of them starts out with the user's own settings.
    setenv("ZEM_REGISTRY_DIR", registry.toLocal8Bit().constData(), 1);
    SelectSettingsRoot(1);
    SetThemeColorTable(kProgramTheme);
    RegisterClientResources();
    CQtMessagePump pump;

    zem::sim::ServerConfig cfg;
    cfg.name = "North gate";
    cfg.users["operator"] = "secret";
    cfg.stateIntervalMs = 0;
    cfg.audioPacketMs = 0;
    const char* names[] = {"Gate", "Door", "Window", "Fence", "Dock", "Yard"};
    for (int i = 0; i < 6; ++i) {
        cfg.inputs[i].present = true;
        cfg.inputs[i].name = names[i];
    }
    zem::sim::SimServer server(cfg);
    if (!server.Start()) {
        std::fprintf(stderr, "zem_alarmui: the simulated server did not start\n");
        return 1;
    }

    CAppEnvironment environment;
    // The holder is given a pointer to the environment, so it is declared after it and destroyed
    // before it.
    auto holder = std::make_unique<CAppcHolder>(&environment);
    CAppcCoreNetwork* network = holder->GetAppc()->GetCore()->GetNetwork();
    CAppcCoreConnection* slot = network->GetConnection(0);
    slot->Init();
    slot->ConnectTo(Server(server, "North gate"));
    CAppcCoreInout* inout = slot->GetState()->GetInout();
    // "Yard" is the name of the last of the six inputs, index 5; once it has arrived the inputs
    // are taken as known.
    if (!RunUntil([&] { return inout->GetInput(5)->GetState()->GetName() == "Yard"; }, 30000)) {
        std::fprintf(stderr, "zem_alarmui: the server's inputs did not arrive\n");
        return 1;
    }

    int ok = 0;
    {
        CInputAlarmListDlg list(nullptr, holder.get());
        list.setGeometry(40, 60, 520, 300);
        // Activations, some of which end again.
        const int order[] = {0, 3, 1, 0, 5, 2};
        for (int n = 0; n < 6; ++n) {
            const int input = order[n];
            server.SetInputContact(input, true);
            server.SetInputAlarm(input, true);
            // Each activation adds a row of its own, also the second one of input 0. Waiting for
            // it before the next step keeps the rows in this order; after ten seconds the run goes
            // on regardless.
            RunUntil([&] { return list.List()->topLevelItemCount() == n + 1; }, 10000);
            // Ends the alarms of steps 0, 2, 3 and 4, which leaves inputs 3 and 2 active in the
            // picture. Input 0 has to end at step 0 so that step 3 can raise it again.
            if (n % 2 == 0 || n == 3) {
                server.SetInputAlarm(input, false);
                server.SetInputContact(input, false);
            }
            Settle();
        }
        ok += Shoot(list, out + "/alarm-list.png");

        CInputAlarmDlg popup(&list, inout->GetInput(0));
        popup.move(620, 60);
        popup.show();
        // The two rows are the activations of input 0 from steps 0 and 3, which the server sends
        // as history.
        RunUntil([&] { return popup.List()->topLevelItemCount() == 2; }, 10000);
        // Closing the contact again turns the pop-up to its active state before the picture is
        // taken.
        server.SetInputContact(0, true);
        RunUntil([&] { return popup.GetStatus() == CInputAlarmDlg::Status::Active; }, 10000);
        ok += Shoot(popup, out + "/alarm-popup.png");
        popup.hide();
    }
    {
        CPanelAEvents panel(holder->GetAppc());
        panel.setGeometry(40, 60, 560, 240);
        CNetworkEventList* events = network->GetNetworkEvents()->GetEventList();
        const char* texts[][2] = {{"Access control", "Door 3 opened"},
                                  {"Fire panel", "Zone 2 smoke detector"},
                                  {"Access control", "Badge 1174 refused at the north gate"}};
        for (const auto& t : texts) {
            CNetworkEventRecord record;
            record.source = t[0];
            record.eventText = t[1];
            record.senderAddress = "127.0.0.1";
            events->Add(record);
        }
        // Nothing here shows the panel: it has to become visible by itself once events are added,
        // so the wait covers that as well as the three rows.
        RunUntil([&] { return panel.isVisible() && panel.List()->topLevelItemCount() == 3; }, 10000);
        ok += Shoot(panel, out + "/events-panel.png");
    }
    // The client leaves before the server stops, so the slot does not see a lost connection.
    slot->Disconnect();
    server.Stop();
    QDir(registry).removeRecursively();
    return ok == 3 ? 0 : 1;
}
