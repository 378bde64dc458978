#pragma once
// The per-user folder for rendezvous files between the programs (mutex lock
// files, the window-message sockets): $XDG_RUNTIME_DIR/zemora, or
// /tmp/zem-<uid> when the session has none. Created with mode 0700 and
// refused when it is not the user's own, so that another user cannot plant
// files there.

#include <string>
#include <string_view>

namespace zem::sys {

// The folder with the given sub-folder, created when missing; empty when it
// cannot be made safely.
std::string RuntimeSubDir(std::string_view sub);

// A name turned into one safe file-name component: letters, digits, blank,
// '.', '-' and '_' stay, every other byte becomes %XX. Distinct names stay distinct.
std::string EscapeFileName(std::string_view name);

} // namespace zem::sys
