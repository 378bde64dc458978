/*
 * Loads module libraries, checks them and keeps the accepted ones for look-up by index or
 * interface id. LoadFromXml and LoadByMask only build an entry list; LoadList announces the paths
 * and passes each entry to LoadOne. LoadOne either appends to m_records and returns an empty
 * string, or undoes its own work and returns the reason, which LoadList reports. The records hold
 * plain pointers into the loaded libraries, so what a look-up returns must not be used after
 * UnloadAll.
 */
#include "framework/DllManager.h"

#include "framework/Args.h"
#include "framework/InterfaceIds.h"
#include "framework/Md5.h"
#include "framework/ZureIni.h"
#include "platform/base/CodePage.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/Library.h"
#include "platform/sys/PrivateProfile.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

constexpr size_t kMaxMessage = 255;

// A non-null result carries a reference the caller must release. The cast is unchecked, so iid has
// to be the id of T.
template <class T>
T* QueryModule(IDllBase* module, REFIID iid)
{
    void* out = nullptr;
    if (FAILED(module->QueryInterface(iid, &out)))
        return nullptr;
    return static_cast<T*>(out);
}

// Both "/a/libs" and "/a/libs/" with "x.so" give "/a/libs/x.so". An empty folder adds no
// separator, which would otherwise turn a relative name into one at the root.
std::string JoinPath(const std::string& folder, const std::string& file)
{
    if (!folder.empty() && folder.back() != '/')
        return folder + "/" + file;
    return folder + file;
}

} // namespace

void ComputeHandshakeAnswer(const BYTE* challenge, const std::string& key, const std::string& secret,
                            BYTE answer[16])
{
    // The three updates form one continuous stream, so their order is part of the protocol and a
    // module must hash in the same order.
    CMd5 md5;
    md5.Update(challenge, kHandshakeChallengeSize - 1);
    md5.Update(key.data(), key.size());
    md5.Update(secret.data(), secret.size());
    md5.Final(answer);
}

std::string ReadModuleHandshakeSecret()
{
    char value[256] = {};
    const std::string ini = GetProgramIniPath("zure.ini");
    GetPrivateProfileStringA("ZEMC", "module_handshake", "", value, sizeof value, ini.c_str());
    return value;
}

// Folder and secret are read once here; a later change of the setting reaches this object only
// through SetHandshakeSecret.
CDllManager::CDllManager() : m_folder(DefaultModuleFolder()), m_secret(ReadModuleHandshakeSecret()) {}

CDllManager::~CDllManager() = default;

std::string CDllManager::DefaultModuleFolder()
{
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/libs/";
}

HRESULT CDllManager::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out,
                       {{IID_IDllManagerEx, static_cast<IDllManagerEx*>(this)},
                        {IID_IDllManager, static_cast<IDllManager*>(this)}});
}

// The text belongs to the record, so loading further modules or UnloadAll can invalidate the
// pointer. An index out of range gives null.
const char* CDllManager::GetModuleName(int index)
{
    return index >= 0 && index < GetCount() ? m_records[static_cast<size_t>(index)].name.c_str() : nullptr;
}

const char* CDllManager::GetModuleFile(int index)
{
    return index >= 0 && index < GetCount() ? m_records[static_cast<size_t>(index)].file.c_str() : nullptr;
}

IDllBase* CDllManager::GetModule(int index)
{
    return index >= 0 && index < GetCount() ? m_records[static_cast<size_t>(index)].module : nullptr;
}

// Asks the modules in load order and the first that offers the id wins, so load order decides
// between two modules offering the same one.
void* CDllManager::FindInterface(const GUID* id)
{
    for (const Record& r : m_records) {
        if (void* itf = r.module->GetInterface(id))
            return itf;
    }
    return nullptr;
}

int CDllManager::GetModules(IDllBase** out, int capacity)
{
    // A negative capacity counts as 0. The result is the number written, not the number loaded:
    // five modules and a capacity of 3 give 3.
    const int n = std::min(GetCount(), std::max(capacity, 0));
    for (int i = 0; i < n; ++i)
        out[i] = m_records[static_cast<size_t>(i)].module;
    return n;
}

void CDllManager::Report(IDllLoadSink* callback, const std::string& text)
{
    if (!callback)
        return;
    const std::string message = text.substr(0, kMaxMessage);
    callback->OnProgress(kProgressCode, message.c_str(), m_name.c_str(), 0);
}

void CDllManager::LoadFromXml(const char* folder, IXmlNode* list, LONG type, DWORD minVersion,
                              IDllLoadSink* callback, LONG value)
{
    if (!list)
        return;
    std::vector<DllListEntry> entries;
    for (int i = 0; i < list->GetChildCount(); ++i) {
        IXmlNode* child = list->GetChild(i);
        if (!child || !child->IsName(u"module"))
            continue;
        DllListEntry entry;
        IArgs* attributes = child->GetAttributes();
        const WCHAR* path = attributes ? attributes->GetString(u"path", u"") : u"";
        // A module node without attributes still becomes an entry, with an empty file name, so it
        // is announced and its outcome reported like the others.
        entry.fileName = WideToAnsi(path ? path : u"");
        entries.push_back(std::move(entry));
    }
    // An empty list still goes through and sets the loaded flag, unlike a null list or a mask
    // without matches.
    LoadList(folder, entries.data(), static_cast<int>(entries.size()), type, minVersion, callback, value);
}

