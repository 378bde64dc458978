/*
 * Tests where a CCustomToolTip places its window, when it is visible and what is left once its
 * owner is gone. SetUp fills the fake monitor list with two screens of different height, so the
 * expected edges are fixed numbers. A test calls Create with an owner first, then sets text,
 * position and activation, and reads the outcome mainly through GetTipRect.
 */
#include "controls/CustomToolTip.h"

#include "ControlsFixture.h"

#include <QLabel>
#include <QTest>

namespace {

class CustomToolTipTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Two monitors side by side, the second one lower.
        m_fakes.monitors.monitors = {
            MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, "ONE"},
            MonitorInfo{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false, "TWO"},
        };
        // Without a frame, move() sets the widget's own corner, which is the origin that the
        // points given to MoveTo are measured from.
        owner = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        owner->resize(200, 100);
    }
    void TearDown() override
    {
        tip.reset();
        owner.reset();
        ControlsTest::TearDown();
    }
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<CCustomToolTip> tip = std::make_unique<CCustomToolTip>();
};

TEST_F(CustomToolTipTest, IsPlacedBesideThePointAndKeptOnItsMonitor)
{
    ASSERT_TRUE(tip->Create(owner.get()));
    tip->SetText("Camera 12 - Loading bay");
    const RECT size = tip->GetTipRect();
    const int w = size.Width(), h = size.Height();
    // Wide enough that the right-edge case really overflows: 3100 + 60 + 20 is 3180, and more than
    // 20 further pixels pass 3200.
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 5);

    // The tip goes 20 right and 10 below the point: owner (100, 100) plus (50, 40) gives (170,
    // 150). Where that would leave the monitor it is pushed back: (-80, -40) becomes (0, 0). The
    // bottom limit is the full monitor height of 1080, not the work area's 1040.
    struct Case {
        const char* where;
        QPoint ownerAt;
        POINT point;
        POINT expected;
    } cases[] = {
        {"inside", {100, 100}, {50, 40}, {170, 150}},
        {"left and top edges", {0, 0}, {-100, -50}, {0, 0}},
        {"bottom edge of the first", {100, 1000}, {0, 60}, {120, 1080 - h}},
        {"right edge of the second", {3100, 500}, {60, 0}, {3200 - w, 510}},
        {"bottom edge of the shorter second", {2400, 1000}, {0, 20}, {2420, 1024 - h}},
        {"corner of the second", {3190, 1020}, {5, 5}, {3200 - w, 1024 - h}},
    };
    for (const Case& c : cases) {
        owner->move(c.ownerAt);
        tip->MoveTo(&c.point);
        const RECT r = tip->GetTipRect();
        EXPECT_EQ((POINT{r.left, r.top}), c.expected) << c.where;
        EXPECT_EQ(r.Width(), w) << c.where << ": the size is kept";
    }
}

TEST_F(CustomToolTipTest, AChildOwnerPlacesFromItsOwnCorner)
{
    owner->move(300, 200);
    QWidget child(owner.get());
    child.setGeometry(40, 30, 100, 50);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    ASSERT_TRUE(tip->Create(&child));
    tip->SetText("x");
    tip->MoveTo(5, 6);
    const RECT r = tip->GetTipRect();
    // Asked from the child instead of computed, because the window system may place the shown
    // owner elsewhere. The offsets are 5 + 20 and 6 + 10.
    const QPoint corner = child.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ((POINT{r.left, r.top}), (POINT{corner.x() + 25, corner.y() + 16}));
}

TEST_F(CustomToolTipTest, ShowsOnlyWhenActivatedAndFollowsItsText)
{
    EXPECT_FALSE(tip->Create(nullptr));
    tip->Activate(TRUE);  // nothing to show before Create
    tip->MoveTo(1, 1);
    EXPECT_FALSE(tip->IsActive());

    ASSERT_TRUE(tip->Create(owner.get()));
    EXPECT_FALSE(tip->IsActive());
    EXPECT_EQ(tip->GetText(), "");
    tip->SetText("Input 3");
    const int shortWidth = tip->GetTipRect().Width();
    tip->SetText("Input 3 of the second recording server, front gate");
    EXPECT_GT(tip->GetTipRect().Width(), shortWidth) << "sized to its text";
    tip->Activate(TRUE);
    EXPECT_TRUE(tip->IsActive());
    EXPECT_TRUE(tip->GetTipWindow()->testAttribute(Qt::WA_ShowWithoutActivating));
    tip->Activate(FALSE);
    EXPECT_FALSE(tip->IsActive());

    // Takes effect on the text already set, with no further SetText call.
    tip->SetMaxTipWidth(120);
    const RECT wrapped = tip->GetTipRect();
    EXPECT_EQ(wrapped.Width(), 120);
    EXPECT_GE(wrapped.Height(), 2 * tip->GetTipWindow()->fontMetrics().height()) << "wrapped onto more lines";
}

TEST_F(CustomToolTipTest, OutlivesItsOwnerHarmlessly)
{
    ASSERT_TRUE(tip->Create(owner.get()));
    tip->Activate(TRUE);
    owner.reset();  // takes the tip window along
    EXPECT_EQ(tip->GetTipWindow(), nullptr);
    // With the window gone these calls must do nothing, and Activate must not report an active
    // tip.
    tip->SetText("gone");
    tip->MoveTo(10, 10);
    tip->Activate(TRUE);
    EXPECT_FALSE(tip->IsActive());
}

}  // namespace
