/*
 * Answers the menu builders' questions by walking from the application object down to connections,
 * display and pictures at the moment of each call. Two helpers do the first steps of that walk and
 * yield null when a link is absent, which the methods turn into an empty text, an empty list,
 * false, 0 or -1. The object holds three plain pointers and caches nothing, so two calls in a row
 * may see different states. Pictures take a separate path, through the layout picture service.
 */
#include "client/ui/main/MenuState.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/CameraSettings.h"
#include "client/core/CameraState.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/ExtC.h"
#include "client/core/NetworkModel.h"
#include "client/core/OutputState.h"
#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "client/display/SpotMonitor.h"
#include "controls/Branding.h"
#include "framework/FileHandle.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "framework/interfaces/GuiModule.h"

namespace {

// Each link is checked before the next is followed, so callers need to test only the final
// pointer.
CAppcCoreConnection* Connection(CAppc* app, int index)
{
    auto* core = app ? app->GetCore() : nullptr;
    auto* network = core ? core->GetNetwork() : nullptr;
    return network ? network->GetConnection(index) : nullptr;
}

CAppcGuiDisplay* Display(CAppc* app)
{
    auto* gui = app ? app->GetGui() : nullptr;
    return gui ? gui->GetDisplay() : nullptr;
}

// A picture of the service in menu style (1), not selected.
QImage ServicePicture(ILayoutPictures* pictures, LONG index, IDisplayPattern* pattern)
{
    // The service is called twice with the same arguments: first with no buffer set here, to learn
    // the size, then with a buffer of that size to be filled.
    if (!pictures)
        return {};
    CModuleImage image;
    pictures->GetPicture(index, pattern, 1, FALSE, &image); // asks the size
    // The reported size is checked before memory is set aside for it. The limit of 4096 a side
    // caps the image at 4096 x 4096 x 4 bytes, which is 64 MiB.
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096)
        return {};
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    // The service writes straight into the image's own memory, so out must stay alive and
    // unchanged in size until the second call returns. Capacity counts bytes, not pixels: a 16 x
    // 16 picture gives 1024.
    image.pixels = out.bits();
    image.capacity = static_cast<LONG>(out.sizeInBytes());
    // A new QImage has uninitialised pixels, so a failed fill returns a null image rather than
    // out.
    if (!pictures->GetPicture(index, pattern, 1, FALSE, &image))
        return {};
    return out;
}

} // namespace

// The pointers are kept but not owned, so what they point to must outlive this object.
CTreeMenuState::CTreeMenuState(CAppc* app, CExtC* extension, ILayoutPictures* pictures)
    : m_pApp(app), m_pExtension(extension), m_pPictures(pictures)
{
}

std::string CTreeMenuState::GetServerName(int connection)
{
    auto* c = Connection(m_pApp, connection);
    return c ? c->GetStatus()->GetServerName() : std::string();
}

bool CTreeMenuState::IsConnected(int connection)
{
    // Only the connected state counts; a connection in another state answers false, just as an
    // absent one does.
    auto* c = Connection(m_pApp, connection);
    return c && c->GetStatus()->GetState() == CConnectionStatus::kStateConnected;
}

std::vector<IMenuState::Channel> CTreeMenuState::GetCameras(int connection)
{
    std::vector<Channel> out;
    auto* c = Connection(m_pApp, connection);
    auto* video = c ? c->GetState()->GetVideo() : nullptr;
    if (!video)
        return out;
    // Unavailable cameras are skipped but the index keeps its gaps: with cameras 0 and 2 available
    // the result holds indices 0 and 2 at positions 0 and 1. Callers must use Channel::index, not
    // the position. The on flag has no meaning for cameras and stays false.
    for (int j = 0; j < video->GetCameraCount(); ++j) {
        auto* camera = video->GetCamera(j);
        if (camera && camera->GetState()->IsAvailable())
            out.push_back({j, camera->GetState()->GetName(), false});
    }
    return out;
}

std::vector<IMenuState::Channel> CTreeMenuState::GetSoundChannels(int connection)
{
    std::vector<Channel> out;
    auto* c = Connection(m_pApp, connection);
    auto* audio = c ? c->GetState()->GetAudio() : nullptr;
    if (!audio)
        return out;
    for (int j = 0; j < audio->GetChannelCount(); ++j) {
        auto* channel = audio->GetChannel(j);
        // GetFlagA decides whether the channel is listed at all, GetFlagD whether it is shown as
        // on.
        if (channel && channel->GetState()->GetFlagA())
            out.push_back({j, channel->GetState()->GetName(), channel->GetState()->GetFlagD() != FALSE});
    }
    return out;
}

