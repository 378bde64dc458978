// The photo viewer and the photo name dialog, offscreen: the picture with
// and without its caption band and how it is painted, saving with and
// without the mark (ordinary and hostile names, cancel, failure), and
// printing through the fake printer and into a PDF file.

#include "client/ui/testing/PhotoUiFixture.h"

#include "client/media/PhotoMark.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "client/ui/dialogs/photos/PhotoResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

constexpr INT64 kTime = 131260320000000000;  // 2016-12-15 08:00:00

// A picture of one colour, or of alternating columns of two.
TestPicture Solid(int width, int height, std::array<BYTE, 3> bgr, std::array<BYTE, 3> every2nd = {})
{
    TestPicture picture(width, height);
    // An all-zero second colour stands for none, so black cannot be asked for as the second
    // stripe; pass it as the first colour instead.
    const bool stripes = every2nd != std::array<BYTE, 3>{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = DibPixelAddress(&picture.header, picture.bits.data(), x, y);
            // Even columns take the first colour and odd ones the second, so column 0 is always
            // bgr.
            const auto& c = stripes && x % 2 ? every2nd : bgr;
            std::copy(c.begin(), c.end(), p);
        }
    return picture;
}

// Reads the picture the viewer has composed, band included, and not the source handed to it. The
// result is in blue, green, red order, and the frame must hold a picture.
std::array<int, 3> ComposedPixel(const CPhotoDlg& dlg, int x, int y)
{
    const CExportFrame& frame = dlg.GetFrame();
    const BITMAPINFOHEADER* header = frame.GetHeader();
    const BYTE* p = DibPixelAddress(header, const_cast<BYTE*>(frame.GetBits()), x, y);
    return {p[0], p[1], p[2]};
}

