// The photos panel, offscreen, over a temporary folder of generated photos:
// listing by text, month and cameras, the note above 1000 matches, opening
// photos with their mark check, deleting, following the folder while shown,
// the layout and the placement.

#include "client/ui/testing/PhotoUiFixture.h"

#include "client/media/PhotoMark.h"
#include "client/ui/dialogs/photos/PanelPhotos.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/CustomList.h"
#include "controls/MaskDlg.h"
#include "controls/MessageBox.h"
#include "framework/DateTimeText.h"
#include "framework/SystemFileTime.h"
#include "framework/ZureIni.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <set>

namespace {

// The default hour of 8 matters to the test that writes file names by hand: its prefix spells out
// 08_00_00_000 and has to agree with the times made here.
INT64 Time(int year, int month, int day, int hour = 8)
{
    return static_cast<INT64>(MakeFileTime(year, month, day, hour, 0, 0, 0));
}

// The texts of the listed tiles, in list order.
std::vector<std::string> Listed(const CPanelPhotos& panel)
{
    std::vector<std::string> out;
    for (int i = 0; i < panel.PhotoList()->GetEntryCount(); ++i)
        out.push_back(panel.PhotoList()->GetEntry(i).name);
    return out;
}

// Finds the first tile whose text matches exactly, case included, or gives -1. Where two tiles
// share a text the later one cannot be reached this way.
int IndexOf(const CPanelPhotos& panel, const std::string& text)
{
    // Kept in a variable because both iterators must come from the same vector; two calls of
    // Listed would give iterators of different ones.
    const std::vector<std::string> listed = Listed(panel);
    const auto it = std::find(listed.begin(), listed.end(), text);
    return it == listed.end() ? -1 : static_cast<int>(it - listed.begin());
}

// Makes a tile current through the list's model, with no mouse event, so that a test can call the
// open or delete handler directly afterwards.
void Select(CPanelPhotos& panel, int index)
{
    CCustomList* list = panel.PhotoList();
    list->setCurrentIndex(list->model()->index(index, 0));
}

// Turns the month filter to the given month with the month buttons.
void GoToMonth(CPanelPhotos& panel, int year, int month)
{
    int y = 0, m = 0;
    panel.GetFilter().GetYearMonth(y, m);
    // Counting months as year * 12 + month makes the turn of the year an ordinary step: from
    // 01/2017 to 12/2016 it is 24204 - 24205 = -1, one click back. Months running from 1 shift
    // both sides alike, so they need no correction.
    int steps = (year * 12 + month) - (y * 12 + m);
    // At most one of the two loops runs, depending on the sign. Clicking the real buttons, one
    // click a month, takes the label and the list along with the filter.
    for (; steps > 0; --steps)
        panel.NextMonthButton()->click();
    for (; steps < 0; ++steps)
        panel.PreviousMonthButton()->click();
}

// The program folder (where zure.ini is read) for one scope.
struct CProgramFolder {
    // Being tied to a scope, the override also ends when an ASSERT leaves the test early. The
    // destructor sets an empty folder and not the previous one, so these objects must not be
    // nested.
    explicit CProgramFolder(const std::string& folder) { SetProgramFolderOverride(folder); }
    ~CProgramFolder() { SetProgramFolderOverride(std::string()); }
};

class PanelPhotosTest : public PhotoUiTest {};

TEST_F(PanelPhotosTest, ListsByMonthAcrossTheYearAndByText)
{
    SaveTestPhoto(0, Time(2016, 12, 15), "Gate", 0);
    SaveTestPhoto(1, Time(2016, 12, 20), "Yard", 0);
    SaveTestPhoto(0, Time(2017, 1, 2), "Gate", 0);
    SaveTestPhoto(2, Time(2017, 1, 3), "gate two", 0);
    // Lies in neither month visited below, so it turns up only in the last listing, where the
    // month filter and the text are both gone.
    SaveTestPhoto(3, Time(2015, 3, 1), "Old", 0);

    CPanelPhotos panel(&m_settings);
    EXPECT_EQ(panel.windowTitle(), "PHOTOS");
    EXPECT_EQ(panel.GetTitle(), "");
    EXPECT_TRUE(panel.MonthButton()->IsChecked()) << "one month at first: the current one";
    int year = 0, month = 0;
    panel.GetFilter().GetYearMonth(year, month);
    int nowYear = 0, nowMonth = 0, nowDay = 0;
    FileTimeToDate(static_cast<ULONGLONG>(GetLocalFileTime()), nowYear, nowMonth, nowDay);
    // Year and month are joined into one number, such as 201612, so that one comparison checks
    // both.
    EXPECT_EQ(year * 100 + month, nowYear * 100 + nowMonth);

    GoToMonth(panel, 2016, 12);
    EXPECT_EQ(panel.MonthLabel()->text(), "12/2016");
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"Gate", "Yard"}));
    panel.NextMonthButton()->click();
    EXPECT_EQ(panel.MonthLabel()->text(), "01/2017");
    panel.GetFilter().GetYearMonth(year, month);
    EXPECT_EQ(year * 100 + month, 201701);
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"Gate", "gate two"}));
    panel.PreviousMonthButton()->click();
    EXPECT_EQ(panel.MonthLabel()->text(), "12/2016");
    panel.GetFilter().GetYearMonth(year, month);
    EXPECT_EQ(year * 100 + month, 201612);

    // The text counts once Search is pressed; it ignores case.
    panel.SearchEdit()->setText("GAT");
    // Still the two December photos, Gate and Yard: typing alone must not filter.
    EXPECT_EQ(Listed(panel).size(), 2u);
    panel.SearchButton()->click();
    // The month filter stays in force, so the two January photos that would also match the text
    // are absent.
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"Gate"}));
    panel.show();
    // The panel is shown first because a hidden widget cannot take the keyboard focus.
    panel.SearchEdit()->setFocus();
    panel.SearchEdit()->setText("yard");
    QTest::keyClick(panel.SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"Yard"})) << "Enter searches";
    // Return can also trigger a dialog's default button; this makes sure that it searched and did
    // not close the panel.
    EXPECT_TRUE(panel.isVisible());
    panel.SearchEdit()->setText("GAT");
    panel.SearchButton()->click();

    // Without the month filter: every month, still by text; the month
    // controls go away.
    panel.MonthButton()->click();
    EXPECT_FALSE(panel.MonthButton()->IsChecked());
    EXPECT_TRUE(panel.NextMonthButton()->isHidden());
    EXPECT_TRUE(panel.PreviousMonthButton()->isHidden());
    EXPECT_TRUE(panel.MonthLabel()->isHidden());
    // Both Gate photos, from December and January, and then "gate two", in order of time. "Old"
    // and "Yard" do not contain the text.
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"Gate", "Gate", "gate two"}));
    panel.SearchEdit()->clear();
    panel.SearchButton()->click();
    EXPECT_EQ(Listed(panel).size(), 5u);
    EXPECT_EQ(panel.PhotoList()->GetFolder(), m_photos);
}

