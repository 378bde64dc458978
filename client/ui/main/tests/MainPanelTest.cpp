// The main panel: its texts (archive span, fill and dome mode, or the
// countdown of connection 0's time limit), the reseller picture that leaves
// no room for them, the archive read at most once a minute, and the repaint
// on a dome mode change.

#include "client/ui/main/ZEMCPanel.h"

#include "client/core/AppcDomeInput.h"
#include "client/dome/DomeControlInput.h"
#include "client/ui/main/FurnitureResources.h"
#include "client/ui/common/TextValues.h"
#include "client/ui/testing/CamDlgTestSupport.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks the texts, colours and timing of the main panel. The first tests feed plain values to
// static text functions and to the format helper they share with translated texts. The rest run a
// real panel whose tick clock, local time and archive reader are replaced by lambdas over the
// fixture's members, so time moves when a test writes a member and calls the timer tick. The
// constants below count time in units of 100 nanoseconds, 10,000,000 to the second.
constexpr INT64 kSecond = 10000000;
constexpr INT64 kMinute = 60 * kSecond;
constexpr INT64 kHour = 60 * kMinute;
constexpr INT64 kDay = 24 * kHour;

class MainPanelTextTest : public CamDlgFixture {};

TEST_F(MainPanelTextTest, ArchiveModeAndCountdownTexts)
{
    // An arbitrary starting point: the texts depend on the distance between oldest and newest, and
    // on either of them being zero. The span is cut down to whole hours, so 1 day, 23 hours and 59
    // minutes reads "1 days" and "23 hours", and 59 minutes alone is still an archive of 0 days
    // and 0 hours.
    const INT64 start = 130000000000000000LL;
    const struct {
        INT64 oldest, newest;
        LONG percent;
        DWORD mode;
        const char* text;
    } archive[] = {
        {start, start + kDay + 23 * kHour + 59 * kMinute, 40, 2, "Archive:\r\n1 days\r\n23 hours\r\n40 %\r\n[ptz]"},
        {start, start + 3 * kDay, 100, 0, "Archive:\r\n3 days\r\n0 hours\r\n100 %\r\n[]"},
        {start, start + 59 * kMinute, 1, 1, "Archive:\r\n0 days\r\n0 hours\r\n1 %\r\n[view]"},
        {0, start, 0, 3, "No recordings\r\n0 %\r\n[text]"},
        {start, 0, 0, 9, "No recordings\r\n0 %\r\n"},
    };
    // ArchiveText never sees the mode number, just the finished mode text. Mode 0 has to come back
    // as empty brackets and the unknown mode 9 as nothing at all.
    for (const auto& a : archive)
        EXPECT_EQ(CZEMCPanel::ArchiveText(a.oldest, a.newest, a.percent, CZEMCPanel::ModeText(a.mode)), a.text);
    const struct {
        int seconds;
        const char* text;
    } countdown[] = {{9, "Time left :\r\n0:00:09"}, {3725, "Time left :\r\n1:02:05"}, {0, "Time left :\r\n0:00:00"},
                     {360000, "Time left :\r\n100:00:00"}};
    // Hours are neither padded nor turned into days: 3725 is 1 * 3600 + 2 * 60 + 5, giving
    // 1:02:05, and 360000 / 3600 gives 100 hours.
    for (const auto& c : countdown)
        EXPECT_EQ(CZEMCPanel::CountdownText(c.seconds), c.text);
}

TEST(FormatTextValues, FillsOnlyTheConversionsItKnows)
{
    // Values are handed over as text even for %d, so the conversion decides the padding and not
    // the type.
    EXPECT_EQ(FormatTextValues("%s : Input %d activated \r\n", {"12:00", "3"}), "12:00 : Input 3 activated \r\n");
    EXPECT_EQ(FormatTextValues("%02d:%3d|%%|%s", {"5", "7", "x"}), "05:  7|%|x");
    // A translation that asks for more or other values than there are
    // keeps them as text instead of reading past the values.
    EXPECT_EQ(FormatTextValues("%s %s %s", {"a"}), "a %s %s");
    // Conversions left as text use up no value: the single "1" is still there when %d is reached.
    EXPECT_EQ(FormatTextValues("%n %p %x %d", {"1"}), "%n %p %x 1");
    EXPECT_EQ(FormatTextValues("100%", {"1"}), "100%");
    // Widths past two digits are not ours: no value is padded to them.
    EXPECT_EQ(FormatTextValues("%585u|%99d", {"1", "2"}), "%585u|" + std::string(98, ' ') + "1");
}