std::vector<IMenuState::Channel> CTreeMenuState::GetOutputs(int connection)
{
    std::vector<Channel> out;
    auto* c = Connection(m_pApp, connection);
    auto* inout = c ? c->GetState()->GetInout() : nullptr;
    if (!inout)
        return out;
    for (int j = 0; j < inout->GetOutputCount(); ++j) {
        auto* output = inout->GetOutput(j);
        if (output && output->GetState()->IsAvailable())
            out.push_back({j, output->GetState()->GetName(), output->GetState()->GetState() != FALSE});
    }
    return out;
}

bool CTreeMenuState::GetToggleOption()
{
    auto* core = m_pApp ? m_pApp->GetCore() : nullptr;
    auto* network = core ? core->GetNetwork() : nullptr;
    return network && network->GetModel()->GetToggleOption() != 0;
}

std::vector<IMenuState::SavedLayout> CTreeMenuState::GetSavedLayouts()
{
    std::vector<SavedLayout> out;
    if (auto* display = Display(m_pApp))
        for (const auto& layout : display->GetLayoutList()->GetLayouts())
            out.push_back({layout.GetName(), layout.GetPatternIndex()});
    return out;
}

bool CTreeMenuState::IsSpotMonitorEnabled()
{
    auto* display = Display(m_pApp);
    return display && display->GetSpotMonitor()->IsEnabled();
}

std::string CTreeMenuState::GetExtensionText(ExtText which)
{
    // The text starts empty and is returned as it is when there is no extension.
    std::string text;
    auto* ext = m_pExtension;
    if (!ext)
        return text;
    switch (which) {
    case ExtText::ExtraTool: ext->GetExtraCommandCaption(text); break;
    case ExtText::EditSetting: ext->GetEditCommandCaption(text); break;
    case ExtText::ViewTool: ext->GetViewCommandCaption(text); break;
    }
    return text;
}

// The leading :: picks the global function; without it the method would call itself without end.
bool CTreeMenuState::IsTaskbarPresent() { return ::IsTaskbarPresent() != FALSE; }

bool CTreeMenuState::HasUpdateProgram()
{
    std::string folder;
    GetProgramFolder(folder);
    // The disk is asked on each call, so a program added or removed while the client runs is
    // noticed the next time.
    return PathExists((folder + "/UPDATE_C.exe").c_str());
}

std::string CTreeMenuState::GetBrandingValue(const std::string& key) { return ::GetBrandingValue(key); }

int CTreeMenuState::GetClientInt(const char* key, int defaultValue) { return GetZureClientInt(key, defaultValue); }

// Maps the null that stands for the main window to the display's surface. The result can still be
// null when there is no display, so callers check it.
CDisplaySurface* CTreeMenuState::Surface(CDisplaySurface* surface)
{
    if (surface)
        return surface;
    auto* display = Display(m_pApp);
    return display ? display->GetSurface() : nullptr;
}

int CTreeMenuState::GetLayoutCount(CDisplaySurface* surface)
{
    auto* s = Surface(surface);
    return s ? s->GetLayoutCount() : 0;
}

int CTreeMenuState::GetSelectedCamera(CDisplaySurface* surface)
{
    auto* s = Surface(surface);
    return s ? s->GetSelectedCell().camera : -1;
}

int CTreeMenuState::GetPictureFormat(int camera)
{
    // GetSelectedCamera's -1 can arrive here. Without this test -1 / 32 would give connection 0
    // and -1 % 32 camera -1.
    if (camera < 0)
        return -1;
    auto* core = m_pApp ? m_pApp->GetCore() : nullptr;
    auto* network = core ? core->GetNetwork() : nullptr;
    // Splits the id into connection and camera: 70 becomes connection 2, camera 6.
    auto* node = network ? network->GetCamera(camera / 32, camera % 32) : nullptr;
    return node && node->GetSettings() ? node->GetSettings()->GetPictureFormat() : -1;
}

QImage CTreeMenuState::GetLayoutPicture(CDisplaySurface* surface, int layout)
{
    auto* s = Surface(surface);
    if (!s || !m_pPictures)
        return {};
    // The pattern is held in a local because the service receives its address in both calls. Index
    // -1 goes with a given pattern; GetPatternPicture does the reverse, passing an index and no
    // pattern.
    auto pattern = s->GetLayoutPattern(layout);
    return ServicePicture(m_pPictures, -1, &pattern);
}

int CTreeMenuState::GetPatternPictureCount() { return m_pPictures ? m_pPictures->GetPictureCount() : 0; }

QImage CTreeMenuState::GetPatternPicture(int index) { return ServicePicture(m_pPictures, index, nullptr); }