TEST_F(PanelPhotosTest, CamerasChosenInTheMaskDialog)
{
    SaveTestPhoto(0, Time(2016, 12, 15), "c1", 0);
    SaveTestPhoto(1, Time(2016, 12, 16), "c2", 0);
    // The mask has 32 bits, so camera 33 shares bit 33 % 32 = 1 with camera 1. Choosing that bit
    // must list both.
    SaveTestPhoto(33, Time(2016, 12, 17), "c34", 0);  // second server, camera 2
    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    ASSERT_EQ(Listed(panel).size(), 3u);

    std::uint32_t offered = 0;
    int items = 0;
    CModalScript script;
    // The steps are queued before the click, because the dialog runs inside the click and control
    // comes back only once it has closed.
    script.Then<CMaskDlg>([&](CMaskDlg* dlg) {
        // Taken before any button is pressed, so it shows what the panel hands to the dialog: all
        // 32 bits set.
        offered = dlg->GetMask();
        items = dlg->GetButtonList().GetItemCount();
        EXPECT_FALSE(dlg->GetSelectAllButton()->isHidden());
        dlg->GetSelectAllButton()->click();  // all checked: clears them
        dlg->GetButtonList().GotoPage(0);
        dlg->GetButtonList().GetItemButton(1)->click();
        dlg->GetOkButton()->click();
    });
    panel.CameraButton()->click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(offered, 0xFFFFFFFFu);
    EXPECT_EQ(items, 32);
    // Item 1 of the first page is the only one checked, and 1 << 1 is 0x2.
    EXPECT_EQ(panel.GetFilter().cameraMask, 0x2u);
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"c2", "c34"}));

    script.Then<CMaskDlg>([](CMaskDlg* dlg) {
        // Changes the checks before cancelling. A dialog that wrote its changes straight into the
        // filter would be caught by the mask check below.
        dlg->GetSelectAllButton()->click();
        dlg->GetCancelButton()->click();
    });
    panel.CameraButton()->click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(panel.GetFilter().cameraMask, 0x2u) << "cancel keeps the choice";
    EXPECT_TRUE(script.unexpected.empty());
}

