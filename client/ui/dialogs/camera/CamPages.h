#pragma once
// What the camera settings pages share: a camera number (connection x 32 +
// camera index, 0..2047) leads to the camera's node of the object tree, and
// the pages keep the tree's root with its gui and core nodes.

#include "client/display/CameraView.h"
#include "platform/base/Types.h"

class CAppc;
class CAppcCore;
class CAppcGui;
class CAppcCoreVideoCamera;
class CCameraPreview;
class CDisplaySurface;

namespace camdlg {

inline constexpr int kCameraNumbers = kCameraCount;

// The camera node of a camera number; null for a number that names none.
CAppcCoreVideoCamera* FindCamera(CAppcCore* core, int number);
// The main window's surface and the settings dialogs' preview; null when the
// tree has no display node (yet).
CDisplaySurface* MainSurface(CAppcGui* gui);
CCameraPreview* Preview(CAppcGui* gui);

} // namespace camdlg
