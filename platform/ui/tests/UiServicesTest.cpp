/*
 * Exercises the replaceable user-interface services, both with fakes and with the Qt
 * implementations, and the resource modules that supply strings and images. Installing a set of
 * services changes what GetUiServices returns until the guard object goes out of scope, so each
 * test keeps that guard alive while it works. Modal message boxes are answered by a timer started
 * beforehand. The resource tests read a small library built for them and then check the fallback
 * from the current module to the program's own.
 */
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/ResourceModule.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

TEST(UiServices, FakesReplaceTheServicesForTheirScopeOnly)
{
    const UiServices before = GetUiServices();
    {
        CFakeUiServices fakes;
        auto installed = fakes.Install();
        // One answer is queued for two boxes: the first takes IDNO, and the second, finding none
        // left, gets IDOK.
        fakes.messageBox.answers = {IDNO};
        EXPECT_EQ(SystemMessageBox(nullptr, "Quit?", "Title", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(SystemMessageBox(nullptr, "Again", "", MB_OK), IDOK);
        ASSERT_EQ(fakes.messageBox.calls.size(), 2u);
        EXPECT_EQ(fakes.messageBox.calls[0].text, "Quit?");
        EXPECT_EQ(fakes.messageBox.calls[0].type, MB_YESNO | MB_ICONQUESTION);
        MessageBeep(MB_ICONEXCLAMATION);
        EXPECT_EQ(fakes.beep.beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
    }
    // Leaving the block destroyed the guard, so the very same service objects must be back.
    EXPECT_EQ(GetUiServices().messageBox, before.messageBox);
    EXPECT_EQ(GetUiServices().beep, before.beep);
}

TEST(UiServices, NearestMonitorOfAPointOrRectangle)
{
    CFakeUiServices fakes;
    // The two monitors adjoin at x = 1920. Right edges are exclusive, so that column belongs to
    // index 1.
    fakes.monitors.monitors = {
        MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, "A"},
        MonitorInfo{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false, "B"},
    };
    auto installed = fakes.Install();
    EXPECT_EQ(MonitorFromPointNearest(POINT{100, 100}), 0);
    EXPECT_EQ(MonitorFromPointNearest(POINT{1920, 5}), 1) << "left edge belongs to the right monitor";
    EXPECT_EQ(MonitorFromPointNearest(POINT{5000, 500}), 1);
    // The rectangle covers 120 columns of the first monitor and 480 of the second, at the same
    // height.
    EXPECT_EQ(MonitorFromRectNearest(RECT{1800, 0, 2400, 300}), 1) << "the larger overlap wins";
    // With no overlap at all the nearer monitor is taken; -1 is the answer only when there are no
    // monitors, as below.
    EXPECT_EQ(MonitorFromRectNearest(RECT{-500, -500, -400, -400}), 0);
    fakes.monitors.monitors.clear();
    EXPECT_EQ(MonitorFromPointNearest(POINT{0, 0}), -1);
}

// The desktop's tray answers truthfully: where there is no notification
// area (Qt's offscreen platform has none) it takes no icon and shows no
// balloon, so that callers fall back to what can be seen.
TEST(UiServices, RealTrayRefusesIconsAndBalloonsWithoutANotificationArea)
{
    ITrayService& tray = *GetUiServices().tray;
    if (tray.IsAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    EXPECT_FALSE(tray.Add(7, QImage(16, 16, QImage::Format_ARGB32), "tip", nullptr));
    EXPECT_FALSE(tray.ShowBalloon(7, "Alarm", "Input 3", 5000, NIIF_WARNING));
    EXPECT_FALSE(tray.Modify(7, QImage(), "tip"));
    EXPECT_FALSE(tray.Remove(7));
}

TEST(UiServices, FakeTrayAndPrintingRecordWhatWasAsked)
{
    CFakeUiServices fakes;
    auto installed = fakes.Install();
    ITrayService& tray = *GetUiServices().tray;
    UINT clicked = 0;
    // The callback writes to a local, which outlives the icon because Remove is called before the
    // test ends.
    ASSERT_TRUE(tray.Add(1, QImage(), "tip", [&](UINT, UINT msg) { clicked = msg; }));
    EXPECT_FALSE(tray.Add(1, QImage(), "again", nullptr)) << "one icon per id";
    EXPECT_TRUE(tray.ShowBalloon(1, "Alarm", "Input 3", 5000, NIIF_WARNING));
    // Id 2 was never added, so there is no icon to hang the balloon on.
    EXPECT_FALSE(tray.ShowBalloon(2, "x", "y", 1, NIIF_INFO));
    EXPECT_TRUE(fakes.tray.Click(1, WM_LBUTTONDBLCLK));
    EXPECT_EQ(clicked, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(tray.Remove(1));
    EXPECT_FALSE(tray.Modify(1, QImage(), "gone"));

    IPrintService& print = *GetUiServices().printing;
    // An unknown printer gives no job and leaves no record, which is why one document is counted
    // below.
    EXPECT_EQ(print.StartDoc("No such printer", "doc", false), nullptr);
    auto job = print.StartDoc(print.DefaultPrinter(), "Photo", true);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->PageSize(), (SIZE{3508, 2480})) << "landscape turns the page";
    job->Context().FillSolidRect(RECT{0, 0, 10, 10}, RGB(1, 2, 3));
    // The first page is there from the start, so a single NewPage makes two. The fill above went
    // to page 0, where the pixel is read back.
    ASSERT_TRUE(job->NewPage());
    EXPECT_TRUE(job->End());
    ASSERT_EQ(fakes.printing.documents.size(), 1u);
    const auto& doc = *fakes.printing.documents[0];
    EXPECT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(FromQRgb(doc.pages[0].pixel(5, 5)), RGB(1, 2, 3));
    EXPECT_TRUE(doc.ended);
}

TEST(UiServices, PdfPrinterWritesTheFileTheSaveDialogNames)
{
    // Only the dialogs are fakes: the printing is Qt's.
    CFakeDialogs dialogs;
    // A null entry leaves the service in force as it was, so printing below is still the real one
    // and only the dialogs are replaced.
    CScopedUiServices scoped(UiServices{nullptr, nullptr, &dialogs, nullptr, nullptr, nullptr});
    IPrintService& print = *GetUiServices().printing;
    const std::vector<std::string> printers = print.Printers();
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back(), kPdfPrinterName);

    dialogs.saveFile = std::nullopt;  // cancelled: no document
    EXPECT_EQ(print.StartDoc(kPdfPrinterName, "Photo", false), nullptr);
    // The count shows that StartDoc did ask for a file name and gave up because none came back.
    EXPECT_EQ(dialogs.calls, 1);

    // mkdtemp writes the folder's real name over the six X characters, so this must be a writable
    // array.
    char folder[] = "/tmp/zem-pdf-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/page.pdf";
    dialogs.saveFile = file;
    SIZE portrait{}, landscape{};
    // Both rounds write the same file, upright first and then turned. The file is read only after
    // End, and the page sizes are compared once both are known.
    for (bool turned : {false, true}) {
        auto job = print.StartDoc(kPdfPrinterName, "Photo", turned);
        ASSERT_NE(job, nullptr);
        (turned ? landscape : portrait) = job->PageSize();
        job->Context().FillSolidRect(RECT{0, 0, 100, 100}, RGB(255, 0, 0));
        EXPECT_TRUE(job->End());
        std::ifstream in(file, std::ios::binary);
        std::string head(5, '\0');
        in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
    }
    EXPECT_GT(portrait.cy, portrait.cx);
    EXPECT_GT(landscape.cx, landscape.cy);
    // rmdir removes only an empty folder, so the file goes first.
    std::remove(file.c_str());
    rmdir(folder);
}

TEST(ResourceModule, LoadsALibraryTableAndReportsBrokenFiles)
{
    std::string error;
    auto module = CResourceModule::Load(kTestResourceLibrary, &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(module->FileVersion(), "1.0.0.7");
    std::string text;
    EXPECT_TRUE(LoadResourceString(module.get(), 451, text));
    EXPECT_EQ(text, "Ja");
    EXPECT_TRUE(LoadResourceString(module.get(), 7000, text));
    // The library stores this text as UTF-8 with two bytes for each special letter; here each is
    // one byte. The literal is split because a hex escape would otherwise take the "e" as another
    // digit.
    EXPECT_EQ(text, "Gr\xfc\xdf" "e") << "narrow texts come in the process code page";
    std::u16string wide;
    EXPECT_TRUE(LoadResourceStringW(module.get(), 7000, wide));
    EXPECT_EQ(wide, u"Gr\u00fc\u00dfe");
    // text still holds the previous string, so this also shows that a failed lookup empties it.
    EXPECT_FALSE(LoadResourceString(module.get(), 999, text));
    EXPECT_TRUE(text.empty());
    const QImage bmp = module->FindBitmap("TEST_BITMAP");
    ASSERT_EQ(bmp.size(), QSize(2, 2));
    // Pixels are stored row by row, so x = 1, y = 0 is the second entry of the table: opaque
    // green.
    EXPECT_EQ(bmp.pixel(1, 0), 0xFF00FF00u);
    EXPECT_FALSE(module->FindIcon(ResourceIdName(133)).isNull());
    EXPECT_TRUE(module->FindBitmap("#133").isNull()) << "icons and bitmaps are apart";
    // The library lists this bitmap with a width of -1; such an entry gives a null image and does
    // not stop the module from loading.
    EXPECT_TRUE(module->FindBitmap("BROKEN").isNull());

    EXPECT_EQ(CResourceModule::Load("/nonexistent/lib.so", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Both modules define string 451, so the text found tells which of them answered: "Yes" from the
// program, "Ja" from the module set over it.
TEST(ResourceModule, CurrentModuleFallsBackToTheProgram)
{
    auto program = std::make_shared<CResourceModule>("program");
    program->AddString(451, "Yes");
    SetProgramResources(program);
    SetResourceModule(nullptr);
    std::string text;
    EXPECT_TRUE(LoadResourceString(GetResourceModule().get(), 451, text));
    EXPECT_EQ(text, "Yes");
    auto german = std::make_shared<CResourceModule>("de");
    german->AddString(451, "Ja");
    SetResourceModule(german);
    EXPECT_TRUE(LoadResourceString(GetResourceModule().get(), 451, text));
    EXPECT_EQ(text, "Ja");
    SetResourceModule(nullptr);
    EXPECT_EQ(GetResourceModule(), program);
    // Clearing the program's resources still leaves an object to ask, so callers need no null
    // check after it.
    SetProgramResources(nullptr);
    EXPECT_NE(GetProgramResources(), nullptr);
}

TEST(UiServices, QtMessageBoxAnswersTheWindowsResults)
{
    struct Case {
        UINT type;
        QMessageBox::StandardButton press;  // NoButton: close with Escape
        int result;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL, QMessageBox::Yes, IDYES},
        {MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL},
        {MB_OK, QMessageBox::NoButton, IDOK},
        {MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // SystemMessageBox blocks until the box closes, so the press is queued first and runs
        // inside the box's own event loop. Capturing c by reference works because the call returns
        // within this round.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(SystemMessageBox(nullptr, "Text", "Caption", c.type), c.result);
    }
}

// Message texts name servers, cameras and layouts: shown as written, never
// read as markup.
TEST(UiServices, QtMessageBoxShowsItsTextAsPlainText)
{
    // Starts with the value that must not be seen, so the check below also fails if the timer
    // never found the box.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_EQ(SystemMessageBox(nullptr, "<b>Disk</b> full", "Caption", MB_OK), IDOK);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, QStringLiteral("<b>Disk</b> full"));
}
