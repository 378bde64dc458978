/*
 * Loads two sets of shared libraries by file mask, hands their modules to the codec registries and
 * takes both down again. Load fills the sets and copies their module pointers into vectors for
 * registration. Unload works in the opposite order, registries before libraries, and the
 * destructor runs it too.
 */
#include "client/media/CodecLibraries.h"

#include "client/media/CodecRegistry.h"
#include "framework/interfaces/CodecModule.h"

#include <vector>

namespace {

constexpr const char* kSoundMask = "zemx_sound_*.so";
constexpr const char* kVideoMask = "zemx_video_*.so";
// Passed on to each module's value interface, as for every module set.
constexpr LONG kModuleValue = -1;

std::vector<IDllBase*> ModulesOf(CDllManager& set)
{
    // The buffer is sized from the count and then cut to what GetModules returns: a count of 3 and
    // a result of 2 leave 2 entries.
    std::vector<IDllBase*> modules(static_cast<size_t>(set.GetCount()));
    if (!modules.empty())
        modules.resize(static_cast<size_t>(set.GetModules(modules.data(), static_cast<int>(modules.size()))));
    return modules;
}

} // namespace

CCodecLibraries::CCodecLibraries()
{
    m_sound.SetName("sound codecs");
    m_video.SetName("video codecs");
}

CCodecLibraries::~CCodecLibraries() { Unload(); }

void CCodecLibraries::Load(const std::string& folder)
{
    const std::string from = folder.empty() ? CDllManager::DefaultModuleFolder() : folder;
    m_sound.LoadByMask(from.c_str(), kSoundMask, kCodecModuleType, kCodecModuleMinVersion, nullptr, kModuleValue);
    m_video.LoadByMask(from.c_str(), kVideoMask, kCodecModuleType, kCodecModuleMinVersion, nullptr, kModuleValue);
    const std::vector<IDllBase*> video = ModulesOf(m_video);
    const std::vector<IDllBase*> sound = ModulesOf(m_sound);
    // An empty set is passed as null and 0. Registration still empties its slots then, so no
    // factory from an earlier Load stays behind.
    RegisterVideoCodecs(video.empty() ? nullptr : video.data(), static_cast<int>(video.size()));
    RegisterSoundCodecs(sound.empty() ? nullptr : sound.data(), static_cast<int>(sound.size()));
}

void CCodecLibraries::Unload()
{
    // The registries point into the libraries: empty them first.
    ClearSoundCodecRegistry();
    ClearVideoCodecRegistry();
    // A set that is not loaded is skipped, which lets the destructor run after an explicit Unload.
    if (m_sound.IsLoaded())
        m_sound.UnloadAll();
    if (m_video.IsLoaded())
        m_video.UnloadAll();
}

bool CheckCodecLibraries(CCodecLibraries& libraries, std::string& message)
{
    if (libraries.GetSoundSet().GetCount() > 0 && libraries.GetVideoSet().GetCount() > 0) {
        message.clear();
        return true;
    }
    message = kCodecLibrariesMissingText;
    return false;
}
