/*
 * Finds a camera's node from its flat number, and the display objects from the gui node, passing a
 * missing node on as null.
 */
#include "client/ui/dialogs/camera/CamPages.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"

namespace camdlg {

CAppcCoreVideoCamera* FindCamera(CAppcCore* core, int number)
{
    // The range check must precede the division: -1 would otherwise become connection 0, index -1.
    if (!core || number < 0 || number >= kCameraNumbers)
        return nullptr;
    return core->GetCamera(number / kCamerasPerConnection, number % kCamerasPerConnection);
}

CDisplaySurface* MainSurface(CAppcGui* gui)
{
    CAppcGuiDisplay* display = gui ? gui->GetDisplay() : nullptr;
    return display ? display->GetSurface() : nullptr;
}

CCameraPreview* Preview(CAppcGui* gui)
{
    CAppcGuiDisplay* display = gui ? gui->GetDisplay() : nullptr;
    return display ? display->GetCameraPreview() : nullptr;
}

} // namespace camdlg
