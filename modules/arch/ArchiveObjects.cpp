/*
 * Hands the archive store to callers as reference-counted COM objects and turns result codes into
 * texts. CreateObject picks a class by kind, Make builds it, and the caller gets its IUnknown with
 * one reference. Path arguments pass through TakePath before they reach the store, and PathError
 * says why one was refused. The client, builder and repair objects each own a store that must be
 * opened first, while the info object keeps just a decoded copy of the index. The error texts are
 * one shared object, into which a repair puts the names of what it could not rebuild.
 */
#include "modules/arch/ArchiveObjects.h"

#include "framework/ComBase.h"
#include "framework/interfaces/LocalRecording.h"
#include "modules/arch/ArchiveStore.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace zarch {
namespace {

// Copies text with its closing zero, so the buffer needs one byte more than the text: a path of 10
// characters fits 11 bytes and fails with 10. A text that does not fit is not cut short; the
// caller gets an empty string and an error, since half a path would name another place.
LONG CopyOut(const std::string& text, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return kArchiveErrBadArgument;
    if (text.size() >= size) {
        buffer[0] = 0;
        return kArchiveErrPathTooLong;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kArchiveOk;
}

// A path handed in: must be a zero-terminated text within the path limit.
bool TakePath(const char* path, std::string& out)
{
    if (!path)
        return false;
    // The bounded scan reads at most kArchivePathMax bytes, so a text without a closing zero is
    // not followed past that limit; reaching the limit counts as too long.
    const size_t n = strnlen(path, kArchivePathMax);
    if (n == 0 || n >= static_cast<size_t>(kArchivePathMax))
        return false;
    out.assign(path, n);
    return true;
}

// Meant for a path that TakePath has just refused. Null and empty paths give
// kArchiveErrBadArgument, and a path with no zero within the limit gives kArchiveErrPathTooLong.
LONG PathError(const char* path)
{
    return path && strnlen(path, kArchivePathMax) >= static_cast<size_t>(kArchivePathMax) ? kArchiveErrPathTooLong
                                                                                          : kArchiveErrBadArgument;
}

// The location list an object hands out; it belongs to that object and is
// refilled by its next GetLocations.
class CLocationList final : public TComImpl<IArchiveLocationList> {
public:
    // The list is a member of the object that hands it out, so its last Release must not delete
    // it; its life ends with the owner's.
    CLocationList() { SetDeleteOnLastRelease(FALSE); }
    void Assign(std::string folder, std::vector<std::pair<std::string, LONGLONG>> locations)
    {
        m_folder = std::move(folder);
        m_locations = std::move(locations);
    }
    LONG GetIndexFolder(char* buffer, DWORD size) override { return CopyOut(m_folder, buffer, size); }
    LONG GetCount() override { return static_cast<LONG>(m_locations.size()); }
    // The size is in megabytes; an index outside the list answers 0, just as a location without
    // chunks does.
    LONGLONG GetSize(LONG index) override
    {
        return index >= 0 && index < GetCount() ? m_locations[static_cast<size_t>(index)].second : 0;
    }
    LONG GetPath(LONG index, char* buffer, DWORD size) override
    {
        if (index < 0 || index >= GetCount())
            return kArchiveErrBadArgument;
        return CopyOut(m_locations[static_cast<size_t>(index)].first, buffer, size);
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        static const IID kId = GuidLiteral("c0b7f4d1-5a3e-4f21-8d6c-1e9a2b3c4d54");
        return AnswerQuery(iid, out, {{kId, static_cast<IArchiveLocationList*>(this)}});
    }

private:
    std::string m_folder;
    std::vector<std::pair<std::string, LONGLONG>> m_locations;
};

class CArchiveInfo final : public TComImpl<IArchiveInfo> {
public:
    // Reads the index once without opening a store or taking its lock, so it works while another
    // application has the archive open. The answer is 1 for success and 0 for failure, not one of
    // the archive's result codes.
    LONG Open(const char* path) override
    {
        std::string folder;
        IndexData index;
        if (!TakePath(path, folder) || CArchiveStore::ReadConfiguration(folder, index) != kArchiveOk) {
            m_index = {};
            m_folder.clear();
            return 0;
        }
        m_index = std::move(index);
        m_folder = folder;
        return 1;
    }
    LONG Reserved1() override { return E_NOTIMPL; }
    LONG GetRetentionDays() override { return m_index.header.retentionDays; }
    LONG GetPreallocate() override { return m_index.header.preallocate; }
    IArchiveLocationList* GetLocations() override
    {
        // Whole megabytes, rounded down: 3 chunks of 1572864 bytes are 4718592 bytes, and the
        // shift by 20 gives 4. The product is taken in 64 bits because a large location passes 4
        // GB.
        std::vector<std::pair<std::string, LONGLONG>> locations;
        for (const LocationInfo& loc : m_index.locations)
            locations.emplace_back(loc.path,
                                   static_cast<LONGLONG>(uint64_t(loc.chunks.size()) * m_index.header.chunkBytes >> 20));
        m_list.Assign(m_folder, std::move(locations));
        return &m_list;
    }
    // Needs no Open: it counts what lies in the given folder, whatever m_index holds.
    LONG Examine(const char* folder, LONG* files, LONGLONG* bytesUsed, IProgressCallback* callback) override
    {
        std::string path;
        if (!TakePath(folder, path))
            return PathError(folder);
        return CArchiveStore::Examine(path, files, bytesUsed, callback);
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveInfo, static_cast<IArchiveInfo*>(this)}});
    }

