// The event receiver's settings dialog against the real listener (an
// outside event sent over loopback after "OK") and the reachability list
// against servers probed over loopback.

#include "client/core/AddressBook1.h"
#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/EventReceiverSettings.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/ui/dialogs/connection/EventDlg.h"
#include "client/ui/dialogs/connection/SynopticListDlg.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "controls/CustomButton.h"
#include "framework/Uuid.h"
#include "tools/simulator/EventSender.h"
#include "tools/simulator/SimServer.h"

#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A port nobody listens on right now.
std::uint16_t FreeTcpPort()
{
    // The address is zeroed, so bind asks for port 0 and the kernel picks an unused port itself.
    // Closing the socket gives that port back, so the caller can listen on it or rely on it being
    // unused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    // After bind, a still holds port 0. The chosen number has to be read back from the socket, and
    // it comes in network byte order, hence the ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

class TreeTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The client core is built anew for every test, after the base fixture is up, and TearDown
        // takes it down in the opposite order.
        holder = std::make_unique<CAppcHolder>(&environment);
        network = holder->GetAppc()->GetCore()->GetNetwork();
    }
    void TearDown() override
    {
        holder.reset();
        DialogTest::TearDown();
    }
    // Declared before holder on purpose: the holder is given this object's address, and members
    // are destroyed in reverse order, so the environment outlives it.
    CAppEnvironment environment;
    std::unique_ptr<CAppcHolder> holder;
    // Borrowed from the holder's core. It must not be used once TearDown has reset the holder.
    CAppcCoreNetwork* network = nullptr;
};

class EventDlgTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        node = network->GetNetworkEvents();
        // A failure here skips the test body, but gtest still runs TearDown, so Uninit is called
        // even after a failed Init.
        ASSERT_TRUE(node->Init());
    }
    void TearDown() override
    {
        // The node was reached through the holder's network, so it is shut down before the base
        // class destroys the holder.
        node->Uninit();
        TreeTest::TearDown();
    }
    // Port and password are the parameters; text and source are fixed. The result tells an
    // accepted event (Acknowledged) from a refused one (Closed).
    zem::sim::SendResult SendEvent(std::uint16_t port, const std::string& password)
    {
        zem::sim::OutsideEvent e;
        e.receiverPassword = password;
        e.text = "door open";
        e.source = "gate";
        return zem::sim::SendOutsideEvents("127.0.0.1", port, {e}, std::chrono::seconds(10));
    }
    CAppcCoreNetworkEvents* node = nullptr;
};

TEST_F(EventDlgTest, OkStoresTheSettingsAndListensOnTheNewPortAtOnce)
{
    CEventReceiverSettings* settings = node->GetReceiverSettings();
    CEventDlg dlg(node);
    EXPECT_EQ(dlg.GetTitle(), "Server events");
    EXPECT_FALSE(dlg.GetEnabledButton()->IsChecked());
    EXPECT_EQ(dlg.GetPortSpin()->value(), 8000);
    EXPECT_EQ(dlg.GetPortSpin()->maximum(), 65535);
    EXPECT_EQ(dlg.GetPortSpin()->minimum(), 0);
    EXPECT_EQ(dlg.GetPasswordEdit()->maxLength(), 29);
    EXPECT_EQ(dlg.GetPasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.GetShowButton()->IsChecked()) << "defaults: show, sound and notify on";

    const std::uint16_t port = FreeTcpPort();
    dlg.show();
    // Clicks toggle, so the outcome depends on the defaults: Enabled goes from off to on, while
    // Sound goes from on to off. The checks on the settings after OK expect exactly that.
    dlg.GetEnabledButton()->click();
    dlg.GetConnectButton()->click();
    dlg.GetSoundButton()->click();
    dlg.GetPortSpin()->setValue(port);
    dlg.GetPasswordEdit()->setText("Secret-1");
    // The faked file dialog answers Browse with this path, so the click returns without a real
    // chooser and the path lands in the edit field.
    m_fakes.dialogs.openFile = std::string("/usr/share/sounds/bell.wav");
    dlg.GetBrowseButton()->click();
    EXPECT_EQ(dlg.GetPathEdit()->text().toStdString(), "/usr/share/sounds/bell.wav");
    dlg.GetOkButton()->click();
    ASSERT_EQ(dlg.result(), IDOK);

    EXPECT_TRUE(settings->GetEnabled());
    EXPECT_TRUE(settings->GetConnect());
    EXPECT_FALSE(settings->GetSound());
    EXPECT_EQ(settings->GetPort(), port);
    EXPECT_TRUE(settings->PasswordMatches("Secret-1"));
    EXPECT_EQ(settings->GetPath(), "/usr/share/sounds/bell.wav");
    // The listener need not be up when OK returns. qWaitFor keeps the Qt event loop running until
    // the new port is reported or 30 seconds pass; sending earlier could hit a closed port.
    ASSERT_TRUE(QTest::qWaitFor([&] { return node->GetListeningPort() == port; }, 30000));
    EXPECT_EQ(SendEvent(port, "Secret-1"), zem::sim::SendResult::Acknowledged);
    EXPECT_EQ(SendEvent(port, "secret-1"), zem::sim::SendResult::Closed) << "the password is checked";
}

