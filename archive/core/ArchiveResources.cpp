/*
 * Builds the archive tool's resource module in code: a table of texts by number and two painted
 * icons. Build fills the module with the framework's texts, the table and the icons;
 * ArchiveResources keeps the one instance, and RegisterArchiveResources also makes it the
 * program's resources. Texts are found by number, so a number must stay the same while its wording
 * may change.
 */
#include "archive/core/ArchiveResources.h"

#include "framework/ResourceText.h"

#include <QPainter>

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The marks XXX and %s stand for values put in at run time, so a reworded text has to keep them.
// The data loss question, for example, gets its megabytes from RunCheck through
// ReplacePlaceholder. The table holds only pointers to string literals, which live as long as the
// program.
constexpr Text kTexts[] = {
    {104, "Archive settings"},
    {106, "Show report"},
    {107, "Build"},
    {108, "Click 'Next' to continue ..."},
    {109, "Repair database"},
    {110, "No archive found on the selected path !"},
    {111, "Select media archive"},
    {3001, "Next"},
    {3002, "Previous"},
    {3003, "OK"},
    {3004, "Cancel"},
    {6199, "Checking archives. Please wait ..."},
    {6200, "Building archives. Please wait ..."},
    {6201, "Building finished."},
    {6203, "Preallocating finished."},
    {6204, "Checking finished"},
    {6205, "Preallocating disk space. Please wait ..."},
    {6300, "Adding location"},
    {6301, "Removing location"},
    {6302, "Resizing location"},
    {6303, "Creating index "},
    {6400, "Are you sure you want to remove selected path ?"},
    {6401, "Cancel operation ?"},
    {6402, "Wizard will delete about XXX MB of recorded data. \r\n You may loose some of your video/audio logs. "
           "\r\n Do you want to continue ?"},
    {6500, "Estimated time left: %s hour(s) %s minute(s)"},
    {6501, "%s files processed."},
    {7000, "Archive database may be corrupted."},
    {7001, "Archive database ok."},
    {7002, "Archive repairing. Please wait ..."},
    {7003, "Database repairing finished."},
    {8000, "Archive wizard"},
    {8100, "Choose the operation you want to perform."},
    {8101, "Checking free space"},
    {8102, "Choose the archive type"},
    {8103, "Click 'OK' to close the wizard"},
    {8104, "Building media archive"},
    {8600, "( removable )"},
    {8601, "XXX GB free"},
    // The texts of the windows' controls.
    {9001, "What media archive do you want to open ?"},
    {9002, "ZEM-S server"},
    {9003, "ZEM-C client"},
    {9004, "Do not open any archive."},
    {9010, "Add a new path"},
    {9011, "Delete selected path"},
    {9012, "Build ..."},
    {9013, "Delete video/audio logs after ( days )"},
    {9014, "Index folder :"},
    {9015, " Path"},
    {9016, " Size"},
    {9020, "Repair"},
    {9021, "Repair archive index"},
    {9022, "Repair archive map"},
    {9023, "Repair only selected time range"},
    {9024, "From :"},
    {9025, "To :"},
    {9026, "Move files into subfolders"},
    {9027, "Move files into main folder"},
    {9030, "Yes, let the wizard select paths for media data"},
    {9031, "No, I will select paths myself"},
    {9032, "Create a new media archive."},
    {9033, "Use existing media archive."},
    {9034, "No, dont create media archive now, exit wizard."},
    {9035, "Create archive which will use preallocate disk space."},
    {9036, "At least XXX GB of free disk space is required to create archive."},
    {9037, "Check configuration wizard created  and click 'Apply' button to build a media archive."},
    {9038, "Use fast disk space allocation."},
    {9039, "The wizard found no place for an archive storage."},
    {9040, "Report"},
    {9041, "The wizard will create the archive now."},
    {9042, "Where should the media archive be kept ?"},
    {9043, "Choose what the wizard should do."},
    {9044, "The wizard has finished."},
};

QImage Icon(QColor body, bool drive)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this fill the area around the shape would show
    // random colours. The format carries alpha, so the background can be transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(body);
    // In the drive, the green lamp is painted after the body and so lies on top of it, at x 22 to
    // 26 within 3 to 29. The discs are painted from the lowest up, at y 19, 12 and 5; each is 10
    // high but only 7 apart, so a higher disc covers the edge of the one below.
    if (drive) {
        p.drawRoundedRect(QRectF(3, 9, 26, 14), 3, 3);
        p.setBrush(QColor(90, 220, 110));
        p.drawEllipse(QRectF(22, 14, 4, 4));
    } else {
        // A stack of three discs: the archive.
        for (int i = 2; i >= 0; --i)
            p.drawEllipse(QRectF(5, 5 + i * 7, 22, 10));
    }
    return image;
}

std::shared_ptr<CResourceModule> Build()
{
    auto module = std::make_shared<CResourceModule>("ZEMX_ARCHIVE");
    module->SetFileVersion("1.0.0.0");
    AddFrameworkTexts(*module);
    for (const Text& t : kTexts)
        module->AddString(t.id, t.text);
    // The icons are stored under names made by ResourceIdName from their numbers, so a lookup has
    // to form the name the same way.
    module->AddIcon(ResourceIdName(kArchiveIconCaption), Icon(QColor(255, 149, 107), false));
    module->AddIcon(ResourceIdName(kArchiveIconLocation), Icon(QColor(150, 158, 168), true));
    return module;
}

} // namespace

ResourceModulePtr ArchiveResources()
{
    // Built at the first call rather than at program start, and only once, even with several
    // threads calling. Later callers share the same module and its painted icons.
    static const ResourceModulePtr module = Build();
    return module;
}

ResourceModulePtr RegisterArchiveResources()
{
    ResourceModulePtr module = ArchiveResources();
    // ArchiveResources alone does not publish the module; this call does. Registering again hands
    // over the same object.
    SetProgramResources(module);
    return module;
}
