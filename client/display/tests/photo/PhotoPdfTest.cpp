// A photo printed through Qt's printing onto the "PDF file" printer, the
// page rasterised with pdftoppm: the picture centred on the page with its
// proportions, in portrait and landscape.

#include "PhotoTestUtil.h"

#include "client/display/Photo.h"
#include "platform/ui/FakeUiServices.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0;  // right, bottom exclusive
};

// The box of the pixels that are clearly red.
Ink RedBox(const QImage& page)
{
    Ink box{page.width(), page.height(), 0, 0};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    return box;
}

TEST(PhotoPdf, PrintedPictureIsCentredWithItsProportions)
{
    CPhotoFolder folder;
    CFakeDialogs dialogs;  // only the save-file dialog is a fake: the printing is Qt's
    CScopedUiServices scoped(UiServices{nullptr, nullptr, &dialogs, nullptr, nullptr, nullptr});
    std::vector<std::string> printers;
    GetPrinterNames(printers);
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back(), kPdfPrinterName);

    TestPicture picture(640, 480);
    for (size_t i = 0; i + 2 < picture.bits.size(); i += 3) {
        picture.bits[i] = 0;
        picture.bits[i + 1] = 0;
        picture.bits[i + 2] = 255;
    }
    for (int orientation : {kPrintPortrait, kPrintLandscape}) {
        const std::string pdf = folder.Path() + "/photo" + std::to_string(orientation) + ".pdf";
        dialogs.saveFile = pdf;
        ASSERT_TRUE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), kPdfPrinterName, orientation));
        const std::string png = folder.Path() + "/page" + std::to_string(orientation);
        QProcess pdftoppm;
        pdftoppm.start("pdftoppm", {"-r", "30", "-png", "-singlefile", QString::fromStdString(pdf),
                                    QString::fromStdString(png)});
        ASSERT_TRUE(pdftoppm.waitForFinished(60000)) << "pdftoppm missing? scripts/setup.sh installs poppler-utils";
        ASSERT_EQ(pdftoppm.exitCode(), 0);
        const QImage page(QString::fromStdString(png + ".png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.width() > page.height(), orientation == kPrintLandscape);

        const Ink box = RedBox(page);
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        ASSERT_GT(width, 0);
        // 4:3 within a pixel of rounding at this resolution.
        EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.03) << orientation;
        // Centred: the margins on both sides agree.
        EXPECT_LE(std::abs(box.left - (page.width() - box.right)), 2) << orientation;
        EXPECT_LE(std::abs(box.top - (page.height() - box.bottom)), 2) << orientation;
        // At 100 % it fills the printable width (portrait) or height (landscape).
        if (orientation == kPrintPortrait)
            EXPECT_GT(width, page.width() * 8 / 10);
        else
            EXPECT_GT(height, page.height() * 8 / 10);
    }

    // Cancelling the file dialog prints nothing.
    dialogs.saveFile = std::nullopt;
    EXPECT_FALSE(PrintPhoto("Photo", 100, picture.header, picture.bits.data(), kPdfPrinterName, kPrintPortrait));
}

}  // namespace
