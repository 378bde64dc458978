#pragma once
// CArchiveWorkspace: what the build page, the wizards, the path selection
// and the operations share for one archive: the configuration the user
// edits, the wizards' choices, the three flags that link the steps of the
// build wizard, and the module's info, builder and repair objects.
//
// The archive's index folder is registered as the string "path" of the key
// "archives" below the server's settings root (archive type 1) or the
// client's (type 2); the client finds its archive there. Type 0 registers
// nothing. Registry failures are silent: reading gives an empty path.
//
// GUI thread only.

#include "archive/core/ArchiveConfig.h"
#include "framework/ComPtr.h"

#include <string>

enum ArchiveType : int {
    kArchiveTypeNone = 0,
    kArchiveTypeServer = 1,
    kArchiveTypeClient = 2,
};

class CArchiveWorkspace {
public:
    // The objects are made at once (info, builder, repair); any may be
    // missing, and all are without a factory.
    CArchiveWorkspace(IArchiveFactory* factory, IUnknown* frameAllocator, int archiveType,
                      CArchiveSettings settings = CArchiveSettings());
    ~CArchiveWorkspace();
    CArchiveWorkspace(const CArchiveWorkspace&) = delete;
    CArchiveWorkspace& operator=(const CArchiveWorkspace&) = delete;

    int GetArchiveType() const { return m_archiveType; }
    IArchiveInfo* GetInfo() const { return m_info.Get(); }
    IArchiveBuilder* GetBuilder() const { return m_builder.Get(); }
    IArchiveRepair* GetRepair() const { return m_repair.Get(); }

    CArchiveConfig& Config() { return m_config; }
    const CArchiveConfig& Config() const { return m_config; }
    CArchiveSettings& Settings() { return m_settings; }

    int GetFailed() const { return m_failed; }
    void SetFailed(int flag) { m_failed = flag; }
    int GetProceed() const { return m_proceed; }
    void SetProceed(int flag) { m_proceed = flag; }
    int GetFastAllocation() const { return m_fastAllocation; }
    void SetFastAllocation(int flag) { m_fastAllocation = flag; }
    void ResetRunFlags() { m_failed = m_proceed = m_fastAllocation = 0; }

    // The registered index folder; empty for type 0 or when none is set.
    std::string GetArchivesPath() const;
    void GetArchivesPath(std::string& path) const { path = GetArchivesPath(); }
    void SetArchivesPath(const std::string& path) const;

    // Reads the archive at path into the configuration when it has at least
    // one location; false (configuration untouched) otherwise.
    bool OpenAt(const std::string& path);

private:
    int m_archiveType;
    int m_failed = 0;
    int m_proceed = 0;
    int m_fastAllocation = 0;
    CArchiveSettings m_settings;
    CArchiveConfig m_config;
    // Released in the reverse order: builder, repair object, info object.
    TComPtr<IArchiveInfo> m_info;
    TComPtr<IArchiveRepair> m_repair;
    TComPtr<IArchiveBuilder> m_builder;
};

// The module's object of that kind asked for the interface; null when the
// factory is missing, makes nothing or the object lacks the interface.
template <class T>
TComPtr<T> CreateArchiveObject(IArchiveFactory* factory, IUnknown* frameAllocator, LONG kind, REFIID iid)
{
    if (!factory)
        return {};
    IUnknown* object = factory->CreateObject(kind, frameAllocator);
    if (!object)
        return {};
    void* itf = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &itf);
    object->Release();
    if (FAILED(hr) || !itf)
        return {};
    return TComPtr<T>::Adopt(static_cast<T*>(itf));
}
