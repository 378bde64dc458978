#include "client/emap/ui/EMapUi.h"

#include "client/emap/EMapExt.h"
#include "client/emap/ui/EMapDlg.h"
#include "client/emap/ui/EMapView1.h"
#include "controls/MessageBox.h"

#include <QDialog>
#include "platform/ui/ResourceModule.h"

namespace EMAP {
namespace {

EMapMessageHook g_messageHook; // GUI thread only
EMapDialogRunner g_dialogRunner; // GUI thread only

} // namespace

int EMapMessageBox(UINT textId, UINT type, QWidget* parent)
{
    if (g_messageHook)
        return g_messageHook(textId, type);
    return ShowMessageBoxById(textId, type, parent);
}

void SetEMapMessageHook(EMapMessageHook hook)
{
    g_messageHook = std::move(hook);
}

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
    SetEMapViewFactory([](CEMapExt& ext, QWidget* parent, BOOL embedded) {
        return CreateEMapView(ext, parent, embedded);
    });
    SetEMapEditorFactory(&RunEMapEditor);
}

} // namespace EMAP
