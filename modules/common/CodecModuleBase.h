#pragma once
// The frame of a codec module library: the one IDllBase object the library
// exports through "GetDllIfBase", its version interface (type 3, the codec
// modules' type) and its codec factory. Each library defines one
// CCodecModule<...> object with static storage; none of these objects is
// reference counted (they live as long as the library).

#include "framework/DllManager.h"
#include "framework/interfaces/CodecModule.h"

#include <atomic>

namespace zemx {

// A reference count for the codec objects the factories make.
template <typename Interface>
class TRefCounted : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~TRefCounted() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

// Objects with static storage: counting does nothing.
template <typename Interface>
class TStaticObject : public Interface {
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
};

class CCodecModuleVersion final : public TStaticObject<IDllVersion> {
public:
    explicit CCodecModuleVersion(DWORD version) : m_version(version) {}
    LONG GetType() override { return kCodecModuleType; }
    DWORD GetVersion() override { return m_version; }

private:
    DWORD m_version;
};

// The module: answers the version id and factoryId with factory.
class CCodecModule final : public TStaticObject<IDllBase> {
public:
    CCodecModule(const WCHAR* name, DWORD version, const IID& factoryId, void* factory)
        : m_name(name), m_version(version), m_factoryId(factoryId), m_factory(factory)
    {
    }
    BOOL Init() override { return TRUE; }
    void Exit() override {}
    void* GetInterface(const GUID* id) override
    {
        if (!id)
            return nullptr;
        if (*id == IID_IDllVersion)
            return static_cast<IDllVersion*>(&m_version);
        if (*id == m_factoryId)
            return m_factory;
        return nullptr;
    }
    const WCHAR* GetName() override { return m_name; }

private:
    const WCHAR* m_name;
    CCodecModuleVersion m_version;
    IID m_factoryId;
    void* m_factory; // the factory interface itself
};

} // namespace zemx

#define ZEMX_EXPORT extern "C" __attribute__((visibility("default")))
