#include "controls/TabPageStrip.h"

#include "ControlsFixture.h"
#include "platform/ui/DrawContext.h"

#include <QTest>

namespace {

constexpr UINT kPageMessage = WM_APP + 101;

class TabPageStripTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        owner = std::make_unique<CBaseDialog>(4711);
        owner->resize(500, 300);
        strip.SetOwner(owner.get());
    }
    void TearDown() override
    {
        owner.reset();
        ControlsTest::TearDown();
    }
    int TitleWidth(const std::string& title) const
    {
        CDibImage scratch(1, 1);
        CDrawContext dc(scratch);
        dc.SelectFont(owner->font());
        RECT r{0, 0, 0, 0};
        dc.DrawText(std::string_view(title), r, DT_CALCRECT | DT_SINGLELINE);
        return r.Width();
    }
    // Draws the strip on a background of theme colour 0, as the dialog does.
    QImage DrawStrip(int width = 500, int height = 300)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(ToQColor(RGB(72, 77, 83)));
        CDrawContext dc(image);
        strip.Draw(dc);
        return image;
    }

    std::unique_ptr<CBaseDialog> owner;
    CTabPageStrip strip;
};

TEST_F(TabPageStripTest, AreaRules)
{
    const RECT r{10, 20, 310, 220};
    strip.SetRect(&r);
    EXPECT_EQ(strip.GetArea(), (RECT{9, 20, 311, 221})) << "one pixel further out left, right and down";
    strip.SetArea(&r);
    EXPECT_EQ(strip.GetArea(), r);
    QImage untouched = DrawStrip();
    EXPECT_EQ(PixelAt(untouched, 10, 100), RGB(72, 77, 83)) << "no pages, nothing drawn";
}

TEST_F(TabPageStripTest, LayoutTable)
{
    // areaWidth 0 and -1: as wide as the row needs, and one pixel less.
    struct Case {
        const char* what;
        int areaWidth;
        std::vector<std::string> titles;
        bool cut;
    } cases[] = {
        {"three that fit", 400, {"General", "Alarms", "Recording"}, false},
        {"one tab", 100, {"Address book"}, false},
        {"overflowing row", 150, {"Connection groups", "A", "Camera settings", "Display"}, true},
        {"exactly as wide as the row needs", 0, {"Connection groups", "A"}, false},
        {"one pixel short", -1, {"Connection groups", "A"}, true},
    };
    for (Case& c : cases) {
        std::vector<int> natural;  // tab widths before any cut: title + 20
        int rowEnd = 5;            // the row's right end, from the area's left edge
        for (const std::string& t : c.titles) {
            natural.push_back(TitleWidth(t) + 20);
            rowEnd += natural.back() + 1;
        }
        if (c.areaWidth <= 0)
            c.areaWidth += rowEnd + 10;  // 5 pixels to spare on each side
        CTabPageStrip s;
        s.SetOwner(owner.get());
        const RECT area{30, 40, 30 + c.areaWidth, 240};
        s.SetArea(&area);
        std::vector<std::unique_ptr<CBaseDialog>> pages;
        for (const std::string& t : c.titles) {
            pages.push_back(std::make_unique<CBaseDialog>());
            s.AddPage(t, pages.back().get(), 0);
        }
        EXPECT_TRUE(std::all_of(s.GetTabRects().begin(), s.GetTabRects().end(),
                                [](const RECT& r) { return IsRectEmpty(&r); }))
            << c.what << ": no rectangles before the first drawing";
        QImage image(600, 300, QImage::Format_RGB32);
        CDrawContext dc(image);
        s.Draw(dc);

        const int share = (c.areaWidth - 5) / static_cast<int>(c.titles.size());
        int left = area.left + 5;
        ASSERT_EQ(s.GetTabRects().size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i) {
            const int width = c.cut ? std::min(natural[i], share) : natural[i];
            EXPECT_EQ(s.GetTabRects()[i], (RECT{left, 40, left + width, 61})) << c.what << ", tab " << i;
            left += width + 1;
        }
    }
}

TEST_F(TabPageStripTest, HitsOnlyInsideTabs)
{
    const RECT area{0, 0, 400, 200};
    strip.SetArea(&area);
    CBaseDialog a, b;
    strip.AddPage("One", &a, 0);
    strip.AddPage("Two", &b, 0);
    const POINT early{10, 10};
    EXPECT_EQ(strip.HitTest(&early), -1) << "before the first drawing";
    DrawStrip();
    const RECT first = strip.GetTabRects()[0], second = strip.GetTabRects()[1];
    struct Case {
        POINT p;
        int expected;
    } cases[] = {
        {{first.left, first.top}, 0},
        {{first.right - 1, first.bottom - 1}, 0},
        {{first.right, 10}, -1},  // the one-pixel gap
        {{second.left, 10}, 1},
        {{second.right - 1, 20}, 1},
        {{first.left + 3, first.bottom}, -1},  // just below the row
        {{first.left + 3, 150}, -1},           // in the page
        {{second.right + 5, 10}, -1},          // right of the last tab
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip.HitTest(&c.p), c.expected) << c.p.x << "," << c.p.y;
    EXPECT_EQ(strip.HitTest(nullptr), -1);
}