private:
    std::string m_folder;
    IndexData m_index;
    CLocationList m_list;
};

class CArchiveBuilder final : public TComImpl<IArchiveBuilder> {
public:
    // The pointer is kept without a reference of its own, so the callback must stay alive until it
    // is replaced or the builder is done with it. Preallocate is the method that reports to it.
    void SetCallback(IProgressCallback* callback) override { m_callback = callback; }
    LONG Open(const char* indexFolder, LONG create, IAppLog* log) override
    {
        std::string folder;
        if (!TakePath(indexFolder, folder))
            return PathError(indexFolder);
        // The store's Builder mode makes a new index where none exists, so a caller that did not
        // ask for one is stopped here. A damaged index passes this check and is refused by the
        // store's Open with kArchiveErrDamaged.
        IndexData existing;
        if (!create && CArchiveStore::ReadConfiguration(folder, existing) == kArchiveErrNoArchive)
            return kArchiveErrNoArchive;
        return m_store.Open(folder, CArchiveStore::Mode::Builder, log);
    }
    LONG Close() override { return m_store.Close(); }
    LONG Reserved1() override { return E_NOTIMPL; }
    LONG Reserved2() override { return E_NOTIMPL; }
    LONG Reserved3() override { return E_NOTIMPL; }
    LONG SetRetentionDays(LONG days) override { return m_store.SetRetentionDays(days); }
    LONG GetRetentionDays() override { return m_store.GetRetentionDays(); }
    LONG SetPreallocate(LONG flag) override { return m_store.SetPreallocate(flag); }
    LONG GetPreallocate() override { return m_store.GetPreallocate(); }
    LONG AddLocation(const char* path) override
    {
        std::string p;
        return TakePath(path, p) ? m_store.AddLocation(p) : PathError(path);
    }
    LONG RemoveLocation(const char* path) override
    {
        std::string p;
        return TakePath(path, p) ? m_store.RemoveLocation(p) : PathError(path);
    }
    LONG Preallocate(const char* path, LONGLONG megabytes, LONG fast) override
    {
        std::string p;
        return TakePath(path, p) ? m_store.Preallocate(p, megabytes, fast != 0, m_callback) : PathError(path);
    }
    LONG CheckResize(const char* path, LONGLONG megabytes, LONGLONG* currentBytes, LONGLONG* lostBytes) override
    {
        std::string p;
        return TakePath(path, p) ? m_store.CheckResize(p, megabytes, currentBytes, lostBytes) : PathError(path);
    }
    IArchiveLocationList* GetLocations() override
    {
        m_list.Assign(m_store.IsOpen() ? m_store.IndexFolder() : std::string(), m_store.Locations());
        return &m_list;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveBuilder, static_cast<IArchiveBuilder*>(this)}});
    }

private:
    CArchiveStore m_store;
    IProgressCallback* m_callback = nullptr;
    CLocationList m_list;
};

