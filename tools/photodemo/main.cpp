// zem_photodemo: the photo path on live video. A simulated recording server
// with 4 cameras runs in this process; the live view connects to it, and
// once every camera shows a picture the demo
//   1. takes the picture of camera 3's cell from the display surface and
//      composes it with its caption band (camera text and time),
//   2. saves it as a marked photo in DIR/photos, lists the folder, and loads
//      the photo back with the mark checked,
//   3. prints it on the "PDF file" printer into DIR/photo.pdf (the save-file
//      dialog answered by the demo) and rasterises the page with pdftoppm,
// and writes photo-export.png (the loaded photo) and photo-print-page.png
// (the printed page) into DIR, then exits with 0 (1 when a step fails or
// the time-out runs out).
//
//   zem_photodemo --out DIR [--timeout S]

#include "client/display/DisplaySurface.h"
#include "client/display/ExportFrame.h"
#include "client/display/Photo.h"
#include "client/media/PhotoMark.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/FakeUiServices.h"
#include "tools/liveview/LiveView.h"
#include "tools/simulator/SimServer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kCameras = 4;
constexpr int kCamera = 2;

bool Fail(const char* what)
{
    std::fprintf(stderr, "zem_photodemo: %s\n", what);
    return false;
}

bool RunPhotoPath(CLiveView& view, const QString& out)
{
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
    std::string caption;
    INT64 time = 0;
    if (!view.GetSurface()->GetCellPicture(kCamera, 0, header, pixels, caption, time))
        return Fail("the cell has no picture");
    std::printf("cell picture: %dx%d, caption \"%s\"\n", header.biWidth, header.biHeight, caption.c_str());

    CExportFrame frame;
    frame.Compose(&header, pixels.data(), caption, time, true);
    const BITMAPINFOHEADER* composed = frame.GetHeader();
    if (!composed)
        return Fail("nothing composed");
    std::printf("composed: %dx%d\n", composed->biWidth, composed->biHeight);

    const std::string folder = QDir(out).filePath(QStringLiteral("photos")).toStdString();
    UPHOTO_ITEM item;
    item.camera = kCamera;
    item.text = "Gate";
    item.time = time;
    if (!SavePhoto(folder, item, *composed, frame.GetBits(), kDefaultPhotoMarkValue))
        return Fail("the photo was not saved");
    CPhotoFilter filter;
    filter.folder = folder;
    std::vector<UPHOTO_ITEM> list;
    const int count = filter.ListPhotos(list, 0, 1000);
    for (const UPHOTO_ITEM& listed : list)
        std::printf("listed: %s.jpg (camera %d)\n", PhotoFileName(listed).c_str(), listed.camera + 1);
    if (count < 1)
        return Fail("the photo is not listed");

    BITMAPINFOHEADER loadedHeader{};
    std::vector<BYTE> loaded;
    if (!LoadPhoto(folder, item, loadedHeader, loaded, kDefaultPhotoMarkValue))
        return Fail("the photo does not load with its mark");
    const QString photoPng = QDir(out).filePath(QStringLiteral("photo-export.png"));
    if (!ImageFromDib(&loadedHeader, loaded.data()).save(photoPng))
        return Fail("cannot write photo-export.png");
    std::printf("saved %s\n", qPrintable(photoPng));

    // The save-file dialog of the PDF printer, answered here.
    CFakeDialogs dialogs;
    CScopedUiServices scoped(UiServices{nullptr, nullptr, &dialogs, nullptr, nullptr, nullptr});
    const QString pdf = QDir(out).filePath(QStringLiteral("photo.pdf"));
    dialogs.saveFile = pdf.toStdString();
    if (!PrintPhoto("Photo", 80, loadedHeader, loaded.data(), kPdfPrinterName, kPrintPortrait))
        return Fail("printing failed");
    QProcess pdftoppm;
    const QString page = QDir(out).filePath(QStringLiteral("photo-print-page"));
    pdftoppm.start(QStringLiteral("pdftoppm"), {"-r", "40", "-png", "-singlefile", pdf, page});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        return Fail("pdftoppm failed (scripts/setup.sh installs poppler-utils)");
    std::printf("saved %s.png\n", qPrintable(page));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("zem_photodemo");
    QCommandLineParser parser;
    parser.setApplicationDescription("A live cell exported, saved, listed and printed to PDF.");
    parser.addHelpOption();
    const QCommandLineOption out("out", "Folder for the photo, the PDF and the pictures.", "dir", ".");
    const QCommandLineOption timeout("timeout", "Seconds to wait for every camera's picture.", "s", "90");
    parser.addOptions({out, timeout});
    parser.process(app);
    bool ok = false;
    const int timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || timeoutSeconds < 1 || !QDir().mkpath(parser.value(out))) {
        std::fprintf(stderr, "zem_photodemo: bad --timeout or --out\n");
        return 2;
    }

    zem::sim::ServerConfig config;
    config.SetCameraCount(kCameras);
    zem::sim::SimServer server(config);
    if (!server.Start()) {
        std::fprintf(stderr, "zem_photodemo: the simulated server did not start\n");
        return 1;
    }

    CQtMessagePump pump;
    LiveViewOptions options;
    options.server.m_name = "photodemo";
    options.server.m_host = "127.0.0.1";
    options.server.m_port = std::to_string(server.VideoPort());
    options.server.m_login = "operator";
    options.cameras = kCameras;
    options.width = 704;
    options.height = 576;
    int result = 1;
    {
        CLiveView view(options);
        view.SetAllShownHandler([&view, &out, &parser] {
            QCoreApplication::exit(RunPhotoPath(view, parser.value(out)) ? 0 : 1);
        });
        QTimer::singleShot(timeoutSeconds * 1000, &app, [&] {
            std::fprintf(stderr, "zem_photodemo: not every camera showed a picture within %d s\n", timeoutSeconds);
            QCoreApplication::exit(1);
        });
        if (!view.Start())
            return 1;
        result = app.exec();
    }
    server.Stop();
    return result;
}