void CDllManager::LoadByMask(const char* folder, const char* mask, LONG type, DWORD minVersion,
                             IDllLoadSink* callback, LONG value)
{
    // Folder and mask are joined as they stand, so the folder must end in a separator here:
    // "/a/libs" with "x*.so" would search for "/a/libsx*.so".
    const std::string pattern = std::string(folder ? folder : "") + (mask ? mask : "");
    std::vector<DllListEntry> entries;
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // The search returns bare file names; LoadList puts the folder in front again.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            entries.push_back(DllListEntry{found.cFileName, std::string()});
    } while (FindNextFileA(find, &found));
    FindClose(find);
    if (!entries.empty())
        LoadList(folder, entries.data(), static_cast<int>(entries.size()), type, minVersion, callback, value);
}

void CDllManager::LoadList(const char* folder, const DllListEntry* entries, int count, LONG type, DWORD minVersion,
                           IDllLoadSink* callback, LONG value)
{
    const std::string base = folder ? folder : "";
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(JoinPath(base, entries[i].fileName));
    // Every module is announced before the first one loads, so a progress
    // display knows the whole list.
    for (const std::string& path : paths)
        Report(callback, path);
    for (int i = 0; i < count; ++i) {
        const DllListEntry& entry = entries[i];
        const std::string reason = LoadOne(paths[static_cast<size_t>(i)], entry, type, minVersion, callback, value);
        // LoadOne appends on success, so the last record is the module just loaded.
        if (reason.empty())
            Report(callback, entry.fileName + m_records.back().name);
        else
            Report(callback, entry.fileName + reason);
    }
    // Says that a list was worked through, not that a module in it loaded.
    m_loaded = TRUE;
}

std::string CDllManager::LoadOne(const std::string& path, const DllListEntry& entry, LONG type, DWORD minVersion,
                                 IDllLoadSink* callback, LONG value)
{
    // A path or list name that does not fit is refused whole: a shortened
    // one could name another library.
    if (path.size() > kMaxPath || entry.fileName.size() > kMaxListName)
        return " : Could not load library ! \r\n";
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        return " : Could not load library ! \r\n";
    auto entryPoint = GetProcAddressAs<GetDllIfBaseFn>(library, kDllEntryName);
    if (!entryPoint) {
        FreeLibrary(library);
        return " : Invalid module, no entry point found ! \r\n";
    }
    IDllBase* module = entryPoint();
    if (!module) {
        FreeLibrary(library);
        return " : Invalid module, no IDllBase found ! \r\n";
    }
    // Callback and value are handed over before Init so that the module can already use them
    // there. A module lacking either interface is not refused for it.
    if (auto* setCallback = QueryModule<IDllSetCallback>(module, IID_IDllSetCallback)) {
        setCallback->SetCallback(callback);
        setCallback->Release();
    }
    if (auto* setValue = QueryModule<IDllSetValue>(module, IID_IDllSetValue)) {
        setValue->SetValue(value);
        setValue->Release();
    }
    // Serves each failure once a module pointer exists. Exit has to come before FreeLibrary
    // because its code lives in that library. A failed Init also ends here, so a module's Exit
    // must cope with an unfinished set-up.
    auto fail = [&](const char* reason) {
        module->Exit();
        FreeLibrary(library);
        return std::string(reason);
    };
    if (!module->Init())
        return fail(" : Initialization failed ! \r\n");
    if (!entry.key.empty() && !Handshake(module, entry.key))
        return fail(" : Authorization failed !\r\n");
    // Checked only when both type and minimum are non-zero. The type must match exactly and the
    // version may be higher: a minimum of 200 accepts 200 and 215 but refuses 199, as well as a
    // module without the version interface.
    if (type != 0 && minVersion != 0) {
        auto* version = static_cast<IDllVersion*>(module->GetInterface(&IID_IDllVersion));
        if (!version || version->GetType() != type || version->GetVersion() < minVersion)
            return fail(" : Module has an incorrect version !\r\n");
    }
    const WCHAR* name = module->GetName();
    // The record takes over the library handle, which stays loaded until UnloadAll.
    m_records.push_back(Record{module, entry.fileName.substr(0, kMaxPath), WideToAnsi(name ? name : u"").substr(0, kMaxPath),
                               library});
    return std::string();
}

bool CDllManager::Handshake(IDllBase* module, const std::string& key)
{
    // Without a configured secret no module can prove itself.
    if (m_secret.empty())
        return false;
    auto* handshake = static_cast<IDllHandshake*>(module->GetInterface(&IID_IDllHandshake));
    if (!handshake)
        return false;
    BYTE challenge[kHandshakeChallengeSize];
    std::random_device random;
    // Drawing from 1 to 255 keeps zero out of the first 31 bytes, so the closing zero is the only
    // one.
    std::uniform_int_distribution<int> byte(1, 255);
    for (size_t i = 0; i + 1 < kHandshakeChallengeSize; ++i)
        challenge[i] = static_cast<BYTE>(byte(random));
    challenge[kHandshakeChallengeSize - 1] = 0;
    // Zeroed so that the comparison reads defined bytes even if the module writes nothing.
    BYTE answer[16] = {};
    handshake->Answer(challenge, answer);
    BYTE expected[16];
    ComputeHandshakeAnswer(challenge, key, m_secret, expected);
    return std::memcmp(answer, expected, sizeof expected) == 0;
}

void CDllManager::UnloadAll()
{
    // Every module's Exit runs before the first library goes: modules may
    // call each other while they shut down.
    for (const Record& r : m_records)
        r.module->Exit();
    for (const Record& r : m_records)
        FreeLibrary(r.library);
    // With the records gone, look-ups find nothing and a new list can be loaded.
    m_records.clear();
    m_loaded = FALSE;
}
