/*
 * Gives the e-map windows their texts, icons, message boxes and modal dialogs, and hands the
 * windows themselves to the e-map extension. Texts and icons go into a resource module under their
 * numeric ids. Message boxes and dialogs pass through two hooks shared by the whole program, and
 * while a hook is set its answer stands in for the real window. Installing only registers
 * callbacks; nothing opens until the extension calls them.
 */
#include "client/emap/ui/EMapUi.h"

#include "client/emap/EMapExt.h"
#include "client/emap/ui/EMapDlg.h"
#include "client/emap/ui/EMapView1.h"
#include "controls/MessageBox.h"
#include "framework/ResourceText.h"

#include <QDialog>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include "platform/ui/ResourceModule.h"

namespace EMAP {
namespace {

// The windows' small icons, drawn in the theme's light grey.
QImage DrawIcon(int kind)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(200, 205, 210);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: // level up: an arrow up out of a plan
        p.drawLine(QPointF(8, 13), QPointF(8, 3));
        p.drawLine(QPointF(4, 7), QPointF(8, 3));
        p.drawLine(QPointF(12, 7), QPointF(8, 3));
        break;
    case 1: // automatic pop-up: a bell
        p.setBrush(ink);
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half circle, here the upper
        // one. The box is 14 high from 2.5, which puts the flat edge at 2.5 + 7 = 9.5, behind the
        // bar that starts at 9.
        p.drawChord(QRectF(3.5, 2.5, 9, 14), 0, 180 * 16);
        p.drawRect(QRectF(3.5, 9, 9, 2.5));
        p.drawEllipse(QRectF(6.5, 12, 3, 3));
        break;
    case 2: // e-map: a folded plan
        p.setBrush(QColor(70, 130, 190));
        p.drawPolygon(QPolygonF({QPointF(1.5, 3), QPointF(6, 1.5), QPointF(10, 3), QPointF(14.5, 1.5),
                                 QPointF(14.5, 13), QPointF(10, 14.5), QPointF(6, 13), QPointF(1.5, 14.5)}));
        break;
    case 3: // maximise
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
        break;
    case 4: // restore
        p.drawRect(QRectF(2.5, 6.5, 8, 7));
        p.drawRect(QRectF(5.5, 2.5, 8, 7));
        break;
    // Reached with kind 5, which serves both floating icons.
    default: // a free-standing window
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(ink);
        p.drawRect(QRectF(2.5, 2.5, 11, 3));
        break;
    }
    return image;
}

EMapMessageHook g_messageHook; // GUI thread only
EMapDialogRunner g_dialogRunner; // GUI thread only

} // namespace

int EMapMessageBox(UINT textId, UINT type, QWidget* parent)
{
    if (g_messageHook)
        return g_messageHook(textId, type);
    return ShowMessageBoxById(textId, type, parent);
}

int EMapMessageBox(UINT textId, const std::string& argument, UINT type, QWidget* parent)
{
    // The hook sees the id and type but not the argument, so a scripted answer cannot depend on
    // it.
    if (g_messageHook)
        return g_messageHook(textId, type);
    std::string text = LoadResourceText(textId);
    // Only the first "%s" is replaced, two characters long, and the argument goes in as plain
    // text: percent signs in a path are not expanded. A text without the mark is shown unchanged.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return ShowMessageBox(text, type, parent);
}

void SetEMapMessageHook(EMapMessageHook hook)
{
    g_messageHook = std::move(hook);
}

// The runner's result is returned as if it came from exec(), so a runner has to answer with the
// codes the callers expect from the dialog.
int EMapRunDialog(QDialog& dialog)
{
    if (g_dialogRunner)
        return g_dialogRunner(dialog);
    return dialog.exec();
}

void SetEMapDialogRunner(EMapDialogRunner runner)
{
    g_dialogRunner = std::move(runner);
}

void AddEMapUiTexts(CResourceModule& module)
{
    using namespace emap_ui_text;
    module.AddIcon(ResourceIdName(kIconLevelUp), DrawIcon(0));
    module.AddIcon(ResourceIdName(kIconPopup), DrawIcon(1));
    module.AddIcon(ResourceIdName(kIconEMap), DrawIcon(2));
    module.AddIcon(ResourceIdName(kIconMaximize), DrawIcon(3));
    module.AddIcon(ResourceIdName(kIconRestore), DrawIcon(4));
    // Both states get the same picture under two ids, so a button using them does not change its
    // icon when checked.
    module.AddIcon(ResourceIdName(kIconFloating), DrawIcon(5));
    module.AddIcon(ResourceIdName(kIconFloatingChecked), DrawIcon(5));
    module.AddString(kEditorTitle, "E-map editor");
    module.AddString(kImportTitle, "Import e-map");
    module.AddString(kItemTitle, "Item properties");
    module.AddString(kMapTitle, "E-map properties");
    module.AddString(kSettingsTitle, "E-map settings");
    module.AddString(kViewTitle, "E-map");
    module.AddString(kLoadError, "Load error !");
    module.AddString(kSaveError, "Save error !");
    module.AddString(kNotConnected, "Not connected");
    module.AddString(kNotDefined, "Not defined");
    // The "%s" here is filled by the EMapMessageBox overload that takes an argument; the plain
    // overload would show it literally.
    module.AddString(kDamagedMap, "The e-map could not be read and starts empty.\r\nThe damaged file was kept as:\r\n%s");
    module.AddString(kDeleteItem, "Delete item ?");
    module.AddString(kImportError, "E-map import error !");
    module.AddString(kImported, "E-maps imported successfully !");
    module.AddString(kLoadingMaps, "Loading e-maps. Please wait ...");
    module.AddString(kLoadingPictures, "Loading bitmaps. Please wait ... ");
    module.AddString(kServerAdded, "Server was added to the e-map.");
    module.AddString(kServerNotConnected, "This server is not connected.");
    module.AddString(kServerDifferent,
                     "The connected server is different from the one defined in an e-map. If you want to use the "
                     "current server anyway press the button below.");
    module.AddString(kServerAdd, "If you want to add objects from this server to an e-map press the button below.");
    module.AddString(kCameras, "CAMERA");
    module.AddString(kSounds, "SOUND");
    module.AddString(kInputs, "INPUT");
    module.AddString(kOutputs, "OUTPUT");
    module.AddString(kLevelUp, "Level up");
    module.AddString(kAutoPopup, "Auto pop-up item when alarm.");
    module.AddString(kBigPicture, "Warning !\r\nThis e-map bitmap size is >500kB. It won't be correctly imported by "
                                  "remote network clients.");
}

void InstallEMapUi()
{
    // Both factories and the notice replace nothing visible at this point, so this can run before
    // there is a main window.
    SetEMapViewFactory([](CEMapExt& ext, QWidget* parent, BOOL embedded) {
        return CreateEMapView(ext, parent, embedded);
    });
    SetEMapEditorFactory(&RunEMapEditor);
    SetEMapDamagedFileNotice([](const std::string& path, const std::string& keptAs) {
        // Reported while the program starts (or loads a settings set): the
        // box waits until that is through and the main window is up.
        QTimer::singleShot(0, [shown = keptAs.empty() ? path : keptAs] {
            // The path was copied into the closure, because the references handed to the notice
            // need not be valid when the timer fires. When keptAs is empty, the box names the
            // damaged file's own path.
            EMapMessageBox(emap_ui_text::kDamagedMap, shown, MB_OK | MB_ICONWARNING, nullptr);
        });
    });
}

} // namespace EMAP