class CArchiveRepair final : public TComImpl<IArchiveRepair> {
public:
    LONG Open(const char* path, LONG, IAppLog* log) override
    {
        std::string folder;
        if (!TakePath(path, folder))
            return PathError(path);
        // Opening in Repair mode can already end in kArchiveErrNotRebuilt, when no header can be
        // had for the index, so this result goes through Answer as well.
        return Answer(m_store.Open(folder, CArchiveStore::Mode::Repair, log));
    }
    LONG Reserved1() override { return E_NOTIMPL; }
    LONG Close() override { return m_store.Close(); }
    LONG Reserved2() override { return E_NOTIMPL; }
    LONG IsCorrupted(LONG) override { return m_store.IsCorrupted(); }
    LONG RepairIndex(IProgressCallback* callback) override { return Answer(m_store.RepairIndex(callback)); }
    LONG RepairMap(LONGLONG from, LONGLONG to, IProgressCallback* callback) override
    {
        return m_store.RepairMap(from, to, callback);
    }
    LONG MoveToSubfolders(IProgressCallback* callback) override { return m_store.MoveToSubfolders(callback); }
    LONG MoveToMainFolder(IProgressCallback* callback) override { return m_store.MoveToMainFolder(callback); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveRepair, static_cast<IArchiveRepair*>(this)}});
    }

private:
    // The caller shows the result's text next: it names what was not rebuilt.
    LONG Answer(LONG rc)
    {
        // Copied now, because the store empties its list on the next successful Open, and the text
        // is later asked for by code alone.
        if (rc == kArchiveErrNotRebuilt)
            GetErrorTexts().SetNotRebuilt(m_store.NotRebuilt());
        return rc;
    }

    CArchiveStore m_store;
};

// The client's archive; each local-recording index is a channel whose
// writer is the channel itself.
class CClientArchive final : public TComImpl<IClientArchive, ILocalRecordArchive> {
public:
    LONG Open(const char* path, LONG, LONG, LONG, IProgressCallback* callback, LONG, LONG) override
    {
        std::string folder;
        if (!TakePath(path, folder))
            return PathError(path);
        return m_store.Open(folder, CArchiveStore::Mode::Client, nullptr, callback);
    }
    LONG Close() override { return m_store.Close(); }
    LONG Start() override
    {
        if (!m_store.IsOpen())
            return kArchiveErrNotOpen;
        m_store.Start();
        return kArchiveOk;
    }
    LONG Stop() override
    {
        m_store.Stop();
        return kArchiveOk;
    }
    LONGLONG GetOldestTime() override { return m_store.IsOpen() ? m_store.GetOldestTime() : 0; }
    LONGLONG GetNewestTime() override { return m_store.IsOpen() ? m_store.GetNewestTime() : 0; }
    LONG GetPercentOccupied() override { return m_store.IsOpen() ? m_store.GetPercentOccupied() : 0; }

    ILocalRecordChannel* GetRecordingChannel(int index) override
    {
        if (index < 0 || index >= kMaxChannels)
            return nullptr;
        // Channels are made on first use and then kept, so a repeated call gives the same pointer,
        // which stays valid as long as this object lives. Each is held through a unique_ptr, so
        // adding others does not move it.
        std::lock_guard guard(m_lock);
        auto& channel = m_channels[index];
        if (!channel)
            channel = std::make_unique<CChannel>(m_store, index);
        return channel.get();
    }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out,
                           {{IID_IClientArchive, static_cast<IClientArchive*>(this)},
                            {IID_ILocalRecordArchive, static_cast<ILocalRecordArchive*>(this)}});
    }

    // Local-recording indexes are camera slots: 64 connections of 32.
    static constexpr int kMaxChannels = 2048;

private:
    // Channel and writer in one, so GetWriter has nothing to create. It belongs to the map in the
    // archive object and refers to that object's store; a caller must not use it after giving up
    // the archive.
    class CChannel final : public ILocalRecordChannel, public ILocalRecordWriter {
    public:
        CChannel(CArchiveStore& store, int index) : m_store(store), m_index(index) {}
        ILocalRecordWriter* GetWriter() override { return this; }
        BOOL WriteFrame(IFrame* frame) override { return m_store.WriteFrame(m_index, frame) ? TRUE : FALSE; }

    private:
        CArchiveStore& m_store;
        int m_index;
    };

    // Declared before m_channels, so that the channels, which refer to it, are destroyed first.
    CArchiveStore m_store;
    std::mutex m_lock;
    std::map<int, std::unique_ptr<CChannel>> m_channels; // guarded by m_lock
};

