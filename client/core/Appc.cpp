/*
 * Forms the root of the object tree and the holder that owns it. The root has two branches, core
 * and GUI, and passes Init, Uninit, Load and Save through its child list. The holder publishes
 * itself through a global pointer, creates the optional extension and starts each settings pass,
 * calling the extension before the tree. Teardown runs in a fixed order, because control sockets
 * can hold channels that lead into the extension.
 */
#include "client/core/Appc.h"

#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "framework/SettingsRoot.h"
#include "platform/reg/Registry.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<CAppcHolder*> g_pAppCore{nullptr};
std::mutex g_factoryLock;
AppcExtensionFactory g_extensionFactory; // guarded by g_factoryLock

// Deletes one key below the settings root with its tree; false when it was
// not there or could not be deleted.
bool DeleteRootSubkey(const char* subkey)
{
    HKEY hive = nullptr;
    std::string path;
    GetSettingsRoot(hive, path);
    return SHDeleteKeyA(hive, (path + "\\" + subkey).c_str()) == ERROR_SUCCESS;
}

} // namespace

CAppc::CAppc(CAppEnvironment* environment)
    : m_pEnvironment(environment), m_pGui(std::make_unique<CAppcGui>(this, environment)),
      m_pCore(std::make_unique<CAppcCore>(this, environment)), m_app(environment ? environment->pLog : nullptr)
{
    // The count never ends the root's life: the holder owns it.
    SetDeleteOnLastRelease(FALSE);
    // This order decides the passes: core is initialised and loaded before the GUI, and
    // uninitialised and saved after it.
    m_children.Add(m_pCore.get());
    m_children.Add(m_pGui.get());
}

CAppc::~CAppc()
{
    // The list releases its children, so it is cleared while both branches still exist.
    m_children.Clear();
    m_pCore.reset();
    m_pGui.reset();
}

BOOL CAppc::Init()
{
    // m_app starts before the children and exits after them, so it is running throughout their
    // Init and Uninit. The returned result covers only the children.
    m_app.Init();
    const BOOL result = m_children.InitAll();
    m_bInitialized = TRUE;
    return result;
}

BOOL CAppc::Uninit()
{
    m_bInitialized = FALSE;
    const BOOL result = m_children.UninitAll();
    m_app.Exit();
    return result;
}

IAppLog* CAppc::GetLog() { return m_pEnvironment ? m_pEnvironment->pLog : nullptr; }
CTaskThreadPool* CAppc::GetThreadPool() { return m_app.GetThreadPool(); }
CTaskSchedulerThread* CAppc::GetTaskScheduler() { return m_app.GetTaskScheduler(); }
IFrameAllocator* CAppc::GetFrameAllocator() { return m_pEnvironment ? m_pEnvironment->pFrameAllocator : nullptr; }
CModuleManager* CAppc::GetModuleManager() { return m_pEnvironment ? m_pEnvironment->pModuleManager : nullptr; }

HRESULT CAppc::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out,
                       {{IID_IAppObject, static_cast<IAppObject*>(this)}, {IID_IApp, static_cast<IApp*>(this)}});
}

// Affects only holders built afterwards; the constructor of CAppcHolder reads the factory once.
void SetAppcExtensionFactory(AppcExtensionFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_extensionFactory = std::move(factory);
}

CAppcHolder::CAppcHolder(CAppEnvironment* environment) : m_appc(environment)
{
    // Published before the factory runs, so GetAppCoreHolder already answers during the
    // extension's creation, though m_pExtension is still null then.
    g_pAppCore.store(this);
    AppcExtensionFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        // Copied under the lock and called outside it: a factory that itself called
        // SetAppcExtensionFactory would otherwise block on the mutex.
        factory = g_extensionFactory;
    }
    if (factory)
        m_pExtension = factory(&m_appc);
    if (CExtC* extension = m_pExtension.get())
        SetExtChannelFactory(
            [extension](int connection, CSocketControl* owner) { return extension->CreateChannel(connection, owner); });
}

CAppcHolder::~CAppcHolder()
{
    if (m_pExtension) {
        // No control socket may keep a channel into the extension once it
        // is gone: no new ones are made, and the running ones stop first.
        SetExtChannelFactory(nullptr);
        CAppcCoreNetwork* network = m_appc.GetCore()->GetNetwork();
        for (int i = 0; i < network->GetConnectionCount(); ++i)
            network->GetConnection(i)->StopLinkThreads();
    }
    m_pExtension.reset();
    CAppcHolder* self = this;
    // Clears the global pointer only if it still names this holder, leaving one stored later in
    // place. The copy is needed because a failed exchange writes the current value into its first
    // argument.
    g_pAppCore.compare_exchange_strong(self, nullptr);
}

BOOL CAppcHolder::LoadDefaultSettings()
{
    if (m_pExtension)
        m_pExtension->LoadDefaultSettings();
    // The result of the tree is not passed on: these four load and save methods answer TRUE even
    // when a node reports failure.
    m_appc.Load(u"");
    return TRUE;
}

BOOL CAppcHolder::SaveDefaultSettings()
{
    if (m_pExtension)
        m_pExtension->SaveDefaultSettings();
    m_appc.Save(u"");
    return TRUE;
}

BOOL CAppcHolder::LoadSettingsSet(int number)
{
    if (m_pExtension)
        m_pExtension->LoadSettingsSet(number);
    m_appc.Load(SettingsSetPath(number).c_str());
    return TRUE;
}

BOOL CAppcHolder::SaveSettingsSet(int number)
{
    if (m_pExtension)
        m_pExtension->SaveSettingsSet(number);
    m_appc.Save(SettingsSetPath(number).c_str());
    return TRUE;
}

BOOL CAppcHolder::DeleteSettingsSet(int number)
{
    if (m_pExtension)
        m_pExtension->ForgetSettingsSet(number);
    char emapKey[32], setKey[32];
    std::snprintf(emapKey, sizeof(emapKey), "%04d", number);
    std::snprintf(setKey, sizeof(setKey), "set%03d", number);
    // For set 7 the keys are "0007" and "set007". Both deletions run before the results are
    // combined, so FALSE can also mean that one key was missing and the other was deleted.
    const bool emapDeleted = DeleteRootSubkey(emapKey);
    const bool setDeleted = DeleteRootSubkey(setKey);
    return emapDeleted && setDeleted ? TRUE : FALSE;
}

// Null before a holder is built and after it is destroyed, so callers have to check.
CAppcHolder* GetAppCoreHolder() { return g_pAppCore.load(); }

std::u16string SettingsSetPath(int number)
{
    char text[32];
    std::snprintf(text, sizeof(text), "set%03d", number);
    // Widens character by character, which is enough because the text is plain ASCII: 5 gives
    // "set005".
    return std::u16string(text, text + std::char_traits<char>::length(text));
}
