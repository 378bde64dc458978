#include "platform/sys/Library.h"

#include "platform/base/Errors.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

thread_local std::string t_loaderMessage;

// LeakSanitizer looks for blocks no pointer reaches when the process ends.
// A library that keeps blocks in its globals for the process's life (the
// codec libraries' own dependencies do) and is unloaded before then takes
// those pointers with it: its blocks read as leaks from "<unknown module>",
// a report that names nobody and that no suppression can name. Under
// AddressSanitizer a freed library therefore stays mapped (RTLD_NODELETE:
// its destructors run at exit); everywhere else FreeLibrary unloads it.
#if defined(__SANITIZE_ADDRESS__)
#define ZEM_KEEP_LIBRARIES_MAPPED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEM_KEEP_LIBRARIES_MAPPED 1
#endif
#endif
#ifdef ZEM_KEEP_LIBRARIES_MAPPED
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

void NoteLoaderError(DWORD error)
{
    const char* msg = dlerror();
    t_loaderMessage = msg ? msg : "";
    SetLastError(error);
}

} // namespace

HMODULE LoadLibraryA(const char* path)
{
    if (!path || path[0] != '/') {
        t_loaderMessage = "not an absolute path";
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    struct stat st{};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        t_loaderMessage = std::string(path) + ": no such file";
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (!handle) {
        NoteLoaderError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module || dlclose(module) != 0) {
        NoteLoaderError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(module, name);
    if (!sym) {
        NoteLoaderError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

std::string GetLastLoaderMessage() { return t_loaderMessage; }

bool FreeLibraryUnmaps() { return kKeepMapped == 0; }
