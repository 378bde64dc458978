// The events panel with the client's event listener on loopback: events
// sent the way outside systems send them, the panel popping up with the
// newest selected, Clear all, and "Connect to the server" against simulated
// servers, through the connection list when 16 slots are active.

#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/MultiServerConnector.h"
#include "client/core/EventReceiverSettings.h"
#include "client/ui/main/PanelAEvents.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "client/ui/testing/PhotoUiFixture.h"
#include "client/core/tests/SimServerRecord.h"
#include "platform/msg/tests/PumpUntil.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "framework/RegStorage.h"
#include "tools/simulator/EventSender.h"
#include "tools/simulator/SimServer.h"

#include <QLabel>
#include <QTreeWidget>

#include <chrono>
#include <memory>

namespace {

// Runs the events panel against a real listener and two simulated servers on loopback. An event
// goes out through Send, is acknowledged by the listener and reaches the panel's list while
// messages are pumped, so the tests wait with PumpUntil before they look. The event names m_source
// as its server, which is where the connect button leads, while m_busy serves to use up connection
// slots. Message boxes are answered by scripts set up before the click that opens them. The
// listener has to be running, with its port known, before anything can be sent.
class PanelAEventsTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        for (auto* server : {&m_busy, &m_source}) {
            zem::sim::ServerConfig cfg;
            cfg.name = server == &m_busy ? "Busy" : "Gatehouse";
            cfg.users[kSimOperator] = kSimPassword;
            cfg.stateIntervalMs = 0;
            cfg.audioPacketMs = 0;
            // Exactly two cameras, at 0 and 1: the connect test waits for a count of 2 and then
            // looks for both numbers on the spot surface.
            cfg.cameras[0].present = true;
            cfg.cameras[0].name = "Cam 1";
            cfg.cameras[1].present = true;
            cfg.cameras[1].name = "Cam 2";
            *server = std::make_unique<zem::sim::SimServer>(cfg);
            ASSERT_TRUE((*server)->Start());
        }
        Build();
        ASSERT_TRUE(gui->CreateMonitors());
        CAppcCoreNetworkEvents* events = core->GetNetwork()->GetNetworkEvents();
        CEventReceiverSettings* settings = events->GetReceiverSettings();
        // Port 0 lets the system pick a free one, so test runs do not collide on a fixed number.
        // The real port is read back below once the listener has it.
        settings->SetPort(0);
        // Must match the receiver password that Send puts into each event.
        settings->SetPassword("rx-Secret");
        settings->SetEnabled(TRUE);
        events->SetListening(TRUE);
        // Listening does not start within the call above; the port stays 0 until the listener is
        // up.
        ASSERT_TRUE(PumpUntil([&] { return events->GetListeningPort() != 0; }));
        m_port = static_cast<std::uint16_t>(events->GetListeningPort());
    }
    void TearDown() override
    {
        // The runner is set through a free function and outlives the test, while its lambda refers
        // to the test's locals. Left in place, it would be called with dangling references.
        SetEventsConnectionListRunner(nullptr);
        // SetUp can stop at a failed ASSERT before the tree is built, so the tree is used here
        // just when it exists. The loop below checks the servers for the same reason.
        if (m_holder)
            core->GetNetwork()->GetConnector()->DisconnectAll();
        // The client goes before the servers it is connected to.
        CamDlgFixture::TearDown();
        for (auto* server : {&m_busy, &m_source})
            if (*server)
                (*server)->Stop();
    }
    // Returns when the listener has acknowledged the event, which is earlier than the panel shows
    // it. A failed ASSERT in here ends this helper but not the calling test.
    void Send(const std::string& source, const std::string& text)
    {
        zem::sim::OutsideEvent event;
        event.login = kSimOperator;
        event.password = kSimPassword;
        event.receiverPassword = "rx-Secret";
        event.text = text;
        event.source = source;
        // Together with the login this tells the client which server the event belongs to, so that
        // the connect button can reach it.
        event.serverPort = m_source->VideoPort();
        ASSERT_EQ(zem::sim::SendOutsideEvents("127.0.0.1", m_port, {event}), zem::sim::SendResult::Acknowledged);
    }
    static QString Row(const QTreeWidget* list, int row)
    {
        // A missing row gives a readable text, so a failed comparison prints it instead of
        // crashing on a null item.
        const QTreeWidgetItem* item = list->topLevelItem(row);
        return item ? item->text(0) : QStringLiteral("<no row>");
    }
    // 16 slots busy with the other server: the connector's limit.
    void FillSixteenSlots()
    {
        // Slots 10 to 25 make 16 and leave 0 to 9 free, so a refusal comes from the limit on
        // active connections and not from a lack of slots.
        for (int slot = 10; slot < 26; ++slot)
            Slot(slot)->ConnectTo(SimServerRecord(*m_busy, "Busy " + std::to_string(slot)));
        // Checked without pumping: a slot counts as active from the connect call on, before the
        // server has answered.
        ASSERT_EQ(core->GetNetwork()->GetConnector()->GetActiveCount(), 16);
    }

    std::unique_ptr<zem::sim::SimServer> m_busy, m_source;
    std::uint16_t m_port = 0;
};