TEST_F(PanelPhotosTest, NoteOnlyWhenMoreThan1000Match)
{
    // The two sides of the limit: 1000 matches are shown without a note, 1001 with one.
    for (const int count : {1000, 1001}) {
        SCOPED_TRACE(count);
        std::error_code ec;
        // Each round starts from an empty folder so that its number of files is exact. The
        // error_code form reports trouble through ec instead of throwing.
        std::filesystem::remove_all(m_photos, ec);
        std::filesystem::create_directories(m_photos);
        // Listing reads names only: empty files are enough.
        for (int i = 0; i < count; ++i) {
            UPHOTO_ITEM item;
            item.camera = i % 4;
            // File times count in units of 100 ns, so 10'000'000 is one second. The files get
            // different times, and even the last one of 1001 lies only 1000 seconds after the
            // first, on the same day.
            item.time = Time(2016, 12, 1) + static_cast<INT64>(i) * 10'000'000;
            item.text = "p";
            m_folder.Touch("photos/" + PhotoFileName(item) + ".jpg");
        }
        CPanelPhotos panel(&m_settings);
        std::string note;
        CModalScript script;
        // With exactly 1000 files no step is queued, so a note that came all the same would be
        // recorded as unexpected and fail the check below.
        if (count > 1000)
            script.Then<CMessageBox>([&](CMessageBox* box) {
                note = box->TextLabel()->text().toStdString();
                box->accept();
            });
        panel.MonthButton()->click();  // every month
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.unexpected.empty()) << "no note for exactly 1000";
        // The list holds 1000 entries in both rounds; the match beyond the limit is left out.
        EXPECT_EQ(panel.PhotoList()->GetEntryCount(), 1000);
        EXPECT_EQ(note, count > 1000 ? "More than 1000 photos found, only first 1000 photos will be shown." : "");
    }
}

// One row serves both outcomes: with viewer set the text is compared with the viewer's status
// line, otherwise with the message box that comes in its place.
struct OpenCase {
    const char* text;
    const char* statusOrMessage;  // the viewer's status, or the message box's text
    bool viewer;
    DWORD markHanded;             // the mark value the viewer gets
};

