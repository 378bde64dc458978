#pragma once
// The contract every node of the application object tree keeps, the list
// that holds a node's children and the environment record handed down the
// tree.
//
// The tree is built whole in constructors when the program starts and never
// reshaped, so any thread may walk it without a lock; the data behind the
// nodes is guarded by the models' own locks. Init, Uninit, Load and Save run
// on the GUI thread only. Nodes are owned by their parents: apart from the
// root they answer no queries and do not count references.
//
// Settings paths: the root is handed "" (the default settings) or "set%03d"
// (a settings set); each child receives its parent's path, a backslash and
// its own name. A node stores global values only in the default pass and
// per-set values only when its path begins with "set".

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "framework/LogWrapper.h"

#include <memory>
#include <string>
#include <vector>

class CAppCmdLineInfo;
class CModuleManager;
struct IFrameAllocator;
class CTaskThreadPool;
class CTaskSchedulerThread;

struct IAppObject : IUnknown {
    virtual const WCHAR* GetName() = 0;
    // Null for the root.
    virtual IAppObject* GetParent() = 0;
    virtual BOOL Init() = 0;
    virtual BOOL Uninit() = 0;
    virtual BOOL IsInitialized() = 0;
    virtual BOOL Load(const WCHAR* path) = 0;
    virtual BOOL Save(const WCHAR* path) = 0;
    virtual int GetChildCount() = 0;
    // Null for an index outside 0..count-1.
    virtual IAppObject* GetChild(int index) = 0;
    virtual ~IAppObject() = default;
};

// Reached through the root: no reference is added to what these return.
struct IApp : IUnknown {
    virtual IAppLog* GetLog() = 0;
    virtual CTaskThreadPool* GetThreadPool() = 0;
    virtual CTaskSchedulerThread* GetTaskScheduler() = 0;
    virtual IFrameAllocator* GetFrameAllocator() = 0;

protected:
    ~IApp() = default;
};

// Built by the application object and handed to the tree; every pointer
// outlives the tree. Any of them may be null in tests and tools.
struct CAppEnvironment {
    IAppLog* pLog = nullptr;
    // The program's options (ZEM-C's CAppCmdLine).
    CAppCmdLineInfo* pCmdLine = nullptr;
    CModuleManager* pModuleManager = nullptr;
    IFrameAllocator* pFrameAllocator = nullptr;
};

// The children of one node, in their fixed order.
class CAppObjectList {
public:
    CAppObjectList() = default;
    virtual ~CAppObjectList() { Clear(); }
    CAppObjectList(const CAppObjectList&) = delete;
    CAppObjectList& operator=(const CAppObjectList&) = delete;

    // Throws E_OUTOFMEMORY (as an HRESULT) when the list cannot grow.
    void Add(IAppObject* child);
    IAppObject* GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Every child in order; the AND of the results. The list counts as
    // initialised afterwards, whatever the children answered.
    BOOL InitAll();
    // Last child first.
    BOOL UninitAll();
    // Children in order, each with path + "\" + its name.
    BOOL LoadAll(const WCHAR* path);
    // The same paths, last child first.
    BOOL SaveAll(const WCHAR* path);
    void Clear();
    BOOL IsInitialized() const { return m_bInitialized; }

private:
    BOOL m_bInitialized = FALSE;
    std::vector<IAppObject*> m_items;
};

// The common part of the tree's nodes: name, parent, environment, children,
// the initialised flag and the default behaviour of the contract (Init and
// Uninit over the children, Load and Save passed on).
class CAppNode : public IAppObject {
public:
    CAppNode(IAppObject* parent, CAppEnvironment* environment, std::u16string name);
    ~CAppNode() override = default;
    CAppNode(const CAppNode&) = delete;
    CAppNode& operator=(const CAppNode&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    const WCHAR* GetName() override { return m_name.c_str(); }
    IAppObject* GetParent() override { return m_pParent; }
    BOOL Init() override;
    BOOL Uninit() override;
    BOOL IsInitialized() override { return m_bInitialized; }
    BOOL Load(const WCHAR* path) override { return m_children.LoadAll(path); }
    BOOL Save(const WCHAR* path) override { return m_children.SaveAll(path); }
    int GetChildCount() override { return m_children.GetCount(); }
    IAppObject* GetChild(int index) override { return m_children.GetAt(index); }

    CAppEnvironment* GetEnvironment() const { return m_pEnvironment; }

protected:
    BOOL m_bInitialized = FALSE;
    IAppObject* m_pParent;
    CAppEnvironment* m_pEnvironment;
    CAppObjectList m_children;
    std::u16string m_name;
};

// "prefix%03d" of a number, as the numbered nodes name themselves.
std::u16string NumberedNodeName(const char* prefix, int number);
// True when the path belongs to a settings set: its first three characters
// are "set" (case-sensitive).
bool IsSettingsSetPath(const WCHAR* path);
// The path as a registry subkey below the settings root (narrow text).
std::string NodePathToKey(const WCHAR* path);
// The node's chain key: "\" and the name of every node from the root down to
// the node (\appc\core\module for the system node).
void BuildAppObjectPath(std::string& out, IAppObject* node);
