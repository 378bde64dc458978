#pragma once
// The two process-wide codec registries: codec id -> the factory of the
// module library that serves it. Video ids 0..50, sound ids 0..60. The
// registries hold no references: a factory lives as long as its library
// stays loaded, and the application clears the registries before it unloads
// the libraries.
//
// Threads: filled and cleared on the GUI thread while no video or sound
// thread runs; read from any thread in between. Not locked.

#include "framework/interfaces/CodecModule.h"

struct IDllBase;

inline constexpr LONG kMaxVideoCodecId = 50;
inline constexpr LONG kMaxSoundCodecId = 60;

void ClearVideoCodecRegistry();
void ClearSoundCodecRegistry();

// Empties the slots, then enters the factory of every module that offers one
// under each id it lists (ids outside the range are skipped; later modules
// and later indexes win).
void RegisterVideoCodecs(IDllBase* const* modules, int count);
void RegisterSoundCodecs(IDllBase* const* modules, int count);

// Enters one factory's ids without clearing first (the module walk above,
// and in-process factories of tests and tools).
void AddVideoCodecFactory(IVideoCodecFactory* factory);
void AddSoundCodecFactory(ISoundCodecFactory* factory);

// The factory in the slot, or null.
IVideoCodecFactory* GetVideoCodecFactory(LONG codecId);
ISoundCodecFactory* GetSoundCodecFactory(LONG codecId);

// A new codec object (one reference) or null for an id without a factory or
// a factory that makes nothing.
IVideoCodecObject* CreateVideoDecoder(LONG codecId, LONG width, LONG height, LONG extra);
ISoundCodecObject* CreateSoundDecoder(LONG codecId, LONG parameter);
ISoundCodecObject* CreateSoundEncoder(LONG codecId, LONG parameter);
