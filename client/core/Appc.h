#pragma once
// The root of the application object tree ("appc") and the holder through
// which the whole program reaches it.
//
// The root owns the core and gui branches and the application services (the
// task scheduler thread and the processor pool). It is the only node with
// real interface behaviour: it answers IUnknown, IAppObject and IApp and
// counts references, but its count never ends its life (the holder owns it).
//
// The holder builds the whole tree in its constructor, makes itself the
// program-wide entry (GetAppCoreHolder) and creates the application's
// extension (the e-map) on the root, whose channels the control sockets then
// make. Its settings operations call the extension first, then the tree.
// Everything here runs on the GUI thread.

#include "client/core/AppObject.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcGui.h"
#include "client/core/ExtC.h"
#include "framework/AppImpl.h"

#include <functional>
#include <memory>

class CAppc : public TComImpl<IAppObject, IApp> {
public:
    explicit CAppc(CAppEnvironment* environment);
    ~CAppc() override;

    // IAppObject
    const WCHAR* GetName() override { return u"appc"; }
    IAppObject* GetParent() override { return nullptr; }
    // Services first, then the core and the gui.
    BOOL Init() override;
    // The gui and the core, then the services.
    BOOL Uninit() override;
    BOOL IsInitialized() override { return m_bInitialized; }
    BOOL Load(const WCHAR* path) override { return m_children.LoadAll(path); }
    BOOL Save(const WCHAR* path) override { return m_children.SaveAll(path); }
    int GetChildCount() override { return m_children.GetCount(); }
    IAppObject* GetChild(int index) override { return m_children.GetAt(index); }

    // IApp
    IAppLog* GetLog() override;
    CTaskThreadPool* GetThreadPool() override;
    CTaskSchedulerThread* GetTaskScheduler() override;
    IFrameAllocator* GetFrameAllocator() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    CModuleManager* GetModuleManager();
    CAppcGui* GetGui() { return m_pGui.get(); }
    CAppcCore* GetCore() { return m_pCore.get(); }
    IApp* GetApp() { return this; }

private:
    BOOL m_bInitialized = FALSE;
    CAppEnvironment* m_pEnvironment;
    std::unique_ptr<CAppcGui> m_pGui;
    std::unique_ptr<CAppcCore> m_pCore;
    CAppImpl m_app;
    CAppObjectList m_children;
};

// Makes the extension on the finished tree; null makes none.
using AppcExtensionFactory = std::function<std::unique_ptr<CExtC>(CAppc* host)>;
void SetAppcExtensionFactory(AppcExtensionFactory factory);

class CAppcHolder {
public:
    explicit CAppcHolder(CAppEnvironment* environment);
    ~CAppcHolder();
    CAppcHolder(const CAppcHolder&) = delete;
    CAppcHolder& operator=(const CAppcHolder&) = delete;

    BOOL Init() { return m_appc.Init(); }
    BOOL Uninit() { return m_appc.Uninit(); }
    // Always 1.
    BOOL LoadDefaultSettings();
    BOOL SaveDefaultSettings();
    BOOL LoadSettingsSet(int number);
    BOOL SaveSettingsSet(int number);
    // Removes the keys "%04d" and "set%03d" of the set below the settings
    // root; 1 only when both existed and were deleted.
    BOOL DeleteSettingsSet(int number);

    CAppc* GetAppc() { return &m_appc; }
    CExtC* GetExtension() { return m_pExtension.get(); }

private:
    std::unique_ptr<CExtC> m_pExtension;
    CAppc m_appc;
};

// The program-wide entry into the tree; null before the holder exists and
// after it is gone.
CAppcHolder* GetAppCoreHolder();
// "set%03d" of the number, the path a settings set's load and save hand the
// root.
std::u16string SettingsSetPath(int number);
