// zem_photoui: the photo windows on the screen. Writes a folder of photos
// of generated camera pictures (this month, several cameras, marked),
// shows the photos panel over it until the visible thumbnails are loaded,
// then the photo viewer with one photo, and saves both windows as
// photos-panel.png and photo-viewer.png in DIR. Exit code 0, or 1 when a
// step fails. Run it under Xvfb (or any X server) for real windows:
//
//   xvfb-run -a -s '-screen 0 1600x1000x24' zem_photoui --out DIR

#include "client/core/PhotoSettings.h"
#include "client/display/ExportFrame.h"
#include "client/display/Photo.h"
#include "client/media/DibSurface.h"
#include "client/media/PlanarPicture.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/dialogs/photos/PanelPhotos.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "client/ui/dialogs/photos/PhotoResources.h"
#include "controls/CustomList.h"
#include "controls/testing/ProgramTheme.h"
#include "framework/DateTimeText.h"
#include "framework/ResourceText.h"
#include "framework/SystemFileTime.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "tools/simulator/TestPattern.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 704, kHeight = 576;

// Camera's generated picture as a 24-bit bottom-up DIB.
void CameraPicture(int camera, std::uint32_t frame, BITMAPINFOHEADER& header, std::vector<BYTE>& bits)
{
    zem::sim::YuvPicture yuv;
    yuv.Resize(kWidth, kHeight);
    zem::sim::DrawTestPattern(yuv, camera, frame);
    MakeDibHeader24(&header, kWidth, kHeight);
    bits.assign(header.biSizeImage, 0);
    const BYTE* planes[3] = {yuv.y.data(), yuv.u.data(), yuv.v.data()};
    const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    const int stride = DibStride24(kWidth);
    Yv12ToBgr24(kWidth, kHeight, planes, strides, bits.data() + static_cast<size_t>(stride) * (kHeight - 1),
                -stride);
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "zem_photoui: %s\n", what);
    return false;
}

bool Run(const QString& out)
{
    QTemporaryDir work;
    if (!work.isValid())
        return Fail("no temporary folder");
    const std::string folder = QDir(work.path()).filePath("photos").toStdString();

    // This month's photos, so that the panel's first month shows them.
    const char* texts[] = {"Gate", "Yard", "Lobby", "Gate", "Parking", "Yard", "Dock", "Lobby", "Gate"};
    const INT64 now = GetLocalFileTime();
    int year = 0, month = 0, day = 0;
    FileTimeToDate(static_cast<ULONGLONG>(now), year, month, day);
    const INT64 first = static_cast<INT64>(MakeFileTime(year, month, 1, 7, 30, 0, 0));
    CExportFrame frame;
    UPHOTO_ITEM shown;
    for (int i = 0; i < 9; ++i) {
        BITMAPINFOHEADER header{};
        std::vector<BYTE> bits;
        CameraPicture(i % 6, 40u + i * 37u, header, bits);
        UPHOTO_ITEM item;
        item.camera = i % 6;
        item.text = texts[i];
        item.time = first + static_cast<INT64>(i) * 3'600'000'000LL * 7 + i * 61'000'000LL;
        frame.Compose(&header, bits.data(), "Camera " + std::to_string(item.camera + 1), item.time, true);
        if (!SavePhoto(folder, item, *frame.GetHeader(), frame.GetBits(), GetProgramPhotoMarkValue()))
            return Fail("cannot save the photos");
        if (i == 4)
            shown = item;
    }

    CPhotoSettings settings;
    settings.SetFolder(folder);
    {
        CPanelPhotos panel(&settings);
        panel.resize(880, 520);
        panel.move(60, 60);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return Fail("the panel did not show");
        CCustomList* list = panel.PhotoList();
        list->setCurrentIndex(list->model()->index(4, 0));
        QElapsedTimer waited;
        waited.start();
        const auto allVisibleLoaded = [list] {
            for (int i = 0; i < list->GetEntryCount(); ++i)
                if (list->viewport()->rect().contains(list->TileRect(i)) && !list->HasThumbnail(i))
                    return false;
            return true;
        };
        while (!allVisibleLoaded() && waited.elapsed() < 20000)
            QTest::qWait(50);
        QTest::qWait(200);
        if (!panel.grab().save(QDir(out).filePath("photos-panel.png")))
            return Fail("cannot write photos-panel.png");
    }

    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    if (!LoadPhoto(folder, shown, header, bits, GetProgramPhotoMarkValue()))
        return Fail("the photo does not load with its mark");
    CPhotoDlg viewer(shown.camera, std::string(), shown.time, &header, bits.data(), &settings);
    viewer.SetMarkValue(GetProgramPhotoMarkValue());
    viewer.SetStatusText(LoadResourceText(photo_text::kMarkOk));
    viewer.move(60, 60);
    viewer.show();
    if (!QTest::qWaitForWindowExposed(&viewer))
        return Fail("the viewer did not show");
    QTest::qWait(200);
    if (!viewer.grab().save(QDir(out).filePath("photo-viewer.png")))
        return Fail("cannot write photo-viewer.png");
    std::printf("saved photos-panel.png and photo-viewer.png in %s\n", qPrintable(out));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("zem_photoui");
    QCommandLineParser parser;
    parser.setApplicationDescription("The photos panel and the photo viewer, saved as pictures.");
    parser.addHelpOption();
    const QCommandLineOption out("out", "Folder for the pictures.", "dir", ".");
    parser.addOption(out);
    parser.process(app);
    if (!QDir().mkpath(parser.value(out)))
        return 2;
    // The panel keeps its placement in the registry: a throw-away one here.
    QTemporaryDir registry;
    setenv("ZEM_REGISTRY_DIR", registry.path().toLocal8Bit().constData(), 1);
    CQtMessagePump pump;
    SetThemeColorTable(kProgramTheme);
    RegisterClientResources();
    return Run(parser.value(out)) ? 0 : 1;
}
