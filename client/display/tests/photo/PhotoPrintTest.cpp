// Printing a photo: the page geometry on the fake print service, the
// printer list, the print dialog when no printer is named, and pictures
// that cannot be printed.

#include "PhotoTestUtil.h"

#include "client/display/Photo.h"
#include "platform/ui/FakeUiServices.h"

#include <gtest/gtest.h>

namespace {

// A picture of one colour (B, G, R).
TestPicture Solid(int width, int height, BYTE b, BYTE g, BYTE r)
{
    TestPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = DibPixelAddress(&picture.header, picture.bits.data(), x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return picture;
}

// The bounding box of the pixels that are not white.
RECT InkBox(const QImage& page)
{
    // The box starts inside out, with left and top at the page size and right and bottom at 0, so
    // the first inked pixel sets all four sides. A blank page returns it unchanged as {width,
    // height, 0, 0}, which matches no box expected below.
    RECT box{page.width(), page.height(), 0, 0};
    for (int y = 0; y < page.height(); ++y) {
        // Reading a row as QRgb needs a page image of 32 bits per pixel; nothing here converts it.
        // The comparison masks off the top byte, so alpha does not count as ink.
        const QRgb* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
                box.left = std::min<LONG>(box.left, x);
                // Right and bottom are exclusive: ink up to column 599 gives 600, so right - left
                // is the printed width.
                box.right = std::max<LONG>(box.right, x + 1);
                box.top = std::min<LONG>(box.top, y);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    }
    return box;
}

// GoogleTest builds a new fixture object for each test, so the documents and the dialog's call
// count start afresh and tests can check absolute numbers.
class PhotoPrint : public ::testing::Test {
protected:
    void SetUp() override { m_guard = m_fakes.Install(); }
    CFakeUiServices m_fakes;
    // Declared after m_fakes and so destroyed before it: the guard must not outlive the fakes that
    // handed it out.
    std::unique_ptr<CScopedUiServices> m_guard;
};

TEST_F(PhotoPrint, FullScaleFillsThePageWidthCentred)
{
    // Width limits the fit: 4800 * 100 / 640 = 750 against 6600 * 100 / 480 = 1375. At 750 percent
    // the picture is 4800 x 3600, leaving (6600 - 3600) / 2 = 1500 above and below.
    m_fakes.printing.pageSize = SIZE{4800, 6600};
    const TestPicture picture = Solid(640, 480, 0, 0, 255);
    ASSERT_TRUE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), "Fake Printer", kPrintPortrait));
    // An ASSERT, since front() on an empty list would be undefined behaviour.
    ASSERT_EQ(m_fakes.printing.documents.size(), 1u);
    const auto& doc = *m_fakes.printing.documents.front();
    EXPECT_EQ(doc.name, "Photo");
    EXPECT_FALSE(doc.landscape);
    EXPECT_TRUE(doc.ended);
    ASSERT_EQ(doc.pages.size(), 1u);
    const QImage& page = doc.pages.front();
    // 4800 x 3600 with a top margin of 1500; the pixels of the edges.
    const struct {
        int x, y;
        QRgb colour;
    } probes[] = {
        {2400, 1499, 0xFFFFFF}, {2400, 1500, 0xFF0000}, {2400, 5099, 0xFF0000}, {2400, 5100, 0xFFFFFF},
        {0, 3000, 0xFF0000},    {4799, 3000, 0xFF0000},
    };
    // Rows 1500 and 5099 are the first and last of the picture, with white directly outside them.
    // Columns 0 and 4799 show that no side margin is left.
    for (const auto& p : probes)
        EXPECT_EQ(page.pixel(p.x, p.y) & 0xFFFFFF, p.colour) << p.x << "," << p.y;
}

