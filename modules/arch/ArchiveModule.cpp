// The archive module "zemx_module_arch": the factory of the archive objects
// (the client's archive, builder, repair, info) over CArchiveStore, and the
// texts of its results.
#include "modules/arch/ArchiveObjects.h"

#include "framework/DllManager.h"

namespace {

class CArchModule final : public IDllBase {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    BOOL Init() override { return TRUE; }
    void Exit() override {}
    void* GetInterface(const GUID* id) override
    {
        if (!id)
            return nullptr;
        if (*id == IID_IArchiveFactory)
            return static_cast<IArchiveFactory*>(&zarch::GetArchiveFactory());
        if (*id == IID_IErrorTextProvider)
            return static_cast<IErrorTextProvider*>(&zarch::GetErrorTexts());
        return nullptr;
    }
    const WCHAR* GetName() override { return u"Media archive"; }
};

CArchModule g_module;

} // namespace

extern "C" __attribute__((visibility("default"))) IDllBase* GetDllIfBase()
{
    return &g_module;
}