// Compares channel by channel; a difference of exactly the tolerance still counts as near.
bool Near(std::array<int, 3> a, std::array<int, 3> b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// The box of the page's pixels that are not white.
QRect InkBox(const QImage& page)
{
    // Starts with an inside-out box, so the first ink pixel sets all four sides, and right stays
    // -1 when the page is blank.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A QRect made of two corner points includes both: left 10 and right 19 give a width of 10. A
    // blank page gives a null rectangle, which isEmpty reports.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class PhotoDlgTest : public PhotoUiTest {};

TEST_F(PhotoDlgTest, OpensWithTheBandAndTheOverlayBoxTakesItAwayAndBack)
{
    // One flat colour, so each pixel that differs from it must have come from the caption.
    const TestPicture picture = Solid(64, 48, {0, 200, 0});
    CPhotoDlg dlg(3, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
    ASSERT_NE(dlg.GetFrame().GetHeader(), nullptr);
    EXPECT_EQ(dlg.GetTitle(), "Save frame to a file");
    EXPECT_TRUE(dlg.HasCaptionIcon());
    EXPECT_TRUE(dlg.OverlayCheck()->isChecked());
    EXPECT_EQ(dlg.GetMarkValue(), 0u) << "snapshots are saved unmarked unless the caller says otherwise";
    EXPECT_TRUE(dlg.StatusLabel()->text().isEmpty());

    // The caption's text cells cover part of the top 20 rows; the rest of
    // the picture is the source's.
    const auto bandPixels = [&dlg] {
        // The composed picture has not been through JPEG, so an exact comparison is possible.
        // Besides counting, it fails for a changed pixel below the band.
        int count = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (ComposedPixel(dlg, x, y) != std::array<int, 3>{0, 200, 0}) {
                    EXPECT_LT(y, CExportFrame::kCaptionHeight);
                    ++count;
                }
        return count;
    };
    EXPECT_GT(bandPixels(), 20);
    dlg.OverlayCheck()->click();
    EXPECT_FALSE(dlg.OverlayCheck()->isChecked());
    // Zero differing pixels means the source has come back whole; switching the band off must not
    // leave traces of it.
    EXPECT_EQ(bandPixels(), 0);
    dlg.OverlayCheck()->click();
    EXPECT_GT(bandPixels(), 20);

    dlg.SetStatusText("NO WATERMARK DETECTED !");
    EXPECT_EQ(dlg.StatusLabel()->text(), "NO WATERMARK DETECTED !");
}

TEST_F(PhotoDlgTest, PaintsThePictureStretchedNearestNeighbourInsideTheFrameLines)
{
    // Columns alternate red and blue: any blending would show other colours.
    const TestPicture picture = Solid(64, 48, {0, 0, 255}, {255, 0, 0});
    CPhotoDlg dlg(0, "", kTime, &picture.header, picture.bits.data(), &m_settings);
    // Without the band the two stripe colours are the only ones that may appear.
    dlg.OverlayCheck()->click();
    const RECT r = dlg.GetPictureRect();
    const QRect frame = GetDlgItem(&dlg, IDC_PHOTO_FRAME)->geometry();
    // Right and bottom of a RECT are exclusive, so the picture starts one pixel inside the frame's
    // left and top and runs up to its last column and row.
    EXPECT_EQ(r.left, frame.left() + 1);
    EXPECT_EQ(r.top, frame.top() + 1);
    EXPECT_EQ(r.right, frame.left() + frame.width());
    EXPECT_EQ(r.bottom, frame.top() + frame.height());

    // Paints the dialog into an image offscreen, in a format whose pixels can be compared as plain
    // RGB numbers.
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int y = (r.top + r.bottom) / 2;
    int red = 0, blue = 0;
    for (int x = r.left; x < r.right; ++x) {
        const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
        // Smooth scaling would give purples where red meets blue, and the first such pixel stops
        // the test.
        ASSERT_TRUE(p == 0xFF0000 || p == 0x0000FF) << "x " << x << ": " << std::hex << p;
        (p == 0xFF0000 ? red : blue)++;
    }
    // The 64 source columns split evenly into 32 red and 32 blue. The tolerance is the width of
    // two stretched columns plus one pixel, which allows for uneven rounding but not for a part of
    // the picture being cut off.
    EXPECT_NEAR(red, blue, (r.right - r.left) / 32 + 1) << "the whole width is the picture";
    // The opposite corners show that the stretched picture reaches the ends of its rectangle; the
    // second one steps back by one because right and bottom are exclusive.
    for (const QPoint corner : {QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)}) {
        const QRgb p = shot.pixel(corner) & 0xFFFFFF;
        EXPECT_TRUE(p == 0xFF0000 || p == 0x0000FF) << corner.x() << "," << corner.y();
    }
    const QRgb outside = shot.pixel(r.left - 1, y) & 0xFFFFFF;
    EXPECT_TRUE(outside != 0xFF0000 && outside != 0x0000FF) << "the frame's left line stays free";
}

TEST_F(PhotoDlgTest, SavesUnderTheEnteredNameMarkedOnlyWhenAllowed)
{
    struct Case {
        const char* typed;
        DWORD markValue;
        // The text as the listing gives it back, in the narrow code page: the two UTF-8 bytes C3
        // A4 of the typed name come back as the single byte E4.
        const char* listedText;
    };
    const Case cases[] = {
        {"Gate 1", kDefaultPhotoMarkValue, "Gate 1"},
        {"K\xC3\xA4se", 0, "K\xE4se"},
    };
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::error_code ec;
        // Emptied in each round, so the entry count and the listing below see only this round's
        // photo.
        std::filesystem::remove_all(m_photos, ec);
        CPhotoDlg dlg(5, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
        dlg.SetMarkValue(c.markValue);
        QString note;
        CModalScript script;
        script.Then<CPhotoNameDlg>([&](CPhotoNameDlg* name) {
            note = name->NoteLabel()->text();
            name->NameEdit()->setText(QString::fromUtf8(c.typed));
            name->OkButton()->click();
        });
        dlg.OnSave();
        EXPECT_TRUE(script.Done());
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(script.unexpected.empty()) << script.unexpected.front();
        // The note must be there exactly when a mark value is set, so one comparison covers both
        // cases.
        EXPECT_EQ(note.isEmpty(), c.markValue == 0) << note.toStdString();
        UPHOTO_ITEM typed;
        // Builds the item the way a save with this name should, to find out which file must exist.
        ASSERT_TRUE(NewPhotoItem(5, kTime, c.typed, typed));
        EXPECT_TRUE(std::filesystem::exists(PhotoFilePath(m_photos, typed))) << "the name as typed";

        // Also rules out a temporary file left behind by the save.
        EXPECT_EQ(m_folder.Entries().size(), 2u) << "the folder and the photo, nothing else";
        CPhotoFilter filter;
        filter.folder = m_photos;
        std::vector<UPHOTO_ITEM> listed;
        ASSERT_EQ(filter.ListPhotos(listed, 0, 10), 1);
        EXPECT_EQ(listed[0].text, c.listedText);
        EXPECT_EQ(listed[0].camera, 5);
        EXPECT_EQ(listed[0].time, kTime);
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        // Loading with the mark value must succeed only for the marked photo, while loading with 0
        // succeeds for both. Together they separate an unmarked photo from a damaged one.
        EXPECT_EQ(LoadPhoto(m_photos, listed[0], header, bits, kDefaultPhotoMarkValue), c.markValue != 0);
        EXPECT_TRUE(LoadPhoto(m_photos, listed[0], header, bits, 0));
    }
}

// A name is stored as typed, in UTF-8, also beyond the narrow code page;
// one that cannot stand in a file name as typed is refused with a message
// and the dialog stays open for another: changed to fit, it could take the
// name of another photo ("東京" once became "__").
TEST_F(PhotoDlgTest, NamesAreStoredAsTypedOrRefusedWithAMessage)
{
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    // Beyond the narrow code page but made of letters, so it must be accepted where the three
    // texts below are refused.
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
    // Three reasons to refuse: path parts and punctuation, a plain dot, and a symbol that is
    // neither letter nor digit.
    const std::string refused[] = {"../../x;rm -rf", "a.b", "\xF0\x9F\x93\xB7 cam"};
    for (const std::string& bad : refused) {
        SCOPED_TRACE(bad);
        std::error_code ec;
        std::filesystem::remove_all(m_photos, ec);
        // "__" already there: the refused text must not end up in its place.
        const UPHOTO_ITEM other = SaveTestPhoto(5, kTime, "__", 0);
        // The size serves as a quick sign that the photo already there was not overwritten.
        const auto otherSize = std::filesystem::file_size(PhotoFilePath(m_photos, other));
        CPhotoDlg dlg(5, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
        std::string message;
        bool stayedOpen = false;
        CModalScript script;
        // The first OK opens the message box inside its own click, where the second step closes
        // it. When the click returns, the name dialog must still be open and take another name.
        script.Then<CPhotoNameDlg>([&](CPhotoNameDlg* name) {
                  name->NameEdit()->setText(QString::fromStdString(bad));
                  name->OkButton()->click();
                  // Has to be read between the two OK clicks, since the second one closes the
                  // dialog.
                  stayedOpen = name->isVisible() && name->result() != IDOK;
                  name->NameEdit()->setText(QString::fromStdString(tokyo));
                  name->OkButton()->click();
              })
            .Then<CMessageBox>([&](CMessageBox* box) {
                message = box->TextLabel()->text().toStdString();
                box->accept();
            });
        dlg.OnSave();
        EXPECT_TRUE(script.Done()) << script.Pending();
        EXPECT_EQ(message, "A photo name may hold only letters, digits, blanks, \"-\" and \"_\".");
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(std::filesystem::file_size(PhotoFilePath(m_photos, other)), otherSize);
        CPhotoFilter filter;
        filter.folder = m_photos;
        std::vector<UPHOTO_ITEM> listed;
        // Both photos have the same camera and time. Had the name been changed to "__", it would
        // have hit the existing file and left only one.
        ASSERT_EQ(filter.ListPhotos(listed, 0, 10), 2) << "the photo there and the one saved";
        std::vector<std::string> names;
        for (const UPHOTO_ITEM& item : listed)
            names.push_back(item.fileName);
        UPHOTO_ITEM saved;
        ASSERT_TRUE(NewPhotoItem(5, kTime, tokyo, saved));
        EXPECT_EQ(names, (std::vector<std::string>{PhotoFileName(other) + ".jpg", saved.fileName}));
    }
}

TEST_F(PhotoDlgTest, SavesThePictureAsShownAndNothingWhenCancelled)
{
    // The same viewer is used for both halves, so a cancelled save must also leave it fit to save
    // again.
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    CPhotoDlg dlg(0, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
    CModalScript script;
    script.Then<CPhotoNameDlg>([](CPhotoNameDlg* name) { name->CancelButton()->click(); });
    dlg.OnSave();
    EXPECT_TRUE(script.Done());
    // The folder itself must not exist either: it is made by a save that goes through, not by
    // asking for the name.
    EXPECT_FALSE(std::filesystem::exists(m_photos)) << "cancel writes nothing";

    dlg.OverlayCheck()->click();
    // Confirms without typing. The photo gets an empty text, not the viewer's own name "Gate", as
    // the lookup with an item without text shows.
    script.Then<CPhotoNameDlg>([](CPhotoNameDlg* name) { name->OkButton()->click(); });
    dlg.OnSave();
    UPHOTO_ITEM item;
    item.camera = 0;
    item.time = kTime;
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    ASSERT_TRUE(LoadPhoto(m_photos, item, header, bits, 0)) << "an empty name is passed on";
    // Row 2 lies among the top rows where the band would be. The tolerance of 12 allows for the
    // loss of JPEG compression.
    EXPECT_TRUE(Near(PixelAt(header, bits, 2, 2), {30, 120, 220}, 12)) << "no band on the saved picture";
}

TEST_F(PhotoDlgTest, SaveFailureIsReportedAndTheViewerStaysOpen)
{
    // The folder's place is taken by a file: no photo can go there.
    std::ofstream(m_photos) << "not a folder";
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    CPhotoDlg dlg(0, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
    std::string message;
    bool openAfterSave = false;
    CModalScript script;
    // Three dialogs are nested here: the viewer's save click opens the name dialog, whose OK opens
    // the message box. The steps are queued in the order the dialogs open, although they finish in
    // the reverse order.
    script.Then<CPhotoDlg>([&](CPhotoDlg* viewer) {
              viewer->SaveButton()->click();
              // Read after the whole failed save has returned and before the viewer is closed on
              // purpose.
              openAfterSave = viewer->isVisible();
              viewer->CloseButton()->click();
          })
        .Then<CPhotoNameDlg>([](CPhotoNameDlg* name) {
            QTest::keyClicks(name->NameEdit(), "x");
            name->OkButton()->click();
        })
        .Then<CMessageBox>([&](CMessageBox* box) {
            message = box->TextLabel()->text().toStdString();
            box->accept();
        });
    // Runs the viewer as a modal dialog, so it comes back only after the script has pressed Close.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_TRUE(script.unexpected.empty());
    EXPECT_EQ(message, "Can't create file !");
    EXPECT_TRUE(openAfterSave);
}

// Default settings on an account that has no pictures folder yet: the
// snapshot is saved, no message comes.
TEST_F(PhotoDlgTest, ASnapshotIsSavedIntoTheDefaultFolderOfAFreshAccount)
{
    // Must stand before the settings, whose default folder is expected inside this account's home.
    CFreshAccount account;
    CPhotoSettings defaults;
    ASSERT_EQ(defaults.GetFolder(), account.Home() + "/Pictures/zureSnapshots");
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    // Uses the default settings and not the fixture's, so the save has to make the missing folders
    // itself.
    CPhotoDlg dlg(2, "Gate", kTime, &picture.header, picture.bits.data(), &defaults);
    CModalScript script;
    script.Then<CPhotoNameDlg>([](CPhotoNameDlg* name) {
        QTest::keyClicks(name->NameEdit(), "Gate");
        name->OkButton()->click();
    });
    dlg.OnSave();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.unexpected.empty()) << "no message: " << script.unexpected.front();
    CPhotoFilter filter;
    filter.folder = defaults.GetFolder();
    std::vector<UPHOTO_ITEM> listed;
    ASSERT_EQ(filter.ListPhotos(listed, 0, 10), 1);
    EXPECT_EQ(listed[0].camera, 2);
    EXPECT_EQ(listed[0].text, "Gate");
}

// A photo folder the program may not write to: the message comes, the
// viewer keeps its picture for another try and the photo of that name that
// was there keeps its bytes.
TEST_F(PhotoDlgTest, AnUnwritableFolderIsReportedAndItsPhotoKept)
{
    namespace fs = std::filesystem;
    // Reading and searching are opened to others so that a process that does not own the temporary
    // folder can still get through to the photos.
    fs::permissions(m_folder.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Has the camera, time and text that the save below will use, so both mean the same file.
    const UPHOTO_ITEM kept = SaveTestPhoto(0, kTime, "x", 0);
    const std::string path = PhotoFilePath(m_photos, kept);
    const auto size = fs::file_size(path);
    // Size and time together show an untouched file: a rewrite with the same number of bytes would
    // still change the time.
    const auto written = fs::last_write_time(path);
    // Takes away the write permission only after the photo is in place; nobody may then create or
    // replace a file in the folder.
    fs::permissions(m_photos, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);

    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    CPhotoDlg dlg(0, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
    std::string message;
    CModalScript script;
    script.Then<CPhotoNameDlg>([](CPhotoNameDlg* name) {
              QTest::keyClicks(name->NameEdit(), "x");
              name->OkButton()->click();
          })
        .Then<CMessageBox>([&](CMessageBox* box) {
            message = box->TextLabel()->text().toStdString();
            box->accept();
        });
    {
        // Held only around the save, so the preparation and the checks run outside it.
        CPermissionsApply permissions;
        dlg.OnSave();
    }
    // Write permission is given back because without it the folder's contents could not be removed
    // afterwards.
    fs::permissions(m_photos, fs::perms::owner_all);
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(message, "Can't create file !");
    ASSERT_NE(dlg.GetFrame().GetHeader(), nullptr) << "the picture stays for another try";
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_EQ(m_folder.Entries().size(), 2u) << "the folder and the photo, nothing else";
}

TEST_F(PhotoDlgTest, NameDialogCutsAt29AndShowsTheNoteOnlyWhenMarked)
{
    for (const BOOL marked : {TRUE, FALSE}) {
        CPhotoNameDlg name(nullptr, marked);
        EXPECT_EQ(name.GetTitle(), "Save frame to a file");
        EXPECT_FALSE(name.HasCaptionIcon());
        EXPECT_EQ(name.NoteLabel()->text().toStdString(),
                  marked ? "This photo will be digitally watermarked." : "");
        // Types 36 characters. The b at the end tells the first 29 from the last 29: a field that
        // kept the latest input would show it.
        QTest::keyClicks(name.NameEdit(), QString(35, QChar('a')) + "b");
        EXPECT_EQ(name.NameEdit()->text(), QString(29, QChar('a')));
        name.OkButton()->click();
        EXPECT_EQ(name.result(), IDOK);
        EXPECT_EQ(name.GetName(), std::string(29, 'a'));
    }
}

// The fake printer, and what the viewer's status line said when the
// document started.
class CWatchedPrinting final : public IPrintService {
public:
    // Keeps a reference to the inner printer and a function that looks at the dialog, so both must
    // outlive this object.
    CWatchedPrinting(CFakePrinting& inner, std::function<std::string()> status)
        : m_inner(inner), m_status(std::move(status))
    {
    }
    std::vector<std::string> statusAtStart;
    std::vector<std::string> Printers() override { return m_inner.Printers(); }
    std::string DefaultPrinter() override { return m_inner.DefaultPrinter(); }
    std::unique_ptr<IPrintJob> StartDoc(const std::string& printer, const std::string& docName,
                                        bool landscape) override
    {
        // The status is taken before the call is passed on, so it is what the user would see while
        // the document starts. There is one entry for each start.
        statusAtStart.push_back(m_status());
        return m_inner.StartDoc(printer, docName, landscape);
    }

private:
    // Not owned; the documents stay with the fake printer, where the test looks them up.
    CFakePrinting& m_inner;
    std::function<std::string()> m_status;
};

TEST_F(PhotoDlgTest, PrintsCentredAtTheScaleOnTheStoredPrinterWithTheStatusShown)
{
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    for (const int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        // The fake printer is shared by both rounds, so the previous document has to go before the
        // count of one can hold.
        m_fakes.printing.documents.clear();
        CPhotoDlg dlg(0, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
        CWatchedPrinting printing(m_fakes.printing, [&dlg] { return dlg.StatusLabel()->text().toStdString(); });
        // Puts the watching printer in place of the fixture's until the end of the round. It is
        // declared after the dialog and the printer it refers to, so it is destroyed before them.
        CScopedUiServices scoped(UiServices{nullptr, nullptr, nullptr, nullptr, nullptr, &printing});
        m_settings.SetPrinter("Fake Printer");
        m_settings.SetScale(5);
        m_settings.SetOrientation(orientation);
        // No steps are queued, so any dialog that printing opens is recorded as unexpected.
        CModalScript script;
        dlg.OnPrint();
        EXPECT_TRUE(script.unexpected.empty()) << "no failure message";
        ASSERT_EQ(printing.statusAtStart.size(), 1u);
        EXPECT_EQ(printing.statusAtStart[0], "Printing on Fake Printer. Please wait ...");
        EXPECT_TRUE(dlg.StatusLabel()->text().isEmpty());

        ASSERT_EQ(m_fakes.printing.documents.size(), 1u);
        const auto& doc = *m_fakes.printing.documents[0];
        EXPECT_EQ(doc.name, "Gate");
        EXPECT_EQ(doc.landscape, orientation == 1);
        EXPECT_TRUE(doc.ended);
        ASSERT_EQ(doc.pages.size(), 1u);
        const QImage& page = doc.pages[0];
        // Scale 5 means 50 percent of the page, limited by the tighter side. For a page of 640 x
        // 960, f is the smaller of 640 * 50 / 64 = 500 and 960 * 50 / 48 = 1000, so 500. The
        // picture is then 320 x 240 and its corner is at (160, 360).
        const LONGLONG f = std::min<LONGLONG>(page.width() * 50LL / 64, page.height() * 50LL / 48);
        const QRect ink = InkBox(page);
        EXPECT_NEAR(ink.width(), f * 64 / 100, 1);
        EXPECT_NEAR(ink.height(), f * 48 / 100, 1);
        EXPECT_NEAR(ink.left(), (page.width() - f * 64 / 100) / 2, 1);
        EXPECT_NEAR(ink.top(), (page.height() - f * 48 / 100) / 2, 1);
    }
}

TEST_F(PhotoDlgTest, PrintFailuresAreReportedAndTheStatusIsCleared)
{
    struct Case {
        // A stored name is used as it is, without asking, even when no such printer exists. An
        // empty one brings up the print dialog.
        const char* stored;                   // the stored printer
        // No value stands for a cancelled dialog, which ends in the same message as a missing
        // printer.
        std::optional<std::string> chosen;    // the print dialog's answer
        // Compared only in the cases that fail, because it is read while the message box is open.
        const char* statusWhilePrinting;
        bool printed;
        int dialogCalls;
    };
    const Case cases[] = {
        {"Gone Printer", std::nullopt, "Printing on Gone Printer. Please wait ...", false, 0},
        {"", std::nullopt, "Printing on . Please wait ...", false, 1},
        {"", std::string("Fake Printer"), "Printing on . Please wait ...", true, 1},
    };
    const TestPicture picture = Solid(64, 48, {30, 120, 220});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The fakes keep their counts between the rounds and are reset so that each case is judged
        // alone.
        m_fakes.dialogs.calls = 0;
        m_fakes.dialogs.printer = c.chosen;
        m_fakes.printing.documents.clear();
        m_settings.SetPrinter(c.stored);
        CPhotoDlg dlg(0, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
        std::string status, message;
        CModalScript script;
        if (!c.printed)
            script.Then<CMessageBox>([&](CMessageBox* box) {
                // Shows that the status line is still there while the message is open and is
                // cleared only afterwards.
                status = dlg.StatusLabel()->text().toStdString();
                message = box->TextLabel()->text().toStdString();
                box->accept();
            });
        dlg.OnPrint();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.unexpected.empty());
        EXPECT_EQ(m_fakes.dialogs.calls, c.dialogCalls);
        EXPECT_EQ(m_fakes.printing.documents.size(), c.printed ? 1u : 0u);
        if (!c.printed) {
            EXPECT_EQ(message, "Print error !");
            EXPECT_EQ(status, c.statusWhilePrinting);
        }
        EXPECT_TRUE(dlg.StatusLabel()->text().isEmpty());
    }
}

TEST_F(PhotoDlgTest, PrintsIntoAPdfFileCentredAtTheScale)
{
    // Replaces the fake printer by real printing through Qt, so that an actual file can be
    // examined.
    UseQtPrinting();
    const std::string pdf = m_folder.Path() + "/photo.pdf";
    // The answer the fake file dialog gives when the PDF printer asks where to write.
    m_fakes.dialogs.saveFile = pdf;
    m_settings.SetPrinter(kPdfPrinterName);
    m_settings.SetScale(5);
    m_settings.SetOrientation(0);
    const TestPicture picture = Solid(64, 48, {0, 0, 255});
    CPhotoDlg dlg(0, "Gate", kTime, &picture.header, picture.bits.data(), &m_settings);
    // Without the band the page carries one solid red rectangle, whose box is easy to measure.
    dlg.OverlayCheck()->click();
    CModalScript script;
    dlg.OnPrint();
    ASSERT_TRUE(script.unexpected.empty()) << "printing failed";

    const std::string png = m_folder.Path() + "/page";
    QProcess pdftoppm;
    // At 30 dots per inch the page is only a few hundred pixels wide, which is why the checks
    // below work with tolerances. With -singlefile the tool adds just .png to the given name, with
    // no page number.
    pdftoppm.start("pdftoppm", {"-r", "30", "-png", "-singlefile", QString::fromStdString(pdf),
                                QString::fromStdString(png)});
    ASSERT_TRUE(pdftoppm.waitForFinished(60000)) << "pdftoppm missing? scripts/setup.sh installs poppler-utils";
    ASSERT_EQ(pdftoppm.exitCode(), 0);
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    const QRect ink = InkBox(page);
    ASSERT_FALSE(ink.isEmpty());
    // The picture is 64 x 48, which is 4 : 3; a stretch along one side only would change the
    // ratio.
    EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), 4.0 / 3.0, 0.05);
    // Compares the free columns on both sides. Right is the last ink column, so page.width() - 1 -
    // right are left after it.
    EXPECT_LE(std::abs(ink.left() - (page.width() - 1 - ink.right())), 2) << "centred across";
    EXPECT_LE(std::abs(ink.top() - (page.height() - 1 - ink.bottom())), 2) << "centred down";
    // Half of the printable width, which is a little less than the paper's.
    EXPECT_GT(ink.width(), page.width() * 40 / 100);
    // On an upright page the width is the tighter side for a 4 : 3 picture, so scale 5 shows up as
    // about half of the width. The upper bound leaves one percent for rounding.
    EXPECT_LE(ink.width(), page.width() * 51 / 100);
}

}  // namespace
