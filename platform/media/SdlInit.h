#pragma once
// Every start of an SDL subsystem (audio, joystick) goes through here. SDL
// would otherwise put in SIGINT and SIGTERM handlers of its own, which only
// queue a quit event that none of our programs reads: a program with sound
// or a joystick could then no longer be ended by SIGTERM or Ctrl-C. Any
// thread; callers keep SDL's own rule that starts and stops do not race.

#include <cstdint>

bool InitSdlSubsystem(std::uint32_t flags);