// The password is kept as a hash and never shown: the dialog opens with an
// empty field and a placeholder, "OK" leaves the kept password (enabled
// needs no retyping) and what is typed replaces it.
TEST_F(EventDlgTest, AKeptPasswordShowsAPlaceholderAndStaysUntilOneIsTyped)
{
    CEventReceiverSettings* settings = node->GetReceiverSettings();
    settings->SetPassword("Kept-1");
    settings->SetEnabled(TRUE);
    {
        CEventDlg dlg(node);
        dlg.show();
        EXPECT_TRUE(dlg.GetPasswordEdit()->text().isEmpty());
        EXPECT_FALSE(dlg.GetPasswordEdit()->placeholderText().isEmpty());
        // No answers are queued. The script just records modal windows, so an empty list shows
        // that OK went through without a question.
        ModalScript script;
        dlg.GetOkButton()->click();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_TRUE(script.seen.empty()) << "no question for a kept password";
    }
    EXPECT_TRUE(settings->PasswordMatches("Kept-1"));
    {
        CEventDlg dlg(node);
        dlg.show();
        dlg.GetPasswordEdit()->setText("Typed-2");
        dlg.GetOkButton()->click();
    }
    EXPECT_TRUE(settings->PasswordMatches("Typed-2"));
    EXPECT_FALSE(settings->PasswordMatches("Kept-1"));
    // The receiver was enabled when OK was pressed, so the setting and the listener are both
    // switched off before the fixture shuts the node down.
    settings->SetEnabled(FALSE);
    node->SetListening(FALSE);
}

// Without a password any host could push events, and with "Auto connect"
// send the client to a server of its choosing.
TEST_F(EventDlgTest, EnabledWithoutPasswordIsRefused)
{
    CEventReceiverSettings* settings = node->GetReceiverSettings();
    CEventDlg dlg(node);
    dlg.show();
    dlg.GetEnabledButton()->click();
    ModalScript script;
    // The answer is queued before the click, because the message box is modal and click() returns
    // after the box has been dismissed.
    script.Then(AcceptBox());
    dlg.GetOkButton()->click();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_NE(script.seen[0].find("password"), std::string::npos);
    // A refusal leaves everything as it was: the dialog stays open for a correction, the setting
    // stays off and no port is opened.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(settings->GetEnabled());
    EXPECT_EQ(node->GetListeningPort(), 0u);

    // Disabled, an empty password is fine; Cancel changes nothing.
    dlg.GetEnabledButton()->click();
    // Notify starts on, so this click turns it off and OK stores that. The second dialog toggles
    // it on again and is cancelled, so the stored value must still be off.
    dlg.GetNotifyButton()->click();
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_FALSE(settings->GetNotify());
    CEventDlg again(node);
    again.show();
    again.GetNotifyButton()->click();
    again.GetCancelButton()->click();
    EXPECT_FALSE(settings->GetNotify());
}

class SynopticListTest : public TreeTest {};

