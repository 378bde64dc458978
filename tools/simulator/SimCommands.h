#pragma once
// The commands of the zem_simulator program's console: one line in, one
// answer out ("ok", the text asked for, or what was wrong with the line).
// Typed by hand for demos, and scripted in tests.

#include "tools/simulator/Simulator.h"

#include <string>

namespace zem::sim {

extern const char* const kCommandHelp;

std::string RunCommand(Simulator& sim, const std::string& line);

} // namespace zem::sim