TEST_F(TabPageStripTest, SelectPageSendsLeaveAndEnterToProbePages)
{
    CProbeDialog pages[3];
    std::vector<std::pair<int, WPARAM>> log;
    for (int i = 0; i < 3; ++i) {
        pages[i].setParent(owner.get(), Qt::Widget);
        pages[i].onMessage = [&log, i](const CProbeDialog::Received& r) {
            EXPECT_EQ(r.message, kPageMessage);
            EXPECT_EQ(r.lParam, 0);
            log.emplace_back(i, r.wParam);
        };
    }
    strip.AddPage("First", &pages[0], kPageMessage);
    strip.AddPage("Second", &pages[1], kPageMessage);
    strip.AddPage("Silent", &pages[2], 0);  // a page without a page message
    owner->show();

    using Log = std::vector<std::pair<int, WPARAM>>;
    struct Step {
        int select;
        Log expected;
        int visible;  // the one page shown, -1 for none
    } steps[] = {
        {0, {{0, 1}}, 0},
        {0, {}, 0},  // the page already shown: nothing
        {1, {{0, 0}, {1, 1}}, 1},
        {-1, {{1, 0}}, -1},  // only the leave
        {-1, {}, -1},
        {2, {}, 2},
        {0, {{0, 1}}, 0},
        {2, {{0, 0}}, 2},
    };
    for (const Step& s : steps) {
        log.clear();
        strip.SelectPage(s.select);
        EXPECT_EQ(log, s.expected) << "select " << s.select;
        EXPECT_EQ(strip.GetSelected(), s.select);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pages[i].isVisible(), i == s.visible) << "select " << s.select << ", page " << i;
    }
}

TEST_F(TabPageStripTest, TabColoursOutlinesAndPageFrame)
{
    const RECT area{20, 30, 420, 230};
    strip.SetArea(&area);
    CBaseDialog a, b;
    strip.AddPage("Selected", &a, 0);
    strip.AddPage("Other", &b, 0);
    strip.SelectPage(0);
    const QImage look = DrawStrip();
    const RECT sel = strip.GetTabRects()[0], other = strip.GetTabRects()[1];
    const int top = area.top;
    const COLORREF white = RGB(255, 255, 255), dark = RGB(111, 119, 128);

    // Fill: five gradient lines from theme colour 5 towards the end colour,
    // then the end colour (theme 0 for the shown tab, theme 7 for the others).
    EXPECT_EQ(PixelAt(look, sel.left + 5, top + 2), RGB(107, 109, 112));
    EXPECT_EQ(PixelAt(look, other.left + 5, top + 2), RGB(104, 106, 108));
    EXPECT_EQ(PixelAt(look, sel.left + 5, top + 12), RGB(72, 77, 83));
    EXPECT_EQ(PixelAt(look, other.left + 5, top + 12), RGB(64, 69, 74));
    // Outlines: light for the shown tab, dark for the others; the right edge
    // one pixel inside the tab, the top corners rounded off.
    EXPECT_EQ(PixelAt(look, sel.left, top + 12), white);
    EXPECT_EQ(PixelAt(look, sel.right - 2, top + 12), white);
    EXPECT_EQ(PixelAt(look, sel.left + 5, top), white);
    EXPECT_EQ(PixelAt(look, other.left, top + 12), dark);
    EXPECT_EQ(PixelAt(look, other.left + 5, top), dark);
    EXPECT_EQ(PixelAt(look, sel.left, top), RGB(72, 77, 83)) << "rounded corner";
    EXPECT_EQ(PixelAt(look, sel.right, top + 12), RGB(72, 77, 83)) << "the gap between tabs";
    // Titles (smoothed text): light pixels on the fill, lighter on the shown tab.
    auto brightest = [&](const RECT& r) {
        int best = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                best = std::max(best, static_cast<int>(GetRValue(PixelAt(look, x, y))));
        return best;
    };
    EXPECT_GT(brightest(RECT{sel.left + 10, top + 6, sel.right - 10, top + 19}), 200);
    EXPECT_GT(brightest(RECT{other.left + 10, top + 6, other.right - 10, top + 19}), 150);
    // Page frame: the light line stops under the shown tab, runs under the
    // others, down the left side; the dark line along the bottom and right.
    const int y = top + 20;
    EXPECT_EQ(PixelAt(look, sel.left + 10, y), RGB(72, 77, 83)) << "open below the shown tab";
    EXPECT_EQ(PixelAt(look, other.left + 10, y), white);
    EXPECT_EQ(PixelAt(look, area.right - 10, y), white);
    EXPECT_EQ(PixelAt(look, area.left, 100), white);
    EXPECT_EQ(PixelAt(look, 200, area.bottom - 1), dark);
    EXPECT_EQ(PixelAt(look, area.right - 1, 100), dark);
    EXPECT_EQ(PixelAt(look, 200, 100), RGB(72, 77, 83)) << "the page itself is not painted";

    strip.SelectPage(-1);
    const QImage none = DrawStrip();
    EXPECT_EQ(PixelAt(none, sel.left + 10, y), white) << "no gap without a shown tab";
    EXPECT_EQ(PixelAt(none, sel.left, top + 12), dark);
}

}  // namespace
