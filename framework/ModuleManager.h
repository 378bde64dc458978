#pragma once
// The application's module set: CModuleManager loads zemx_module_*.so from
// the program's "libs" folder through an embedded CDllManager, looks up the
// seven interfaces the client uses and has the archive module make the
// client's archive object. Which missing interfaces are fatal is the
// caller's decision (RequiredModuleInterfacesPresent helps it decide).
//
// GUI thread, at start and exit. After Unload the interface pointers are
// gone and must not be used.

#include "framework/DllManager.h"
#include "framework/interfaces/ArchiveModule.h"

#include <vector>

// Ids the modules answer (their operations belong to their users).
inline constexpr IID IID_IMessageBoxModule = GuidLiteral("274cf2fd-a46d-4546-a3ab-7c944bcf03a5");
inline constexpr IID IID_ILoginModule = GuidLiteral("0c903693-1b75-4573-b029-4e3de4f89ab0");
inline constexpr IID IID_IModuleInterface8 = GuidLiteral("859b1710-0c9f-4777-804d-700cc8de9452");
inline constexpr IID IID_IModuleInterface9 = GuidLiteral("09a79e3c-c516-45c9-af21-5142faef362c");
inline constexpr IID IID_IRegionalModule = GuidLiteral("1377fc44-a396-4096-9766-19ad20602917");
inline constexpr IID IID_IModuleInterface11 = GuidLiteral("2611b0b1-adae-4e2a-a805-69824c298fa0");

// The loaded modules' IDllBase pointers, in load order.
class CModuleBase {
public:
    void Assign(IDllBase* const* modules, int count);
    void Clear() { m_modules.clear(); }
    int GetCount() const { return static_cast<int>(m_modules.size()); }
    IDllBase* GetAt(int index) const;
    const std::vector<IDllBase*>& Modules() const { return m_modules; }

private:
    std::vector<IDllBase*> m_modules;
};

class CModuleManager {
public:
    CModuleManager();
    virtual ~CModuleManager();
    CModuleManager(const CModuleManager&) = delete;
    CModuleManager& operator=(const CModuleManager&) = delete;

    // Loads the module set from folder (default: the program's libs folder).
    virtual int Load(IUnknown* frameAllocator);
    int LoadFrom(const std::string& folder, IUnknown* frameAllocator);
    virtual int Unload();
    BOOL IsLoaded() const { return m_loaded; }

    IUnknown* GetArchive() const { return m_archive; }
    IArchiveFactory* GetArchiveFactory() const { return m_archiveFactory; }
    void* GetMessageBoxModule() const { return m_messageBox; }
    void* GetLoginModule() const { return m_login; }
    void* GetModuleInterface8() const { return m_interface8; }
    void* GetModuleInterface9() const { return m_interface9; }
    void* GetRegionalModule() const { return m_regional; }
    void* GetModuleInterface11() const { return m_interface11; }
    CModuleBase& GetModuleBase() { return m_base; }
    CDllManager& GetDllManager() { return m_dlls; }

private:
    void ClearInterfaces();

    CModuleBase m_base;
    CDllManager m_dlls;
    IArchiveFactory* m_archiveFactory = nullptr;
    void* m_messageBox = nullptr;
    void* m_login = nullptr;
    void* m_interface8 = nullptr;
    void* m_interface9 = nullptr;
    void* m_regional = nullptr;
    void* m_interface11 = nullptr;
    IUnknown* m_archive = nullptr;
    BOOL m_loaded = FALSE;
};

// Whether every id is offered by some loaded module of the manager; the
// first missing one goes to *missing.
bool RequiredModuleInterfacesPresent(IDllManager& dlls, const std::vector<IID>& ids, IID* missing = nullptr);