// Separates a failed mark check from a failed load. A photo without the right mark is still shown,
// with a warning and a mark value of 0; a file that is gone or is no picture brings a message and
// no viewer.
TEST_F(PanelPhotosTest, OpensPhotosWithTheResultOfTheirMarkCheck)
{
    SaveTestPhoto(0, Time(2016, 12, 1), "marked", kDefaultPhotoMarkValue);
    SaveTestPhoto(1, Time(2016, 12, 2), "unmarked", 0);
    SaveTestPhoto(2, Time(2016, 12, 3), "otherkey", 0x1234u);
    const UPHOTO_ITEM missing = SaveTestPhoto(3, Time(2016, 12, 4), "missing", kDefaultPhotoMarkValue);
    UPHOTO_ITEM broken;
    broken.camera = 4;
    broken.time = Time(2016, 12, 5);
    broken.text = "broken";
    // The name is well formed, so the photo is listed like the others; the contents matter only
    // when it is opened.
    m_folder.Touch("photos/" + PhotoFileName(broken) + ".jpg", "this is no JPEG");

    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    ASSERT_EQ(Listed(panel).size(), 5u);
    // Removed only after the listing, so its tile is still there to be selected and the failure
    // comes from opening it.
    std::filesystem::remove(PhotoFilePath(m_photos, missing));

    const OpenCase cases[] = {
        {"marked", "Watermark detection ok.", true, kDefaultPhotoMarkValue},
        {"unmarked", "NO WATERMARK DETECTED !", true, 0},
        {"otherkey", "NO WATERMARK DETECTED !", true, 0},
        {"missing", "File not found !", false, 0},
        {"broken", "Bad file format !", false, 0},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.text);
        Select(panel, IndexOf(panel, c.text));
        std::string seen;
        // A value that no case expects, so a handler that never ran cannot pass for one that read
        // 0.
        DWORD handed = 0xFFFFFFFFu;
        bool picture = false;
        CModalScript script;
        if (c.viewer) {
            script.Then<CPhotoDlg>([&](CPhotoDlg* viewer) {
                seen = viewer->StatusLabel()->text().toStdString();
                handed = viewer->GetMarkValue();
                picture = viewer->GetFrame().GetHeader() != nullptr;
                viewer->CloseButton()->click();
            });
        } else {
            script.Then<CMessageBox>([&](CMessageBox* box) {
                seen = box->TextLabel()->text().toStdString();
                box->accept();
            });
        }
        // Returns after the viewer or the message box has been closed, so the results can be
        // checked right away.
        panel.OnOpenPhoto();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.unexpected.empty());
        EXPECT_EQ(seen, c.statusOrMessage);
        if (c.viewer) {
            EXPECT_EQ(handed, c.markHanded);
            EXPECT_TRUE(picture);
        }
    }
}

// Follows a photo with a foreign mark through the viewer into a new file. A copy with a valid mark
// would make a picture that failed its check look genuine.
TEST_F(PanelPhotosTest, APhotoThatFailedItsCheckIsSavedAgainUnmarked)
{
    SaveTestPhoto(2, Time(2016, 12, 3), "otherkey", 0x1234u);
    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    Select(panel, 0);
    // Starts as a text so that an empty note at the end proves the handler read the label.
    QString note = "unset";
    CModalScript script;
    script.Then<CPhotoDlg>([](CPhotoDlg* viewer) {
              // The save button opens the name dialog inside this click, so the second step below
              // runs while the first is still waiting here. The viewer is closed once the name
              // dialog has finished.
              viewer->SaveButton()->click();
              viewer->CloseButton()->click();
          })
        .Then<CPhotoNameDlg>([&](CPhotoNameDlg* name) {
            note = name->NoteLabel()->text();
            QTest::keyClicks(name->NameEdit(), "again");
            name->OkButton()->click();
        });
    panel.OnOpenPhoto();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(note.isEmpty()) << "no watermark note";
    // The copy keeps the camera and time of the photo it was made from and differs only in its
    // text, which is enough to find its file.
    UPHOTO_ITEM again;
    again.camera = 2;
    again.time = Time(2016, 12, 3);
    again.text = "again";
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    // With a mark value of 0 the photo is loaded without a mark check, which proves the file is
    // there and readable. Only then does the refusal on the next load say something about the
    // mark.
    ASSERT_TRUE(LoadPhoto(m_photos, again, header, bits, 0));
    EXPECT_FALSE(LoadPhoto(m_photos, again, header, bits, kDefaultPhotoMarkValue))
        << "the copy must not carry a valid mark";
}

