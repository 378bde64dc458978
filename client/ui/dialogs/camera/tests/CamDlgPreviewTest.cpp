// The camera settings dialog's live preview of a simulated camera: the
// video threads decode the server's pictures and draw them into the
// preview, which the dialog paints. With ZEM_SCREENSHOT_DIR set the dialog
// is saved there as camera-settings-dialog.png.

#include "client/core/MediaVideoThreads.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/display/CameraPreview.h"
#include "client/media/CodecLibraries.h"
#include "client/media/FrameAllocator.h"
#include "client/media/VideoThread.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/ui/dialogs/camera/CamDlg.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdlib>

namespace {

class CamDlgPreviewTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        // The program's folder, before the fixture points it at a fresh one.
        std::string bin;
        GetProgramFolder(bin);
        CamDlgFixture::SetUp();
        WriteZureIni("[ZEMC]\nvideo_threads=2\n");
        m_codecs.Load(bin + "/libs/");
        std::string missing;
        ASSERT_TRUE(CheckCodecLibraries(m_codecs, missing)) << missing;
        InstallMediaVideoThreads();
        m_environment.pFrameAllocator = &m_allocator;
    }
    void TearDown() override
    {
        if (m_holder) {
            Slot(0)->Disconnect();
            gui->Stop();
            m_holder->Uninit();
            m_holder.reset();
        }
        if (m_server)
            m_server->Stop();
        SetVideoThreadFactory(nullptr);
        m_codecs.Unload();
        CamDlgFixture::TearDown();
    }

    CCodecLibraries m_codecs;
    CFrameAllocator m_allocator;
    std::unique_ptr<zem::sim::SimServer> m_server;
};

bool PumpBothUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    return PumpUntil(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        limitMs);
}

TEST_F(CamDlgPreviewTest, ThePreviewShowsTheLivePictureOfTheEditedCamera)
{
    zem::sim::ServerConfig cfg;
    cfg.name = "North";
    cfg.users[kSimOperator] = kSimPassword;
    for (int camera : {0, 1, 2}) {
        cfg.cameras[camera].present = true;
        cfg.cameras[camera].name = "Entrance " + std::to_string(camera + 1);
        cfg.cameras[camera].fps = 8;
    }
    m_server = std::make_unique<zem::sim::SimServer>(cfg);
    ASSERT_TRUE(m_server->Start());
    Build();
    ASSERT_TRUE(gui->CreateMonitors());
    Slot(0)->ConnectTo(SimServerRecord(*m_server, "North"));
    ASSERT_TRUE(PumpBothUntil([&] {
        return Slot(0)->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
               Camera(1)->GetState()->IsAvailable();
    }));
    surface->SetSelectedCell(1, 0);

    CCamDlg dialog(root);
    dialog.show();
    CCameraPreview* preview = display->GetCameraPreview();
    ASSERT_EQ(preview->GetCamera(), 1);
    // Pictures of camera 1 reach the preview, drawn on the video threads.
    ASSERT_TRUE(PumpBothUntil([&] {
        return Camera(1)->GetPictureBuffer()->GetFrameCount() > 0 && preview->GetFrameRate() > 0;
    }));
    // The preview area holds a picture, not a plain area: in the preview's
    // back buffer (drawn on the video threads) and in the dialog's own
    // painting of it.
    const RECT r = dialog.GetPreviewRect();
    auto varied = [&r](const QImage& image) {
        const QRgb corner = image.pixel(r.left + 5, r.top + 5);
        int differing = 0;
        for (int y = r.top + (r.bottom - r.top) / 4; y < r.bottom - (r.bottom - r.top) / 4; y += 7)
            for (int x = r.left + (r.right - r.left) / 4; x < r.right - (r.right - r.left) / 4; x += 7)
                differing += image.pixel(x, y) != corner;
        return differing;
    };
    EXPECT_GT(varied(preview->GrabBackBuffer()), 20);
    dialog.repaint();
    QCoreApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    EXPECT_GT(varied(shot), 20);
    if (const char* dir = std::getenv("ZEM_SCREENSHOT_DIR"))
        EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/camera-settings-dialog.png"));
    dialog.CancelButton()->click();
}

} // namespace
