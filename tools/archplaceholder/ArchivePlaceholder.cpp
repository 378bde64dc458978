// The placeholder of the archive module: its factory makes an object that
// answers nothing but IUnknown, so a client that opens its media archive
// through it finds no archive and runs on without one.

#include "framework/ModuleManager.h"

#include <atomic>

// C linkage keeps the exported name unmangled so it can be looked up at run time, and default
// visibility exports it even when the build hides symbols.
#define ZEMX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Must live on the heap, as the last Release deletes it. It starts with one reference, which
// belongs to the caller of CreateArchive.
class CNoArchive final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknownPlaceholder()) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local because m_refs is gone after the delete; the atomic decrement gives zero
        // to just one thread.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    static const IID& IID_IUnknownPlaceholder()
    {
        static constexpr IID id = GuidLiteral("00000000-0000-0000-c000-000000000046");
        return id;
    }
    std::atomic<ULONG> m_refs{1};
};

// A member of the static module and not a heap object, so its counts are constant and Release
// frees nothing.
class CFactory final : public IArchiveFactory {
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
    IUnknown* CreateArchive(LONG, IUnknown*) override { return new CNoArchive; }
};

class CModule final : public IDllBase {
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
        // Cast before the conversion to void*, so the caller can turn the result straight back
        // into an IArchiveFactory pointer. A null or other id gives null.
        return id && *id == IID_IArchiveFactory ? static_cast<IArchiveFactory*>(&m_factory) : nullptr;
    }
    const WCHAR* GetName() override { return u"zemx_module_arch"; }

private:
    CFactory m_factory;
};
CModule g_module;

} // namespace

ZEMX_EXPORT IDllBase* GetDllIfBase()
{
    return &g_module;
}