TEST_F(PanelAEventsTest, EventsShowTheHiddenPanelWithTheNewestSelected)
{
    CPanelAEvents panel(root);
    int stopped = 0;
    panel.SetStopSound([&] { ++stopped; });
    EXPECT_FALSE(panel.isVisible()) << "created hidden";
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("EVENTS"));

    Send("Access control", "Door 3 opened");
    ASSERT_TRUE(PumpUntil([&] { return panel.isVisible() && panel.List()->topLevelItemCount() == 1; }));
    EXPECT_EQ(Row(panel.List(), 0), QStringLiteral("Access control : Door 3 opened"));
    EXPECT_EQ(GetSelectedListItem(panel.List()), 0);

    // Hidden by the operator (the sound stops), the next event brings it back.
    panel.hide();
    // Exactly one stop also shows that the panel's popping up did not stop the sound itself.
    EXPECT_EQ(stopped, 1);
    // Takes the selection away, so that row 2 being selected afterwards must be the work of the
    // new events.
    SelectListItem(panel.List(), -1);
    Send("Fire panel", "Zone 2 alarm");
    Send("Fire panel", "Zone 4 alarm");
    ASSERT_TRUE(PumpUntil([&] { return panel.isVisible() && panel.List()->topLevelItemCount() == 3; }));
    EXPECT_EQ(Row(panel.List(), 2), QStringLiteral("Fire panel : Zone 4 alarm"));
    EXPECT_EQ(GetSelectedListItem(panel.List()), 2) << "the newest";

    // The operator looks at an event: the sound stops.
    const int before = stopped;
    // Emits the list's own signal for row 1, as a mouse click on that row would.
    emit panel.List()->clicked(panel.List()->model()->index(1, 0));
    EXPECT_EQ(stopped, before + 1);
}

TEST_F(PanelAEventsTest, ClearAllAsksAndNoKeepsTheList)
{
    CPanelAEvents panel(root);
    panel.SetStopSound([] {});
    Send("Access control", "Door 3 opened");
    ASSERT_TRUE(PumpUntil([&] { return panel.List()->topLevelItemCount() == 1; }));
    {
        // The script has to exist before the click: the box is modal, and the click returns once
        // the box has been answered.
        CModalScript no;
        no.Then<CMessageBox>([](CMessageBox* box) {
            EXPECT_EQ(box->TextLabel()->text(), QStringLiteral("Delete all events ?"));
            box->NoButton()->click();
        });
        panel.ClearButton()->click();
        ASSERT_TRUE(no.Done());
    }
    // Gives a wrongly started clearing the chance to arrive before the row is counted.
    PumpPending();
    EXPECT_EQ(panel.List()->topLevelItemCount(), 1);
    {
        CModalScript yes;
        yes.Then<CMessageBox>([](CMessageBox* box) { box->accept(); });
        panel.ClearButton()->click();
        ASSERT_TRUE(yes.Done());
    }
    // The rows go while messages are pumped, not within the click. The core's own list must be
    // empty too, or the events would remain behind an empty panel.
    ASSERT_TRUE(PumpUntil([&] { return panel.List()->topLevelItemCount() == 0; }));
    EXPECT_EQ(core->GetNetwork()->GetNetworkEvents()->GetEventList()->GetCount(), 0);
}

TEST_F(PanelAEventsTest, ConnectWithoutSelectionOnlyStopsTheSoundThenConnectsAndThenShowsTheCameras)
{
    CPanelAEvents panel(root);
    int stopped = 0;
    panel.SetStopSound([&] { ++stopped; });
    Send("Access control", "Door 3 opened");
    ASSERT_TRUE(PumpUntil([&] { return panel.List()->topLevelItemCount() == 1; }));
    CMultiServerConnector* connector = core->GetNetwork()->GetConnector();

    // The arriving event selected itself, so the selection has to be removed to test the button
    // without one.
    SelectListItem(panel.List(), -1);
    panel.ConnectButton()->click();
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(connector->GetActiveCount(), 0);

    SelectListItem(panel.List(), 0);
    panel.ConnectButton()->click();
    ASSERT_EQ(connector->GetActiveCount(), 1);
    // The second click depends on the connection being up and its cameras being known, so both are
    // awaited here.
    ASSERT_TRUE(PumpUntil([&] {
        return Slot(0)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
               Slot(0)->GetState()->GetVideo()->GetAvailableCameraCount() == 2;
    }));

    // Connected already: its cameras go onto the spot surface instead.
    CDisplaySurface* spot = gui->GetSpotSurface();
    ASSERT_NE(spot, nullptr);
    // Starts the spot surface from a default layout, so cameras 0 and 1 found in its first two
    // cells were put there by the click.
    spot->SetLayout(0, CDisplayLayout());
    panel.ConnectButton()->click();
    EXPECT_EQ(connector->GetActiveCount(), 1) << "no second slot";
    const CDisplayLayout shown = spot->GetLayout(0);
    EXPECT_EQ(shown.GetCell(0).camera, 0);
    EXPECT_EQ(shown.GetCell(1).camera, 1);
}

