#pragma once
// The e-map's windows as the program installs them: the view and editor
// factories handed to the e-map extension, and the windows' English texts
// for the program's table.
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/ui/UiServices.h"

#include <functional>
#include <string>

class CResourceModule;
class QDialog;
class QWidget;

namespace EMAP {

namespace emap_ui_text {
inline constexpr UINT kLoadError = 11521;
inline constexpr UINT kSaveError = 11522;
inline constexpr UINT kNotConnected = 11523;
inline constexpr UINT kNotDefined = 11524;
inline constexpr UINT kDamagedMap = 11525; // %s: where the damaged file was kept
inline constexpr UINT kDeleteItem = 11533;
inline constexpr UINT kImportError = 11550;
inline constexpr UINT kImported = 11551;
inline constexpr UINT kLoadingMaps = 11552;
inline constexpr UINT kLoadingPictures = 11553;
inline constexpr UINT kServerAdded = 11554;
inline constexpr UINT kServerNotConnected = 11570;
inline constexpr UINT kServerDifferent = 11571;
inline constexpr UINT kServerAdd = 11572;
inline constexpr UINT kCameras = 11580;
inline constexpr UINT kSounds = 11581;
inline constexpr UINT kInputs = 11582;
inline constexpr UINT kOutputs = 11583;
inline constexpr UINT kLevelUp = 11590;
inline constexpr UINT kAutoPopup = 11591;
inline constexpr UINT kEditorTitle = 11500;
inline constexpr UINT kImportTitle = 11501;
inline constexpr UINT kItemTitle = 11502;
inline constexpr UINT kMapTitle = 11503;
inline constexpr UINT kSettingsTitle = 11504;
inline constexpr UINT kViewTitle = 11505;
inline constexpr UINT kBigPicture = 5207;
// Icons of the windows.
inline constexpr UINT kIconLevelUp = 398;
inline constexpr UINT kIconPopup = 12250;
inline constexpr UINT kIconEMap = 10154;
inline constexpr UINT kIconMaximize = 10158;
inline constexpr UINT kIconRestore = 12253;
inline constexpr UINT kIconFloating = 751;
inline constexpr UINT kIconFloatingChecked = 759;
} // namespace emap_ui_text

// The windows' English texts and icons.

void AddEMapUiTexts(CResourceModule& module);

// Hands the view (and editor) factories to the e-map extension, and the
// notice that tells the operator of a damaged e-map file (a message box once
// the start-up in progress is through).
void InstallEMapUi();

// The e-map windows' message boxes: the program's message box with the
// user text of that id; answers IDOK, IDYES or IDNO. Tests script the
// answers with a hook (null: the real box again).
int EMapMessageBox(UINT textId, UINT type, QWidget* parent);
// The same with the text's "%s" replaced by argument.
int EMapMessageBox(UINT textId, const std::string& argument, UINT type, QWidget* parent);
using EMapMessageHook = std::function<int(UINT textId, UINT type)>;
void SetEMapMessageHook(EMapMessageHook hook);

// The modal dialogs the e-map windows open from their own (properties,
// settings, import): exec() unless a test runs them its own way.
int EMapRunDialog(QDialog& dialog);
using EMapDialogRunner = std::function<int(QDialog& dialog)>;
void SetEMapDialogRunner(EMapDialogRunner runner);

} // namespace EMAP