// Builds the client tree and a panel that is not yet created, so a test can still change the
// clocks or the reader before Create.
class MainPanelTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        // Set before Build, so the tree has a control input for the dome mode test to switch.
        SetDomeControlInputFactory([] { return CreateAppcDomeInput(); });
        Build();
        parent.resize(800, 600);
        // A Qt child counts as visible only while its parent is shown, and the tests check
        // isVisible on the panel.
        parent.show();
        panel = std::make_unique<CZEMCPanel>();
        panel->SetTickClock([this] { return tick; });
        panel->SetLocalTimeClock([this] { return now; });
        // The lambda copies the member at the moment of the call, so a changed reading stays
        // unseen until the panel reads again.
        panel->SetArchiveReader([this](CZEMCPanel::ArchiveReading& out) {
            ++reads;
            out = reading;
            return true;
        });
    }
    void TearDown() override
    {
        // The panel was created on the tree's root and goes before the base class takes that tree
        // down.
        panel.reset();
        CamDlgFixture::TearDown();
    }
    void Create()
    {
        ASSERT_TRUE(panel->Create(root, &parent, IDB_MAIN_PANEL));
        // 50 pixels is the tallest picture that still leaves room for the text; one of 51 hides
        // it.
        panel->SetResellerPicture(QImage(50, 50, QImage::Format_RGB32));
    }
    QImage Grab()
    {
        // Lets pending layout and paint events run first, so the picture shows the panel's settled
        // state.
        QApplication::processEvents();
        return panel->grab().toImage();
    }

    QWidget parent;
    std::unique_ptr<CZEMCPanel> panel;
    // Below a minute on purpose for the check: a panel that took 0 as the time of its last read
    // would not read at creation.
    DWORD tick = 5000;
    INT64 now = 0;
    int reads = 0;
    CZEMCPanel::ArchiveReading reading{130000000000000000LL, 130000000000000000LL + 2 * kDay + 5 * kHour, 12};
};

TEST_F(MainPanelTest, PanelIsItsBackgroundWithTheTextBelowASmallResellerPicture)
{
    Create();
    EXPECT_EQ(panel->size(), QSize(61, 163));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), &parent);
    EXPECT_TRUE(panel->IsTextShown());
    EXPECT_EQ(panel->GetText(), "Archive:\r\n2 days\r\n5 hours\r\n12 %\r\n[view]");
    const QImage shot = Grab();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(44, 47, 51));
    EXPECT_EQ(QColor(shot.pixel(58, 150)), QColor(79, 83, 87));
    // A reseller picture one pixel taller leaves no text at all.
    panel->SetResellerPicture(QImage(40, 51, QImage::Format_RGB32));
    EXPECT_FALSE(panel->IsTextShown());
    EXPECT_EQ(panel->GetText(), "");
}

TEST_F(MainPanelTest, TimeLimitShowsACountdownOnRedInItsLastTenSeconds)
{
    Create();
    Name(0, "North");
    const INT64 connected = Slot(0)->GetStatus()->GetConnectTime();
    Slot(0)->GetStatus()->SetTimeLimit(4000);
    // The limit is in seconds and runs from the connect time: 4000 - 275 leaves 3725 seconds.
    now = connected + 275 * kSecond;
    panel->OnTimerTick();
    EXPECT_TRUE(panel->IsShowingTimeLeft());
    EXPECT_EQ(panel->GetText(), "Time left :\r\n1:02:05");
    EXPECT_FALSE(panel->IsTextOnRed());
    EXPECT_NE(QColor(Grab().pixel(5, 66)), QColor(0xC0, 0x40, 0x40));
    now = connected + (4000 - 9) * kSecond;
    panel->OnTimerTick();
    EXPECT_EQ(panel->GetText(), "Time left :\r\n0:00:09");
    EXPECT_TRUE(panel->IsTextOnRed());
    // The same pixel was not red at 1:02:05, so the colour comes from the last seconds and not
    // from the background.
    EXPECT_EQ(QColor(Grab().pixel(5, 66)), QColor(0xC0, 0x40, 0x40));
    // The limit lifted: back to the archive text.
    Slot(0)->GetStatus()->SetTimeLimit(0);
    panel->OnTimerTick();
    EXPECT_FALSE(panel->IsShowingTimeLeft());
    EXPECT_EQ(panel->GetText().rfind("Archive:", 0), 0u);
}

TEST_F(MainPanelTest, ArchiveIsReadAtOnceThenAtMostOnceAMinute)
{
    Create();
    EXPECT_EQ(reads, 1) << "the first tick reads";
    // Added up since creation the ticks are 1000, 30000, 60000 and 60001: exactly a minute does
    // not read yet, one millisecond more does. Counting then starts again from that read, so 59999
    // is too early and 60001 reads.
    const struct {
        DWORD advance;
        int reads;
    } steps[] = {{1000, 1}, {29000, 1}, {30000, 1}, {1, 2}, {59999, 2}, {2, 3}};
    for (const auto& s : steps) {
        tick += s.advance;
        panel->OnTimerTick();
        EXPECT_EQ(reads, s.reads) << "at " << tick;
    }
    // The new reading shows once it was read.
    reading.percent = 77;
    tick += 60001;
    panel->OnTimerTick();
    EXPECT_NE(panel->GetText().find("77 %"), std::string::npos);
}

TEST_F(MainPanelTest, WithoutAnArchiveThereAreNoRecordings)
{
    // Has to come before Create, which already reads the archive once.
    panel->SetArchiveReader(nullptr);
    Create();
    EXPECT_EQ(panel->GetText(), "No recordings\r\n0 %\r\n[view]");
}

TEST_F(MainPanelTest, ADomeModeChangeRepaintsAtOnce)
{
    Create();
    // Works off the paints still due from creation, so a higher count later is owed to the mode
    // change.
    Grab();
    const int paints = panel->GetPaintCount();
    CDomeControlInput* dome = gui->GetDomeControlInput()->GetControlInput();
    ASSERT_NE(dome, nullptr);
    dome->SetMode(2);
    // The mode notice is delivered first and Qt then paints what it invalidated. No timer tick is
    // called, so the text cannot have come from one.
    PumpMessages();
    QApplication::processEvents();
    EXPECT_GT(panel->GetPaintCount(), paints);
    EXPECT_EQ(panel->GetText(), "Archive:\r\n2 days\r\n5 hours\r\n12 %\r\n[ptz]");
}

} // namespace