// Builds an object and gives back its IUnknown with one reference, owned by the caller; null when
// memory runs out.
template <class T>
IUnknown* Make()
{
    T* object = new (std::nothrow) T();
    if (!object)
        return nullptr;
    object->SetDeleteOnLastRelease(TRUE);
    // This reference holds the object during QueryInterface, which adds the caller's own. The
    // Release below then leaves exactly that one, or deletes the object if the query failed, and
    // unknown stays null.
    object->AddRef();
    IUnknown* unknown = nullptr;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    object->Release();
    return unknown;
}

} // namespace

HRESULT CArchiveFactory::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = iid == IID_IArchiveFactory ? static_cast<IArchiveFactory*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}

// An unknown kind gives null, as does a lack of memory; the second argument is not used.
IUnknown* CArchiveFactory::CreateObject(LONG kind, IUnknown*)
{
    switch (kind) {
    case kArchiveKindClient:
        return Make<CClientArchive>();
    case kArchiveKindRepair:
        return Make<CArchiveRepair>();
    case kArchiveKindBuilder:
        return Make<CArchiveBuilder>();
    case kArchiveKindInfo:
        return Make<CArchiveInfo>();
    default:
        return nullptr;
    }
}

HRESULT CErrorTexts::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = iid == IID_IErrorTextProvider ? static_cast<IErrorTextProvider*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}

// The codes have fixed texts apart from kArchiveErrNotRebuilt, whose text may point into
// m_notRebuilt: that pointer holds only until the next SetNotRebuilt, so a caller that keeps the
// text must copy it.
const WCHAR* CErrorTexts::GetText(LONG, LONG code)
{
    switch (code) {
    case kArchiveOk:
        return u"The operation completed.";
    case kArchiveErrFolder:
        return u"The folder cannot be created.";
    case kArchiveErrCancelled:
        return u"The operation was cancelled.";
    case kArchiveErrInUse:
        return u"The media archive is open by another application.";
    case kArchiveErrDamaged:
        return u"The archive index is damaged. Please repair the database.";
    case kArchiveErrNoObject:
        return u"The archive module cannot do this operation.";
    case kArchiveErrNoSpace:
        return u"There is not enough free space on the disk.";
    case kArchiveErrNoFolder:
        return u"The folder does not exist.";
    case kArchiveErrPathTooLong:
        return u"The path is too long.";
    case kArchiveErrNoLocation:
        return u"The storage location is not part of the archive.";
    case kArchiveErrLocationExists:
        return u"The storage location is already part of the archive.";
    case kArchiveErrNotOpen:
        return u"The archive is not open.";
    case kArchiveErrIo:
        return u"A file of the archive cannot be read or written.";
    case kArchiveErrNoArchive:
        return u"There is no media archive in this folder.";
    case kArchiveErrForeignLocation:
        return u"The folder holds a storage location of another archive.";
    case kArchiveErrBadArgument:
        return u"The archive module was given a wrong value.";
    case kArchiveErrNotRebuilt:
        return m_notRebuilt.empty() ? u"The repair could not rebuild every storage location. The report names them."
                                    : m_notRebuilt.c_str();
    default:
        return u"Unknown archive error.";
    }
}

// Replaces the earlier text by a heading and one line for each name, so two lost locations give
// three lines. The names are taken as UTF-8.
void CErrorTexts::SetNotRebuilt(const std::vector<std::string>& what)
{
    std::string text = "The repair could not rebuild everything; the recordings of these are not in the index:";
    for (const std::string& line : what)
        text += "\r\n" + line;
    m_notRebuilt = Utf8ToWide(text);
}

CArchiveFactory& GetArchiveFactory()
{
    static CArchiveFactory factory;
    return factory;
}

CErrorTexts& GetErrorTexts()
{
    // One instance for the whole module: CArchiveRepair writes its text here, and the interface
    // handed to the caller reads it from here.
    static CErrorTexts texts;
    return texts;
}

} // namespace zarch