TEST_F(PanelPhotosTest, TheMarkValueIsTheProgramSetting)
{
    const std::string program = m_folder.Path() + "/program";
    std::filesystem::create_directories(program);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the panel reads the setting.
    std::ofstream(program + "/zure.ini") << "[ZEMC]\r\nphoto_mark_value=0x00C0FFEE\r\n";
    // Declared before the panel, so the override is in place for the panel's whole life and ends
    // after it.
    const CProgramFolder installed(program);
    SaveTestPhoto(0, Time(2016, 12, 1), "default", kDefaultPhotoMarkValue);
    SaveTestPhoto(1, Time(2016, 12, 2), "own", 0x00C0FFEEu);
    {
        CPanelPhotos panel(&m_settings);
        panel.MonthButton()->click();
        // The u suffix gives both tuples the same type, which a braced list needs to be looped
        // over. The expectations are the reverse of the usual ones: the built-in value fails here
        // and the configured one passes.
        for (const auto& [text, status, handed] :
             {std::tuple{"default", "NO WATERMARK DETECTED !", 0u},
              std::tuple{"own", "Watermark detection ok.", 0x00C0FFEEu}}) {
            SCOPED_TRACE(text);
            Select(panel, IndexOf(panel, text));
            std::string seen;
            DWORD mark = 0xFFFFFFFFu;
            CModalScript script;
            script.Then<CPhotoDlg>([&](CPhotoDlg* viewer) {
                seen = viewer->StatusLabel()->text().toStdString();
                mark = viewer->GetMarkValue();
                viewer->CloseButton()->click();
            });
            panel.OnOpenPhoto();
            EXPECT_TRUE(script.Done());
            EXPECT_EQ(seen, status);
            EXPECT_EQ(mark, handed);
        }
    }
}

TEST_F(PanelPhotosTest, DoubleClickOnATileOpensTheViewer)
{
    SaveTestPhoto(0, Time(2016, 12, 1), "one", kDefaultPhotoMarkValue);
    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    panel.show();
    // The tile's place and the mouse events below need a window that is really laid out and
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    bool opened = false;
    CModalScript script;
    script.Then<CPhotoDlg>([&](CPhotoDlg* viewer) {
        opened = true;
        viewer->CloseButton()->click();
    });
    const QPoint tile = panel.PhotoList()->TileRect(0).center();
    // A scroll area gets its mouse input through its viewport, so the events go there. A single
    // click comes first, as it does with a real mouse.
    QTest::mouseClick(panel.PhotoList()->viewport(), Qt::LeftButton, {}, tile);
    QTest::mouseDClick(panel.PhotoList()->viewport(), Qt::LeftButton, {}, tile);
    // Runs the event loop until the viewer has come and gone, so the test does not depend on its
    // opening inside the mouse event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.Done(); }, 10000));
    EXPECT_TRUE(opened);
}

TEST_F(PanelPhotosTest, DeleteAsksAndDeletesOnlyOnYesAndNeedsASelection)
{
    const UPHOTO_ITEM first = SaveTestPhoto(0, Time(2016, 12, 1), "first", 0);
    SaveTestPhoto(1, Time(2016, 12, 2), "second", 0);
    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    ASSERT_EQ(Listed(panel).size(), 2u);

    CModalScript script;
    panel.OnDeletePhoto();  // nothing selected: no question, nothing deleted
    EXPECT_TRUE(script.unexpected.empty());
    EXPECT_EQ(Listed(panel).size(), 2u);

    // Releasing Delete in the list asks; No keeps the photo, Yes deletes it.
    for (const int answer : {IDNO, IDYES}) {
        // Selected anew in each round, so the second one does not rely on what the first left. No
        // comes before Yes because the photo must survive the first round to be deleted in the
        // second.
        Select(panel, 0);
        std::string question;
        script.Then<CMessageBox>([&question, answer](CMessageBox* box) {
            question = box->TextLabel()->text().toStdString();
            (answer == IDYES ? box->OkButton() : box->NoButton())->click();
        });
        // Sends only the release of the key, which is what the list acts on.
        QTest::keyRelease(panel.PhotoList(), Qt::Key_Delete);
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.Done(); }, 10000));
        EXPECT_EQ(question, "Remove selected element?");
        // One comparison for both answers: the file must exist after No and be gone after Yes.
        EXPECT_EQ(std::filesystem::exists(PhotoFilePath(m_photos, first)), answer == IDNO);
    }
    // The list may catch up with the deletion only after some events, so the count is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(panel).size() == 1u; }, 10000));
    EXPECT_EQ(Listed(panel), (std::vector<std::string>{"second"}));
    EXPECT_TRUE(script.unexpected.empty());
}

