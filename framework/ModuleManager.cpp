/*
 * Loads the module libraries, caches the interfaces found in them and creates the archive object
 * through the archive factory. Load delegates to LoadFrom, and Unload undoes its work in reverse
 * dependency order. The cached pointers are valid only while the libraries stay loaded.
 */
#include "framework/ModuleManager.h"

void CModuleBase::Assign(IDllBase* const* modules, int count)
{
    // A negative count is treated as 0 and leaves the list empty.
    m_modules.assign(modules, modules + std::max(count, 0));
}

IDllBase* CModuleBase::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_modules[static_cast<size_t>(index)] : nullptr;
}

CModuleManager::CModuleManager()
{
    // m_dlls is a member, not a heap object of its own, so its last Release must not delete it.
    m_dlls.SetDeleteOnLastRelease(FALSE);
}

// The body runs before m_dlls is destroyed, so the archive is released first.
CModuleManager::~CModuleManager()
{
    if (m_archive)
        m_archive->Release();
}

int CModuleManager::Load(IUnknown* frameAllocator)
{
    return LoadFrom(m_dlls.GetFolder(), frameAllocator);
}

int CModuleManager::LoadFrom(const std::string& folder, IUnknown* frameAllocator)
{
    // No version check and no progress reports for the module set.
    m_dlls.LoadByMask(folder.c_str(), "zemx_module_*.so", 0, 0, nullptr, -1);
    std::vector<IDllBase*> modules(static_cast<size_t>(m_dlls.GetCount()));
    m_dlls.GetModules(modules.data(), static_cast<int>(modules.size()));
    m_base.Assign(modules.data(), static_cast<int>(modules.size()));

    // An interface that is not found stays null without making the load fail.
    m_archiveFactory = static_cast<IArchiveFactory*>(m_dlls.FindInterface(&IID_IArchiveFactory));
    m_messageBox = m_dlls.FindInterface(&IID_IMessageBoxModule);
    m_login = m_dlls.FindInterface(&IID_ILoginModule);
    m_interface8 = m_dlls.FindInterface(&IID_IModuleInterface8);
    m_interface9 = m_dlls.FindInterface(&IID_IModuleInterface9);
    m_regional = m_dlls.FindInterface(&IID_IRegionalModule);
    m_interface11 = m_dlls.FindInterface(&IID_IModuleInterface11);

    if (m_archiveFactory) {
        IUnknown* archive = m_archiveFactory->CreateObject(kArchiveKindClient, frameAllocator);
        // The new archive is created before the old one is released, and replaces it even when
        // creation returned null.
        if (m_archive)
            m_archive->Release();
        m_archive = archive;
    }
    // Set even when no module was found, so IsLoaded tells only that a load has run.
    m_loaded = TRUE;
    return 1;
}

void CModuleManager::ClearInterfaces()
{
    m_archiveFactory = nullptr;
    m_messageBox = m_login = m_interface8 = m_interface9 = m_regional = m_interface11 = nullptr;
}

int CModuleManager::Unload()
{
    // The archive object belongs to a module: it goes before the libraries.
    if (m_archive) {
        m_archive->Release();
        m_archive = nullptr;
    }
    m_dlls.UnloadAll();
    m_base.Clear();
    ClearInterfaces();
    m_loaded = FALSE;
    return 1;
}

bool RequiredModuleInterfacesPresent(IDllManager& dlls, const std::vector<IID>& ids, IID* missing)
{
    // Stops at the first id not found; an empty list counts as present, and *missing is untouched
    // on success.
    for (const IID& id : ids) {
        if (!dlls.FindInterface(&id)) {
            if (missing)
                *missing = id;
            return false;
        }
    }
    return true;
}
