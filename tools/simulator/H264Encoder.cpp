/*
 * Encodes pictures to H.264 through a shared library loaded at run time. One table of three
 * function pointers serves the whole process, and each encoder object pairs it with an encoder
 * handle of its own. Encode yields data only after a successful Open; Close, a further Open or
 * destruction gives the handle back to the library.
 */
#include "tools/simulator/H264Encoder.h"

#include "tools/simulator/h264/H264Module.h"
#include "BuildPaths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace zem::sim {

namespace {

struct H264Module {
    ZemSimH264OpenFn open = nullptr;
    ZemSimH264EncodeFn encode = nullptr;
    ZemSimH264CloseFn close = nullptr;
};

// The folder of the running program, with its slash.
std::string ProgramFolder()
{
    char path[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    std::string s(path, static_cast<std::size_t>(n));
    // "/opt/sim/run" gives "/opt/sim/".
    return s.substr(0, s.rfind('/') + 1);
}

// Loaded once, by absolute path: where the build put it, else beside the
// program. Never unloaded (encoders may outlive any one owner).
const H264Module* LoadModule()
{
    static H264Module module;
    static bool loaded = false;
    static std::once_flag once;
    // Runs a single time even when several threads open encoders at once. A failed load is
    // remembered too: later calls return null without trying again.
    std::call_once(once, [] {
        void* handle = dlopen(kSimH264Module, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            handle = dlopen((ProgramFolder() + "libzem_sim_h264.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "simulator: no H.264 encoder module: %s\n", dlerror());
            return;
        }
        module.open = reinterpret_cast<ZemSimH264OpenFn>(dlsym(handle, "ZemSimH264Open"));
        module.encode = reinterpret_cast<ZemSimH264EncodeFn>(dlsym(handle, "ZemSimH264Encode"));
        module.close = reinterpret_cast<ZemSimH264CloseFn>(dlsym(handle, "ZemSimH264Close"));
        // The table counts as loaded only when all three symbols were found, so callers need no
        // check of each pointer.
        loaded = module.open && module.encode && module.close;
    });
    return loaded ? &module : nullptr;
}

} // namespace

struct H264Encoder::Impl {
    const H264Module* module = nullptr;
    ZemSimH264* encoder = nullptr;
    int width = 0;
    int height = 0;

    // A non-null encoder implies a non-null module, because Open stores the module first.
    ~Impl()
    {
        if (encoder)
            module->close(encoder);
    }
};

H264Encoder::H264Encoder() = default;
H264Encoder::~H264Encoder() = default;

bool H264Encoder::IsOpen() const { return m_impl && m_impl->encoder; }

void H264Encoder::Close() { m_impl.reset(); }

bool H264Encoder::Open(int width, int height, int fps, int gop)
{
    // Replacing the Impl closes an encoder left from an earlier Open. If opening fails, the Impl
    // stays with a null encoder, which IsOpen reports as closed.
    m_impl = std::make_unique<Impl>();
    m_impl->module = LoadModule();
    if (!m_impl->module)
        return false;
    m_impl->encoder = m_impl->module->open(width, height, fps, gop);
    m_impl->width = width;
    m_impl->height = height;
    return m_impl->encoder != nullptr;
}

Bytes H264Encoder::Encode(const YuvPicture& pic, bool forceKey, bool& key)
{
    key = false;
    // The module gets bare plane pointers, so a picture of another size than the one opened must
    // be turned away here.
    if (!IsOpen() || pic.width != m_impl->width || pic.height != m_impl->height)
        return {};
    Bytes out;
    int isKey = 0;
    // Captures nothing, so it converts to a plain function pointer; the output buffer travels
    // through the context argument. Data is appended, so several calls for one picture join up in
    // order.
    auto sink = [](void* context, const std::uint8_t* data, int size) {
        auto* bytes = static_cast<Bytes*>(context);
        bytes->insert(bytes->end(), data, data + size);
    };
    if (!m_impl->module->encode(m_impl->encoder, pic.y.data(), pic.u.data(), pic.v.data(), forceKey ? 1 : 0,
                                &isKey, sink, &out))
        return {};
    key = isKey != 0;
    return out;
}

} // namespace zem::sim
