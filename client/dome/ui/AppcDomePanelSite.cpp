/*
 * Answers the dome panel by walking down from the root node on each call, to the core for cameras
 * and to the display's surface for the selection. No node is cached, so a missing link on the way
 * gives null, -1 or a visit of nothing.
 */
#include "client/dome/ui/AppcDomePanelSite.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/display/DisplaySurface.h"

IDomeDevice* CAppcDomePanelSite::GetDome(int cameraNumber)
{
    CAppcCore* core = m_root ? m_root->GetCore() : nullptr;
    if (!core || cameraNumber < 0 || cameraNumber >= kCameraCount)
        return nullptr;
    // Camera numbers run through the connections: with 32 cameras per connection, number 70 is
    // camera 6 of connection 2.
    CAppcCoreVideoCamera* camera =
        core->GetCamera(cameraNumber / kCamerasPerConnection, cameraNumber % kCamerasPerConnection);
    return camera ? camera->GetDomeDevice() : nullptr;
}

int CAppcDomePanelSite::GetSelectedCamera()
{
    CAppcGui* gui = m_root ? m_root->GetGui() : nullptr;
    CAppcGuiDisplay* display = gui ? gui->GetDisplay() : nullptr;
    CDisplaySurface* surface = display ? display->GetSurface() : nullptr;
    // The -1 for no surface can go straight into GetDome, which answers null for it.
    return surface ? surface->GetSelectedCell().camera : -1;
}

INotify* CAppcDomePanelSite::GetSelectionNotify()
{
    CAppcGui* gui = m_root ? m_root->GetGui() : nullptr;
    CAppcGuiDisplay* display = gui ? gui->GetDisplay() : nullptr;
    CDisplaySurface* surface = display ? display->GetSurface() : nullptr;
    return surface ? &surface->GetSelectionNotify() : nullptr;
}

void CAppcDomePanelSite::ForEachDome(const std::function<void(IDomeDevice*)>& visit)
{
    CAppcCore* core = m_root ? m_root->GetCore() : nullptr;
    if (!core)
        return;
    // Visits in ascending camera number and skips cameras without a dome.
    for (int connection = 0; connection < kConnectionCount; ++connection)
        for (int camera = 0; camera < kCamerasPerConnection; ++camera)
            if (CAppcCoreVideoCamera* node = core->GetCamera(connection, camera))
                if (IDomeDevice* dome = node->GetDomeDevice())
                    visit(dome);
}
