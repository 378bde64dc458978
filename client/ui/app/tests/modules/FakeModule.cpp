// Fake module libraries for the start-up tests, one library per role
// (FAKE_ROLE): each answers one interface of the module set, or stands for a
// codec library. Exit appends the library's name to the file named by
// ZEM_FAKE_MODULE_LOG, so a test sees the order in which the program lets
// its libraries go.
//
// The archive role's object opens "archives" at a path of the form
// "result:N" with the answer N (any other path opens), after one progress
// report; its Start and Close are logged the same way.

#include "framework/interfaces/ArchiveModule.h"
#include "framework/interfaces/GuiModule.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define ZEMX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum Role {
    kArchive = 0,
    kMessageBox = 1,
    kLogin = 2,
    kInterface8 = 3,
    kInterface9 = 4,
    kRegional = 5,
    kInterface11 = 6,
    kArchiveWithoutObject = 7,
    kSoundCodec = 8,
    kVideoCodec = 9,
};

void Log(const char* what)
{
    const char* file = std::getenv("ZEM_FAKE_MODULE_LOG");
    if (!file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\n", what);
        std::fclose(f);
    }
}

template <typename Interface>
class TStatic : public Interface {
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

class CArchive final : public IClientArchive {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IClientArchive) {
            *out = static_cast<IClientArchive*>(this);
            AddRef();
            return S_OK;
        }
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
    LONG Open(const char* path, LONG, LONG, LONG, IProgressCallback* progress, LONG, LONG) override
    {
        Log((std::string("archive open ") + (path ? path : "")).c_str());
        if (progress)
            progress->Report(25, 42, 0, 0);
        if (path && std::strncmp(path, "result:", 7) == 0)
            return std::atol(path + 7);
        return 0;
    }
    LONG Start() override
    {
        Log("archive start");
        return 0;
    }
    LONG Close() override
    {
        Log("archive close");
        return 0;
    }
    LONG Stop() override { return 0; }
    LONGLONG GetOldestTime() override { return 0; }
    LONGLONG GetNewestTime() override { return 0; }
    LONG GetPercentOccupied() override { return 0; }

private:
    std::atomic<ULONG> m_refs{1};
};

class CFactory final : public TStatic<IArchiveFactory> {
public:
    IUnknown* CreateObject(LONG kind, IUnknown*) override
    {
        return FAKE_ROLE == kArchive && kind == kArchiveKindClient ? new CArchive : nullptr;
    }
};

class CVersion final : public TStatic<IDllVersion> {
public:
    LONG GetType() override { return 3; }
    DWORD GetVersion() override { return 1; }
};

// Stands for the interfaces the program only checks for.
class CAnything final : public TStatic<IUnknown> {};

class CRegional final : public TStatic<IRegionalModule> {
public:
    void SetLanguage(LONG) override {}
    void SetDateFormat(LONG) override {}
    void SetTimeFormat(LONG) override {}
    LONG RunWizard(LONG*, LONG*, LONG*, WCHAR*, const WCHAR*, LONG) override
    {
        Log("wizard");
        return 0;
    }
};

// The picture service without pictures: the menus go without them.
class CPictures final : public TStatic<ILayoutPictures> {
public:
    LONG GetPictureCount() override { return 0; }
    BOOL GetPicture(LONG, IDisplayPattern*, LONG, BOOL, CModuleImage*) override { return FALSE; }
    BOOL GetButtonPicture(LONG, LONG, LONG, LONG, CModuleImage*) override { return FALSE; }
};

class CMainWindow final : public TStatic<IMainWindowModule> {
public:
    void SetShownState(LONG) override {}
    BOOL PromptUser(HWND, const char*) override { return FALSE; }
};

class CModule final : public TStatic<IDllBase> {
public:
    BOOL Init() override { return TRUE; }
    void Exit() override { Log(FAKE_NAME); }
    void* GetInterface(const GUID* id) override
    {
        if (!id)
            return nullptr;
        switch (FAKE_ROLE) {
        case kArchive:
        case kArchiveWithoutObject:
            return *id == IID_IArchiveFactory ? static_cast<IArchiveFactory*>(&m_factory) : nullptr;
        case kMessageBox: return *id == IID_IMessageBoxModule ? &m_anything : nullptr;
        case kLogin: return *id == IID_ILoginModule ? &m_anything : nullptr;
        case kInterface8: return *id == IID_IModuleInterface8 ? &m_anything : nullptr;
        case kInterface9: return *id == IID_IModuleInterface9 ? static_cast<ILayoutPictures*>(&m_pictures) : nullptr;
        case kRegional: return *id == IID_IRegionalModule ? static_cast<IRegionalModule*>(&m_regional) : nullptr;
        case kInterface11:
            return *id == IID_IModuleInterface11 ? static_cast<IMainWindowModule*>(&m_mainWindow) : nullptr;
        case kSoundCodec:
        case kVideoCodec: return *id == IID_IDllVersion ? &m_version : nullptr;
        default: return nullptr;
        }
    }
    const WCHAR* GetName() override { return u"fake"; }

private:
    CFactory m_factory;
    CAnything m_anything;
    CPictures m_pictures;
    CRegional m_regional;
    CMainWindow m_mainWindow;
    CVersion m_version;
};
CModule g_module;

} // namespace

ZEMX_EXPORT IDllBase* GetDllIfBase()
{
    return &g_module;
}