TEST_F(PhotoPrint, ScaleOrientationAndProportions)
{
    // The size is given upright; the landscape case expects the sides swapped.
    m_fakes.printing.pageSize = SIZE{600, 800};
    const TestPicture wide = Solid(400, 100, 255, 0, 0);
    const TestPicture tall = Solid(100, 400, 255, 0, 0);
    struct Case {
        const TestPicture* picture;
        // Percent of the largest size that fits the page, not of the picture's own pixels.
        int scale;
        int orientation;
        RECT box;
    };
    // Odd margins round down: at height 75 the top is (800 - 75) / 2 = 362 and the bottom 437. In
    // the last case f = 200 * 10 / 100 = 20, so 20 x 80 starts at 290, 360.
    const Case cases[] = {
        // f = min(600 * 100 / 400, 800 * 100 / 100) = 150: 600 x 150.
        {&wide, 100, kPrintPortrait, {0, 325, 600, 475}},
        // Half scale: f = 75, 300 x 75.
        {&wide, 50, kPrintPortrait, {150, 362, 450, 437}},
        // Landscape page 800 x 600: f = 200, 800 x 200.
        {&wide, 100, kPrintLandscape, {0, 200, 800, 400}},
        // Tall in portrait: f = min(600, 200) = 200: 200 x 800.
        {&tall, 100, kPrintPortrait, {200, 0, 400, 800}},
        // Orientation 0 (unset) prints portrait.
        {&tall, 10, 0, {290, 360, 310, 440}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PrintPhoto("Photo", c.scale, c.picture->header, c.picture->bits.data(), "Fake Printer",
                               c.orientation));
        // Documents pile up in the fake over the loop, so the current case's is the last one.
        const auto& doc = *m_fakes.printing.documents.back();
        EXPECT_EQ(doc.landscape, c.orientation == kPrintLandscape);
        const RECT box = InkBox(doc.pages.front());
        EXPECT_EQ(box.left, c.box.left) << c.scale << " " << c.orientation;
        EXPECT_EQ(box.top, c.box.top) << c.scale << " " << c.orientation;
        EXPECT_EQ(box.right, c.box.right) << c.scale << " " << c.orientation;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.scale << " " << c.orientation;
    }
}

TEST_F(PhotoPrint, NoPrinterNameAsksTheDialog)
{
    m_fakes.printing.pageSize = SIZE{100, 100};
    const TestPicture picture = Solid(10, 10, 0, 0, 0);
    m_fakes.dialogs.printer = std::nullopt;  // cancelled
    EXPECT_FALSE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), "", kPrintPortrait));
    EXPECT_EQ(m_fakes.dialogs.calls, 1);
    EXPECT_TRUE(m_fakes.printing.documents.empty());

    // The dialog's answer must be a printer on this list, as an unknown name fails to print.
    m_fakes.printing.printers = {"Fake Printer", "Office"};
    m_fakes.dialogs.printer = "Office";
    EXPECT_TRUE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), "", kPrintPortrait));
    // The count includes the cancelled call above.
    EXPECT_EQ(m_fakes.dialogs.calls, 2);
    ASSERT_EQ(m_fakes.printing.documents.size(), 1u);
    EXPECT_EQ(m_fakes.printing.documents.front()->printer, "Office");
    // A named printer asks nothing.
    EXPECT_TRUE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), "Office", kPrintPortrait));
    EXPECT_EQ(m_fakes.dialogs.calls, 2);
}

TEST_F(PhotoPrint, PicturesThatCannotBePrintedFail)
{
    const TestPicture picture = Solid(10, 10, 0, 0, 0);
    // Each header copy has just one side zeroed, so each failure has a single cause.
    BITMAPINFOHEADER empty = picture.header;
    empty.biWidth = 0;
    BITMAPINFOHEADER flat = picture.header;
    flat.biHeight = 0;
    EXPECT_FALSE(PrintPhoto("Photo", 100, empty, picture.bits.data(), "Fake Printer", kPrintPortrait));
    EXPECT_FALSE(PrintPhoto("Photo", 100, flat, picture.bits.data(), "Fake Printer", kPrintPortrait));
    EXPECT_FALSE(PrintPhoto("Photo", 100, picture.header, nullptr, "Fake Printer", kPrintPortrait));
    EXPECT_TRUE(m_fakes.printing.documents.empty());
    // An unknown printer starts no document.
    EXPECT_FALSE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), "Nowhere", kPrintPortrait));
    // A scale that leaves nothing to print aborts the document.
    EXPECT_FALSE(PrintPhoto("Photo", 0, picture.header, picture.bits.data(), "Fake Printer", kPrintPortrait));
    // The only document comes from the zero scale, which is noticed after the document has
    // started; the calls before it added none.
    ASSERT_EQ(m_fakes.printing.documents.size(), 1u);
    EXPECT_TRUE(m_fakes.printing.documents.front()->aborted);
}

TEST_F(PhotoPrint, PrinterNames)
{
    m_fakes.printing.printers = {"A", "B"};
    // The old entry shows that the list is replaced, not appended to; the second call below shows
    // the same when there are no printers.
    std::vector<std::string> names{"stale"};
    GetPrinterNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    m_fakes.printing.printers.clear();
    GetPrinterNames(names);
    EXPECT_TRUE(names.empty());
}

}  // namespace