TEST_F(PanelAEventsTest, SixteenActiveSlotsGoThroughTheConnectionListAndASecondRefusalIsReported)
{
    // Fills the limit before the event arrives, so the first click on the button already meets 16
    // active connections.
    FillSixteenSlots();
    CPanelAEvents panel(root);
    panel.SetStopSound([] {});
    Send("Access control", "Door 3 opened");
    ASSERT_TRUE(PumpUntil([&] { return panel.List()->topLevelItemCount() == 1; }));
    CMultiServerConnector* connector = core->GetNetwork()->GetConnector();

    // The operator frees nothing in the connection list: told why.
    int listRuns = 0;
    // Stands in for the connection list dialog. It disconnects nothing, so the second attempt has
    // to fail as well.
    SetEventsConnectionListRunner([&](CAppcCoreNetwork* network, QWidget* parent) {
        EXPECT_EQ(network, core->GetNetwork());
        EXPECT_EQ(parent, &panel);
        ++listRuns;
    });
    QString reason;
    {
        // Two boxes are expected in this order: the question whether to open the connection list,
        // then the reason after the list has closed without a free connection. The list runner is
        // called between them.
        CModalScript script;
        script
            .Then<CMessageBox>([](CMessageBox* box) {
                EXPECT_TRUE(box->TextLabel()->text().startsWith(QStringLiteral("Only 16 active connections")));
                box->accept();
            })
            .Then<CMessageBox>([&](CMessageBox* box) {
                reason = box->TextLabel()->text();
                box->accept();
            });
        panel.ConnectButton()->click();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.unexpected.empty());
    }
    EXPECT_EQ(listRuns, 1);
    EXPECT_EQ(reason, QStringLiteral("The server could not be connected.\n16 connections are active already."));
    EXPECT_EQ(connector->GetActiveCount(), 16);

    // Answered No: the connection list does not open.
    {
        CModalScript script;
        // A script with a single step: after No there is neither a list nor a message about the
        // failure.
        script.Then<CMessageBox>([](CMessageBox* box) { box->NoButton()->click(); });
        panel.ConnectButton()->click();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(listRuns, 1);

    // The operator disconnects one server in the list: the event's server gets its slot.
    SetEventsConnectionListRunner([&](CAppcCoreNetwork* network, QWidget*) {
        // Slot 12 is one of the busy slots 10 to 25. The count falls to 15, and the event's server
        // brings it back to 16.
        network->GetConnection(12)->Disconnect();
        ++listRuns;
    });
    {
        CModalScript script;
        script.Then<CMessageBox>([](CMessageBox* box) { box->accept(); });
        panel.ConnectButton()->click();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.unexpected.empty()) << "no second message";
    }
    EXPECT_EQ(listRuns, 2);
    EXPECT_EQ(connector->GetActiveCount(), 16);
    ASSERT_TRUE(PumpUntil([&] {
        // The slot the server gets is not fixed, so all 64 are searched. Both servers are on the
        // same address, and only the port tells them apart.
        for (int slot = 0; slot < 64; ++slot)
            if (Slot(slot)->GetStatus()->IsLinkTo("127.0.0.1", m_source->VideoPort()) &&
                Slot(slot)->GetStatus()->GetState() == CConnectionStatus::kStateConnected)
                return true;
        return false;
    }));
}

TEST_F(PanelAEventsTest, PlacementIsStoredAtDestructionAndLoadedHidden)
{
    const QRect where(200, 150, 520, 260);
    {
        // The scope ends the first panel's life, and its destructor writes the placement the
        // checks below read.
        CPanelAEvents panel(root);
        panel.setGeometry(where);
        panel.show();
    }
    DWORD left = 0;
    EXPECT_TRUE(CRegStorage(CPanelAEvents::kPlacementKey).ReadDword("pos_l", &left));
    EXPECT_EQ(left, 200u);
    // The first panel was visible when it was destroyed. The second takes over its rectangle but
    // not its visibility.
    CPanelAEvents again(root);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(again.geometry(), where);
}

} // namespace
