// The photo path on live video: a simulated server's camera shown in a
// display surface, its cell's picture opened in the photo viewer, saved,
// and found and opened again in the photos panel.

#include "client/ui/testing/PhotoUiFixture.h"

#include "client/display/DisplaySurface.h"
#include "client/ui/dialogs/photos/PanelPhotos.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "controls/CustomButton.h"
#include "controls/CustomList.h"
#include "tools/liveview/LiveView.h"
#include "tools/simulator/SimServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class PhotoLiveTest : public PhotoUiTest {};

TEST_F(PhotoLiveTest, ALiveCellIsSavedFromTheViewerAndFoundInThePanel)
{
    // A camera index other than 0 lets the later check on entry.camera tell the right cell from a
    // default value.
    constexpr int kCameras = 4, kCamera = 2;
    zem::sim::ServerConfig config;
    config.SetCameraCount(kCameras);
    zem::sim::SimServer server(config);
    ASSERT_TRUE(server.Start());

    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
    std::string caption;
    INT64 time = 0;
    {
        // The view has a scope of its own, so it is destroyed before server.Stop(), while the
        // header, pixels, caption and time declared outside carry the picture on to the viewer.
        LiveViewOptions options;
        options.server.m_name = "photos";
        options.server.m_host = "127.0.0.1";
        options.server.m_port = std::to_string(server.VideoPort());
        options.server.m_login = "operator";
        options.cameras = kCameras;
        options.width = 704;
        options.height = 576;
        CLiveView view(options);
        bool shown = false;
        view.SetAllShownHandler([&shown] { shown = true; });
        ASSERT_TRUE(view.Start());
        // qWaitFor runs the event loop while it polls, which lets the handler set the flag. The
        // wait ends as soon as it is set and fails after 120 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 120000)) << "the cameras showed no picture";
        ASSERT_TRUE(view.GetSurface()->GetCellPicture(kCamera, 0, header, pixels, caption, time));
    }
    server.Stop();

    // The snapshot: saved unmarked under the operator's name.
    CPhotoDlg viewer(kCamera, caption, time, &header, pixels.data(), &m_settings);
    ASSERT_NE(viewer.GetFrame().GetHeader(), nullptr);
    const BITMAPINFOHEADER composed = *viewer.GetFrame().GetHeader();
    // Starts as a non-empty text, so the check for an empty note passes only if the script has
    // really read the label.
    QString note = "unset";
    CModalScript script;
    // The step is queued before OnSave, because the name dialog is modal and the test cannot act
    // on it from the lines after the call.
    script.Then<CPhotoNameDlg>([&note](CPhotoNameDlg* name) {
        note = name->NoteLabel()->text();
        QTest::keyClicks(name->NameEdit(), "Live cell");
        name->OkButton()->click();
    });
    viewer.OnSave();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(note.isEmpty()) << "a snapshot is not marked";

    CPanelPhotos panel(&m_settings);
    panel.MonthButton()->click();
    ASSERT_EQ(panel.PhotoList()->GetEntryCount(), 1);
    const CPhotoListEntry entry = panel.PhotoList()->GetEntry(0);
    EXPECT_EQ(entry.name, "Live cell");
    EXPECT_EQ(entry.camera, kCamera);
    // The name keeps the time to the millisecond.
    EXPECT_EQ(static_cast<INT64>(FileTimeToU64(entry.time)), time - time % 10000);

    panel.PhotoList()->setCurrentIndex(panel.PhotoList()->model()->index(0, 0));
    std::string status;
    LONG width = 0, height = 0;
    script.Then<CPhotoDlg>([&](CPhotoDlg* opened) {
        // The values are copied out before the click closes the dialog and compared only after
        // OnOpenPhoto has returned.
        status = opened->StatusLabel()->text().toStdString();
        width = opened->GetFrame().GetHeader()->biWidth;
        height = opened->GetFrame().GetHeader()->biHeight;
        opened->CloseButton()->click();
    });
    panel.OnOpenPhoto();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(script.unexpected.empty());
    EXPECT_EQ(status, "NO WATERMARK DETECTED !");
    EXPECT_EQ(width, composed.biWidth);
    // The sign of biHeight gives only the row order, so the sizes are compared without it.
    EXPECT_EQ(std::abs(height), std::abs(composed.biHeight));
}

}  // namespace