// Tiles of names the narrow code page cannot hold (shown with "?") open,
// get their thumbnail and are deleted as the very file they were listed
// from, not as "__", the name their text rebuilds, which is another photo.
TEST_F(PanelPhotosTest, TilesOfNamesOutsideTheCodePageAreTheirOwnFiles)
{
    // All four files share the time and camera part, so only the bytes after it tell them apart.
    const std::string prefix = m_photos + "/2016_12_01_08_00_00_000_C09_";
    const struct {
        // Raw bytes: two names in valid UTF-8, one beginning with FF FE, which is not UTF-8, and a
        // plain "__". The third literal is written in two pieces because b, a and d are hex digits
        // and would be read as part of the escape.
        std::string name;
        int seedCamera; // its picture's red: 40 + 50 x this
    } photos[] = {
        {"\xE6\x9D\xB1\xE4\xBA\xAC.jpg", 0},
        {"\xF0\x9F\x93\xB7 cam.jpg", 1},
        {"\xFF\xFE" "bad.jpg", 2},
        {"__.jpg", 3},
    };
    for (const auto& p : photos) {
        const UPHOTO_ITEM made = SaveTestPhoto(p.seedCamera, Time(2016, 12, 1), "made", 0);
        // The helper builds file names itself, so each photo is saved under a plain text first and
        // then moved to its raw name.
        std::filesystem::rename(PhotoFilePath(m_photos, made), prefix + p.name);
    }
    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    ASSERT_EQ(panel.PhotoList()->GetEntryCount(), 4);
    auto tileOf = [&](const std::string& name) {
        // Compares file names and not shown texts, because different names can end up with the
        // same text.
        for (int i = 0; i < panel.PhotoList()->GetEntryCount(); ++i)
            if (m_photos + "/" + panel.PhotoList()->GetEntry(i).fileName == prefix + name)
                return i;
        return -1;
    };
    for (const auto& p : photos) {
        SCOPED_TRACE(p.name);
        const int tile = tileOf(p.name);
        ASSERT_GE(tile, 0);
        Select(panel, tile);
        int red = -1;
        CModalScript script;
        script.Then<CPhotoDlg>([&](CPhotoDlg* viewer) {
            const CExportFrame& frame = viewer->GetFrame();
            // Pixels are stored blue, green, red, so index 2 is red. Row 40 lies below the caption
            // band that the viewer draws over the top rows.
            if (const BITMAPINFOHEADER* header = frame.GetHeader())
                red = DibPixelAddress(header, const_cast<BYTE*>(frame.GetBits()), 32, 40)[2];
            viewer->CloseButton()->click();
        });
        panel.OnOpenPhoto();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.unexpected.empty()) << script.unexpected.front();
        // The four reds are 40, 90, 140 and 190. A tolerance of 16 absorbs the JPEG loss and stays
        // under half the distance of 50, so no photo can be taken for another.
        EXPECT_NEAR(red, 40 + 50 * p.seedCamera, 16) << "the picture of this tile's file";
    }

    // Each tile's thumbnail is made from its own file, under its own name.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < panel.PhotoList()->GetEntryCount(); ++i)
                if (!panel.PhotoList()->HasThumbnail(i))
                    return false;
            return true;
        },
        10000));
    for (const auto& p : photos) {
        SCOPED_TRACE(p.name);
        UPHOTO_ITEM thumb;
        // Only the file name is filled in, so the thumbnail has to be found by that name and not
        // by one rebuilt from time, camera and text.
        thumb.fileName = std::filesystem::path(prefix + p.name).filename().string();
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        ASSERT_TRUE(LoadPhoto(m_photos + "/thumbnails", thumb, header, bits, 0));
        EXPECT_NEAR(DibPixelAddress(&header, bits.data(), 48, 40)[2], 40 + 50 * p.seedCamera, 16);
    }
    panel.hide();

    Select(panel, tileOf(photos[0].name));
    CModalScript script;
    script.Then<CMessageBox>([](CMessageBox* box) { box->OkButton()->click(); });
    panel.OnDeletePhoto();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(std::filesystem::exists(prefix + photos[0].name));
    // Starts at 1, after the deleted photo. The last entry is "__.jpg", the one a rebuilt name
    // would have deleted instead.
    for (size_t i = 1; i < std::size(photos); ++i)
        EXPECT_TRUE(std::filesystem::exists(prefix + photos[i].name)) << photos[i].name;
    EXPECT_EQ(panel.PhotoList()->GetEntryCount(), 3);
}

