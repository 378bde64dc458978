#pragma once
// Shared libraries of the system's modules, loaded by absolute path only: a
// bare or relative name is refused, so that no search path or current
// folder can slip another library in. Libraries are loaded with
// RTLD_NOW | RTLD_LOCAL, so a module's missing symbol fails the load rather
// than a later call, and modules cannot see each other's symbols.
//
// Errors (GetLastError): ERROR_INVALID_PARAMETER for a path that is not
// absolute, ERROR_MOD_NOT_FOUND (126) for a library that cannot be found or
// loaded, ERROR_PROC_NOT_FOUND (127) for a missing export. The loader's own
// message for the last failure of the calling thread is kept for logs.

#include "platform/base/Types.h"

#include <string>

using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
// The calling thread's last loader message (dlerror), empty when none.
std::string GetLastLoaderMessage();
// Whether FreeLibrary unmaps the library, running its destructors then.
// Not in AddressSanitizer builds: there a freed library stays mapped until
// the process ends, so that LeakSanitizer sees the blocks its globals still
// hold and can name its frames (Library.cpp).
bool FreeLibraryUnmaps();

// Typed look-up of an export: GetProcAddressAs<IDllBase* (*)()>(module, "GetDllIfBase").
template <typename Fn>
Fn GetProcAddressAs(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}
