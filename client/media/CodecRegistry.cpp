/*
 * Keeps two fixed arrays indexed by codec id, one for video and one for sound, and uses them to
 * reach the factory that makes a decoder or encoder. Registration asks the modules for their
 * factory interface and stores the pointer under the ids the factory lists. The Create functions
 * look the id up again through the getters. Both arrays share the same templates for filling and
 * lookup.
 */
#include "client/media/CodecRegistry.h"

#include "framework/DllManager.h"

#include <array>

namespace {

// The id is the index, so each array needs one slot more than its highest id: 51 for video ids 0
// to 50.
std::array<IVideoCodecFactory*, kMaxVideoCodecId + 1> g_videoFactories{};
std::array<ISoundCodecFactory*, kMaxSoundCodecId + 1> g_soundFactories{};

template <typename Factory, size_t N>
void AddFactory(std::array<Factory*, N>& slots, Factory* factory)
{
    // Register passes on the GetInterface result unchecked; a module without this interface ends
    // here.
    if (!factory)
        return;
    const LONG count = factory->GetCodecCount();
    for (LONG i = 0; i < count; ++i) {
        const LONG id = factory->GetCodecId(i);
        if (id >= 0 && static_cast<size_t>(id) < N)
            slots[static_cast<size_t>(id)] = factory;
    }
}

template <typename Factory, size_t N>
Factory* Lookup(const std::array<Factory*, N>& slots, LONG codecId)
{
    // N comes from the array itself, so each registry keeps its own limit: for sound, 60 reads the
    // last slot while 61 and -1 give null.
    if (codecId < 0 || static_cast<size_t>(codecId) >= N)
        return nullptr;
    return slots[static_cast<size_t>(codecId)];
}

template <typename Factory, size_t N>
void Register(std::array<Factory*, N>& slots, const IID& iid, IDllBase* const* modules, int count)
{
    slots.fill(nullptr);
    for (int i = 0; modules && i < count; ++i) {
        // The cast checks nothing at run time. iid must name the same interface as Factory, and
        // the two callers below keep that pairing.
        if (modules[i])
            AddFactory(slots, static_cast<Factory*>(modules[i]->GetInterface(&iid)));
    }
}

} // namespace

void ClearVideoCodecRegistry() { g_videoFactories.fill(nullptr); }
void ClearSoundCodecRegistry() { g_soundFactories.fill(nullptr); }

void RegisterVideoCodecs(IDllBase* const* modules, int count)
{
    Register(g_videoFactories, IID_IVideoCodecFactory, modules, count);
}

void RegisterSoundCodecs(IDllBase* const* modules, int count)
{
    Register(g_soundFactories, IID_ISoundCodecFactory, modules, count);
}

void AddVideoCodecFactory(IVideoCodecFactory* factory) { AddFactory(g_videoFactories, factory); }
void AddSoundCodecFactory(ISoundCodecFactory* factory) { AddFactory(g_soundFactories, factory); }

IVideoCodecFactory* GetVideoCodecFactory(LONG codecId) { return Lookup(g_videoFactories, codecId); }
ISoundCodecFactory* GetSoundCodecFactory(LONG codecId) { return Lookup(g_soundFactories, codecId); }

IVideoCodecObject* CreateVideoDecoder(LONG codecId, LONG width, LONG height, LONG extra)
{
    IVideoCodecFactory* factory = GetVideoCodecFactory(codecId);
    // The id is passed on because one factory can sit in several slots and has to know which codec
    // is wanted.
    return factory ? factory->CreateDecoder(codecId, width, height, extra) : nullptr;
}

ISoundCodecObject* CreateSoundDecoder(LONG codecId, LONG parameter)
{
    ISoundCodecFactory* factory = GetSoundCodecFactory(codecId);
    return factory ? factory->CreateDecoder(codecId, parameter) : nullptr;
}

ISoundCodecObject* CreateSoundEncoder(LONG codecId, LONG parameter)
{
    ISoundCodecFactory* factory = GetSoundCodecFactory(codecId);
    return factory ? factory->CreateEncoder(codecId, parameter) : nullptr;
}