TEST_F(PanelPhotosTest, FollowsTheFolderWhileShownAlsoWhenItAppearsOrMoves)
{
    // The folder does not exist yet when the panel opens.
    CPanelPhotos panel(&m_settings);
    // Drops the month filter, since the photos below are not from the current month and would not
    // be listed.
    panel.MonthButton()->click();
    panel.show();
    // The panel counts as watching even while there is no folder to watch, which is how it can
    // pick the folder up later.
    EXPECT_TRUE(panel.IsWatching());
    EXPECT_TRUE(Listed(panel).empty());

    SaveTestPhoto(0, Time(2016, 12, 1), "first", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(panel).size() == 1u; }, 15000))
        << "a folder made after the panel opened is watched at the next tick";
    SaveTestPhoto(1, Time(2016, 12, 2), "second", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(panel).size() == 2u; }, 15000));

    // Another folder in the settings.
    const std::string other = m_folder.Path() + "/other";
    SaveTestPhoto(2, Time(2016, 12, 3), "elsewhere", 0, other);
    // The photo was saved before the folder was changed, so it must appear through the switch
    // itself. The one saved afterwards shows that the watch has moved along too.
    m_settings.SetFolder(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(panel) == std::vector<std::string>{"elsewhere"}; }, 15000));
    EXPECT_EQ(panel.GetWatchedFolder(), other);
    SaveTestPhoto(3, Time(2016, 12, 4), "new there", 0, other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(panel).size() == 2u; }, 15000));

    // Hidden: the watch ends at the next tick; shown again: listed and watched.
    panel.hide();
    // Calls the timer's handler directly, so the test need not wait for a real tick.
    panel.OnWatchTimer();
    EXPECT_FALSE(panel.IsWatching());
    EXPECT_TRUE(panel.GetWatchedFolder().empty() || panel.GetWatchedFolder() == other);
    SaveTestPhoto(4, Time(2016, 12, 5), "while hidden", 0, other);
    panel.show();
    EXPECT_TRUE(panel.IsWatching());
    // Checked without waiting: showing the panel must list the folder by itself, including the
    // photo saved while it was hidden.
    EXPECT_EQ(Listed(panel).size(), 3u);
}

TEST_F(PanelPhotosTest, LaysOutAlongTheBottomEdge)
{
    CPanelPhotos panel(&m_settings);
    // In 800 x 600 the margin is 5: the list ends at x 795, and so does the month button at 770 +
    // 25. The bottom row takes y 570 to 595. The camera button, 27 high, sticks out of that row by
    // one pixel above and below.
    panel.resize(800, 600);
    panel.show();
    struct Place {
        QWidget* control;
        QRect rect;
    };
    const Place places[] = {
        {panel.PhotoList(), QRect(5, 5, 790, 560)},
        {panel.CameraButton(), QRect(5, 569, 29, 27)},
        {panel.SearchEdit(), QRect(35, 570, 195, 25)},
        {panel.SearchButton(), QRect(235, 570, 120, 25)},
        {panel.PreviousMonthButton(), QRect(645, 570, 25, 25)},
        {panel.MonthLabel(), QRect(670, 570, 65, 25)},
        {panel.NextMonthButton(), QRect(735, 570, 25, 25)},
        {panel.MonthButton(), QRect(770, 570, 25, 25)},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.control->geometry(), p.rect) << GetDlgCtrlID(p.control);
}

// The first panel stores its placement in the settings by the time it is destroyed, which is why
// it has a block of its own; the second one reads it back when constructed.
TEST_F(PanelPhotosTest, PlacementRoundTrips)
{
    {
        CPanelPhotos panel(&m_settings);
        panel.setGeometry(300, 200, 700, 500);
    }
    CPanelPhotos again(&m_settings);
    EXPECT_EQ(again.geometry(), QRect(300, 200, 700, 500));
    EXPECT_FALSE(again.isVisible()) << "the owner shows it";
}

}  // namespace