// Every entry gets a fresh id. A check value of 0 keeps the server out of the synoptic table, as
// "Archive" shows below.
CAddress1 Server(const std::string& name, const std::string& port, int check = 1)
{
    CAddress1 a;
    UuidNew(&a.m_id);
    a.m_name = name;
    a.m_host = "127.0.0.1";
    a.m_port = port;
    a.m_synopticCheck = check;
    return a;
}

// Reads the rows from top to bottom. In the synoptic list column 0 is the row number, 1 the server
// name and 2 its state.
std::vector<std::string> Column(QTreeWidget* list, int column)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(list->topLevelItem(i)->text(column).toStdString());
    return out;
}

TEST_F(SynopticListTest, ListsCheckedServersWithTheirStatesAndSortsByHeader)
{
    zem::sim::ServerConfig cfg;
    zem::sim::SimServer live(cfg);
    ASSERT_TRUE(live.Start());
    // Started and stopped again just to obtain a port that nothing answers on, for the server
    // expected to be "Inactive".
    zem::sim::SimServer gone(cfg);
    ASSERT_TRUE(gone.Start());
    const std::string closed = std::to_string(gone.VideoPort());
    gone.Stop();
    // Two hosts only: entries are matched by host and port is part of the
    // record, so the dead one is told apart by its own host.
    CAddressBook1& book = *network->GetAddressBook();
    book.Add(Server("Yard", std::to_string(live.VideoPort())));
    book.Add(Server("Archive", "1", 0));
    CAddress1 dead = Server("Dock", closed);
    dead.m_host = "127.0.0.2";
    book.Add(dead);

    CSynopticListDlg dlg(network);
    EXPECT_EQ(dlg.GetTitle(), "Synoptic table");
    EXPECT_EQ(dlg.GetList()->topLevelItemCount(), 0) << "the table is not active";
    CSynopticView table = network->GetSynoptic();
    table.Start();
    dlg.Refresh();
    EXPECT_EQ(Column(dlg.GetList(), 1), (std::vector<std::string>{"Yard", "Dock"})) << "checked servers only";
    EXPECT_EQ(Column(dlg.GetList(), 0), (std::vector<std::string>{"1", "2"}));
    // The states come in from probes while events are pumped, so the list is refreshed on each try
    // until both rows have settled, "Yard" as active and "Dock" as inactive.
    ASSERT_TRUE(PumpUntil(
        [&] {
            dlg.Refresh();
            return Column(dlg.GetList(), 2) == std::vector<std::string>{"Active", "Inactive"};
        },
        60000))
        << Column(dlg.GetList(), 2)[0] << " " << Column(dlg.GetList(), 2)[1];
    table.Stop();

    // The sort key is the column number, negative for descending. The first click on header 1
    // gives 1 (Dock, Yard), the second gives -1 (Yard, Dock). Header 0 sets the key to 0 and keeps
    // the rows as they stand.
    struct Step {
        int header;
        int key;
        std::vector<std::string> names;
    } steps[] = {
        {1, 1, {"Dock", "Yard"}},
        {1, -1, {"Yard", "Dock"}},
        {2, 2, {"Yard", "Dock"}},  // "Active" < "Inactive"
        {2, -2, {"Dock", "Yard"}},
        {0, 0, {"Dock", "Yard"}},  // the order stays
    };
    // The steps share one dialog and build on each other: a repeated header reverses the order
    // left by the step before, so they can't be reordered freely.
    for (const Step& s : steps) {
        dlg.OnHeaderClicked(s.header);
        EXPECT_EQ(dlg.GetSortKey(), s.key) << s.header;
        EXPECT_EQ(Column(dlg.GetList(), 1), s.names) << s.header;
        // Column 0 numbers the positions, not the servers, so it reads 1, 2 after every sort.
        EXPECT_EQ(Column(dlg.GetList(), 0), (std::vector<std::string>{"1", "2"})) << "renumbered";
    }
    // Fewer servers in the book than rows: the list starts again.
    book.RemoveAt(0);
    // The book held three servers and the list shows two rows. One removal leaves two servers,
    // which is not fewer than the rows; this second one leaves a single server, so Refresh empties
    // the list although the book isn't empty.
    book.RemoveAt(0);
    dlg.Refresh();
    EXPECT_EQ(dlg.GetList()->topLevelItemCount(), 0);
    live.Stop();
}

} // namespace
