// A module library for the loader's tests. Each build is one module
// (MODULE_TAG) with the interfaces and faults its definitions ask for. What
// the loader does to it (set-up, Init, Exit, unloading) is appended, one
// line each, to the file named by ZEM_TEST_MODULE_LOG.
#include "framework/DllManager.h"
#include "framework/Md5.h"
#include "framework/ModuleManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Note(const char* what)
{
    const char* path = std::getenv("ZEM_TEST_MODULE_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%d %s\n", MODULE_TAG, what);
        std::fclose(f);
    }
}

// One marker per offered interface: its address is the interface pointer.
int g_interface8;
int g_login;
int g_regional;

// A static object: counting is not needed, the library outlives every use.
class CTestModule final : public IDllBase, public IDllSetValue, public IDllSetCallback, public IDllVersion,
                          public IDllHandshake {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IDllSetValue) {
            *out = static_cast<IDllSetValue*>(this);
            return S_OK;
        }
        if (iid == IID_IDllSetCallback) {
            *out = static_cast<IDllSetCallback*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    BOOL Init() override
    {
        Note("init");
#ifdef INIT_FAILS
        return FALSE;
#else
        return TRUE;
#endif
    }
    void Exit() override { Note("exit"); }
    void* GetInterface(const GUID* id) override
    {
#ifdef OFFER_8
        if (*id == IID_IModuleInterface8)
            return &g_interface8;
#endif
#ifdef OFFER_LOGIN
        if (*id == IID_ILoginModule)
            return &g_login;
#endif
#ifdef OFFER_REGIONAL
        if (*id == IID_IRegionalModule)
            return &g_regional;
#endif
#ifdef MODULE_TYPE
        if (*id == IID_IDllVersion)
            return static_cast<IDllVersion*>(this);
#endif
#ifdef HANDSHAKE
        if (*id == IID_IDllHandshake)
            return static_cast<IDllHandshake*>(this);
#endif
        return nullptr;
    }
    const WCHAR* GetName() override { return kName; }

    void SetValue(LONG value) override { Note(("value " + std::to_string(value)).c_str()); }
    void SetCallback(IDllLoadSink* callback) override { Note(callback ? "callback" : "no callback"); }

#ifdef MODULE_TYPE
    LONG GetType() override { return MODULE_TYPE; }
    DWORD GetVersion() override { return MODULE_VERSION; }
#else
    LONG GetType() override { return 0; }
    DWORD GetVersion() override { return 0; }
#endif

    void Answer(const BYTE* challenge, BYTE answer[16]) override
    {
        // Knows the installation's secret through the environment of the test.
        const char* secret = std::getenv("ZEM_TEST_MODULE_SECRET");
        // The digest every genuine module computes: the challenge without its
        // closing zero, the key, the secret.
        const std::string key = "module-key";
        const std::string s = secret ? secret : "";
        CMd5 md5;
        md5.Update(challenge, kHandshakeChallengeSize - 1);
        md5.Update(key.data(), key.size());
        md5.Update(s.data(), s.size());
        md5.Final(answer);
    }

private:
    static constexpr const WCHAR* kName = MODULE_TAG == 1 ? u"Module A" : MODULE_TAG == 2 ? u"Module B" : u"Module";
};

CTestModule g_module;

struct UnloadNote {
    ~UnloadNote() { Note("unloaded"); }
} g_unloadNote;

} // namespace

#ifndef NO_ENTRY
extern "C" __attribute__((visibility("default"))) IDllBase* GetDllIfBase()
{
#ifdef NULL_BASE
    return nullptr;
#else
    return &g_module;
#endif
}
#endif
