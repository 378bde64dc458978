/*
 * Stands in for the archive module, so that tests can see which calls the code makes and choose
 * what the module answers. The factory owns one journal and the three fakes that write to it, so
 * calls on different objects land in a single list in the order they happened. Tests set results,
 * archives and flags on the fakes first, run the code, then read the journal and the state the
 * fakes kept. Location lists are handed out as plain pointers to members or to objects of the
 * test, which have to outlive their use.
 */
#pragma once
// Recording stand-ins of the archive module's objects: every call is
// written to a shared journal as one line ("builder.Open /idx 1"), results
// can be set per operation, and the builder keeps the archive's
// configuration the way the module would.

#include "archive/core/ArchiveConfig.h"
#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace archtest {

// The fakes hold a reference to the journal, so it must live longer than they do. Getters, the
// reserved calls and Examine leave no line, so a test that compares the whole journal need not
// account for them.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

// Tests fill the two public fields directly. The interface methods read them at the moment of the
// call, so a later change shows at once, also through a pointer handed out earlier.
class FakeLocationList final : public TComImpl<IArchiveLocationList> {
public:
    std::string index;
    std::vector<ArchiveLocation> locations;
    LONG GetIndexFolder(char* buffer, DWORD size) override { return Copy(index, buffer, size); }
    LONG GetCount() override { return static_cast<LONG>(locations.size()); }
    LONGLONG GetSize(LONG i) override
    {
        // The range is checked before the cast, because a negative index would turn into a huge
        // size_t. An index out of range answers 0, which looks the same as a location that has no
        // size yet.
        return i >= 0 && i < GetCount() ? locations[static_cast<size_t>(i)].sizeMb : 0;
    }
    LONG GetPath(LONG i, char* buffer, DWORD size) override
    {
        // A bad index is refused before the buffer is touched, so the caller's text stays as it
        // was.
        if (i < 0 || i >= GetCount())
            return kArchiveErrBadArgument;
        return Copy(locations[static_cast<size_t>(i)].path, buffer, size);
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IUnknown, static_cast<IArchiveLocationList*>(this)}});
    }

private:
    static LONG Copy(const std::string& text, char* buffer, DWORD size)
    {
        // The size includes the closing zero: "/full" has 5 characters and needs a size of at
        // least 6. A null or too small buffer gets the error and nothing is written, so a path is
        // never cut short.
        if (!buffer || text.size() + 1 > size)
            return kArchiveErrPathTooLong;
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return kArchiveOk;
    }
};

// The results each operation answers (by name); missing names answer 0.
struct Results {
    // A key is either the bare operation, such as "AddLocation", or the operation, one space and a
    // path.
    std::map<std::string, LONG> byName;
    // "AddLocation /b": a result for one path only.
    LONG Of(const std::string& name, const std::string& path = {}) const
    {
        // The entry for one path wins over the general one. With "AddLocation" set to 5 and
        // "AddLocation /b" set to 0, "/b" answers 0 and "/a" answers 5. An empty path goes
        // straight to the general entry.
        if (auto it = byName.find(name + " " + path); !path.empty() && it != byName.end())
            return it->second;
        auto it = byName.find(name);
        return it == byName.end() ? 0 : it->second;
    }
};

// Combines scripted results with kept state: a call that adds, removes or sizes a location changes
// the list only when its result is 0. Open and Close just log and answer, so the locations stay in
// the list across them.
class FakeBuilder final : public TComImpl<IArchiveBuilder> {
public:
    explicit FakeBuilder(Journal& journal) : m_journal(journal) { SetDeleteOnLastRelease(FALSE); }
    FakeLocationList archive; // the archive as the module keeps it
    int retention = 0, preallocate = 1;
    Results results;
    // Keyed by path; this is what CheckResize reports as lost. A path without an entry loses 0.
    std::map<std::string, LONGLONG> lostBytes;
    LONGLONG wholeMb = 0; // Preallocate rounds sizes up to this many MB (0: not at all)

    // Runs inside AddLocation before it answers (a module reporting its
    // own progress); its non-zero result is AddLocation's.
    std::function<LONG(IProgressCallback*)> duringAdd;
    // The pointer from the last SetCallback, kept without adding a reference. It is null until
    // then, and duringAdd receives it as it stands.
    IProgressCallback* callback = nullptr;

    void SetCallback(IProgressCallback* cb) override
    {
        callback = cb;
        // The journal notes whether a callback was given and not its address, which would differ
        // from run to run.
        m_journal.Add(std::string("builder.SetCallback ") + (cb ? "cb" : "null"));
    }
    LONG Open(const char* folder, LONG create, IAppLog*) override
    {
        m_journal.Add("builder.Open " + std::string(folder) + " " + std::to_string(create));
        return results.Of("Open");
    }
    LONG Close() override
    {
        m_journal.Add("builder.Close");
        return results.Of("Close");
    }
    LONG Reserved1() override { return 0; }
    LONG Reserved2() override { return 0; }
    LONG Reserved3() override { return 0; }
    LONG SetRetentionDays(LONG days) override
    {
        m_journal.Add("builder.SetRetentionDays " + std::to_string(days));
        retention = days;
        return 0;
    }
    LONG GetRetentionDays() override { return retention; }
    LONG SetPreallocate(LONG flag) override
    {
        m_journal.Add("builder.SetPreallocate " + std::to_string(flag));
        preallocate = flag;
        return 0;
    }
    LONG GetPreallocate() override { return preallocate; }
    LONG AddLocation(const char* path) override
    {
        // Logged before the hook runs, so progress lines written to the same journal from inside
        // the hook follow the call they belong to.
        m_journal.Add("builder.AddLocation " + std::string(path));
        // A non-zero answer from the hook ends the call here: the location is not added and the
        // scripted result is not looked up.
        if (duringAdd)
            if (LONG r = duringAdd(callback); r != 0)
                return r;
        const LONG r = results.Of("AddLocation", path);
        // A new location starts at size 0 and gets its size from Preallocate. Duplicates are not
        // filtered, so adding a path twice gives two entries.
        if (r == 0)
            archive.locations.push_back({path, 0});
        return r;
    }
    LONG RemoveLocation(const char* path) override
    {
        m_journal.Add("builder.RemoveLocation " + std::string(path));
        const LONG r = results.Of("RemoveLocation", path);
        // Removes every entry with this path. If there is none the list stays the same, and the
        // answer is still the scripted one.
        if (r == 0)
            std::erase_if(archive.locations, [&](const ArchiveLocation& l) { return l.path == path; });
        return r;
    }
    LONG Preallocate(const char* path, LONGLONG mb, LONG fast) override
    {
        m_journal.Add("builder.Preallocate " + std::string(path) + " " + std::to_string(mb) + " " +
                      std::to_string(fast));
        const LONG r = results.Of("Preallocate", path);
        // Rounds up to a multiple of wholeMb: with wholeMb 1024, a request for 1500 gives (1500 +
        // 1023) / 1024 = 2, so 2048, and a request for 2048 stays 2048. A path that is not in the
        // list changes nothing but still gets the scripted answer.
        for (ArchiveLocation& l : archive.locations)
            if (r == 0 && l.path == path)
                l.sizeMb = wholeMb > 0 ? (mb + wholeMb - 1) / wholeMb * wholeMb : mb;
        return r;
    }
    // Only a question: no size in the list changes. Both out values are written without a check,
    // so the caller has to pass valid pointers, and they are filled in even when the scripted
    // result is an error.
    LONG CheckResize(const char* path, LONGLONG mb, LONGLONG* current, LONGLONG* lost) override
    {
        m_journal.Add("builder.CheckResize " + std::string(path) + " " + std::to_string(mb));
        *current = 0;
        *lost = lostBytes.count(path) ? lostBytes[path] : 0;
        return results.Of("CheckResize", path);
    }
    // Borrowed pointer to the builder's own member: no reference is added, and the list lives as
    // long as the builder.
    IArchiveLocationList* GetLocations() override { return &archive; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveBuilder, static_cast<IArchiveBuilder*>(this)}});
    }

private:
    Journal& m_journal;
};

// Keeps no archive state. It logs, answers from the scripted results, and remembers the log and
// callback it was given so that a test can check which ones arrived.
class FakeRepair final : public TComImpl<IArchiveRepair> {
public:
    explicit FakeRepair(Journal& journal) : m_journal(journal) {}
    Results results;
    // Answered by IsCorrupted as it is; the results map plays no part in that call.
    LONG corrupted = 0;
    IAppLog* openLog = nullptr;                   // the report given to the last Open
    IProgressCallback* indexCallback = nullptr;   // the callback of the last RepairIndex
    LONG Open(const char* path, LONG reserved, IAppLog* log) override
    {
        openLog = log;
        m_journal.Add("repair.Open " + std::string(path) + " " + std::to_string(reserved));
        return results.Of("Open");
    }
    LONG Reserved1() override { return 0; }
    LONG Close() override
    {
        m_journal.Add("repair.Close");
        return results.Of("Close");
    }
    LONG Reserved2() override { return 0; }
    LONG IsCorrupted(LONG) override
    {
        m_journal.Add("repair.IsCorrupted");
        return corrupted;
    }
    LONG RepairIndex(IProgressCallback* callback) override
    {
        indexCallback = callback;
        return Call("RepairIndex");
    }
    // Logs its range as well as its name, so it does not go through Call.
    LONG RepairMap(LONGLONG from, LONGLONG to, IProgressCallback*) override
    {
        m_journal.Add("repair.RepairMap " + std::to_string(from) + " " + std::to_string(to));
        return results.Of("RepairMap");
    }
    LONG MoveToSubfolders(IProgressCallback*) override { return Call("MoveToSubfolders"); }
    LONG MoveToMainFolder(IProgressCallback*) override { return Call("MoveToMainFolder"); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveRepair, static_cast<IArchiveRepair*>(this)}});
    }

private:
    // One name serves as the journal text and as the key of the result, so the two cannot drift
    // apart.
    LONG Call(const std::string& name)
    {
        m_journal.Add("repair." + name);
        return results.Of(name);
    }
    Journal& m_journal;
};

// Open chooses the archive, and GetLocations then answers for the last folder opened. Retention
// and preallocation are the same for all archives.
class FakeInfo final : public TComImpl<IArchiveInfo> {
public:
    explicit FakeInfo(Journal& journal) : m_journal(journal) {}
    // Archives by folder.
    std::map<std::string, FakeLocationList*> archives;
    int retention = 7, preallocate = 1;
    FakeLocationList empty;
    std::string opened;
    LONG Open(const char* path) override
    {
        m_journal.Add("info.Open " + std::string(path));
        // Remembered even when the folder is unknown, so that GetLocations after a failed open
        // gives the empty list and not the previous archive's.
        opened = path;
        // Here 1 means opened and 0 means not found, the reverse of the builder's calls, where 0
        // is the result that lets the change happen.
        return archives.count(opened) ? 1 : 0;
    }
    LONG Reserved1() override { return 0; }
    LONG GetRetentionDays() override { return retention; }
    LONG GetPreallocate() override { return preallocate; }
    IArchiveLocationList* GetLocations() override
    {
        auto it = archives.find(opened);
        // Never null for a folder without an entry: callers get a list with a count of 0.
        return it == archives.end() ? &empty : it->second;
    }
    LONG Examine(const char*, LONG*, LONGLONG*, IProgressCallback*) override { return 0; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveInfo, static_cast<IArchiveInfo*>(this)}});
    }

private:
    Journal& m_journal;
};

// A factory handing out the three fakes (the workspace's references are
// counted, the objects belong to the test).
class FakeFactory final : public TComImpl<IArchiveFactory> {
public:
    // Has to stay above the fakes that refer to it: members are built in this order and destroyed
    // in reverse, so the journal outlives its writers.
    Journal journal;
    FakeInfo info{journal};
    FakeBuilder builder{journal};
    FakeRepair repair{journal};
    // Clearing a flag makes CreateObject answer null for that kind, as if the module could not
    // make the object.
    bool makeInfo = true, makeBuilder = true, makeRepair = true;
    std::vector<LONG> kinds;
    IUnknown* CreateObject(LONG kind, IUnknown*) override
    {
        // Noted before the flags are looked at, so a request that ends in null is recorded too.
        kinds.push_back(kind);
        IUnknown* object = nullptr;
        if (kind == kArchiveKindInfo && makeInfo)
            object = static_cast<IArchiveInfo*>(&info);
        else if (kind == kArchiveKindBuilder && makeBuilder)
            object = static_cast<IArchiveBuilder*>(&builder);
        else if (kind == kArchiveKindRepair && makeRepair)
            object = static_cast<IArchiveRepair*>(&repair);
        // The returned reference belongs to the caller, who has to release it. This is why a
        // workspace shows up as a count of 1 on each fake.
        if (object)
            object->AddRef();
        return object;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IArchiveFactory, static_cast<IArchiveFactory*>(this)}});
    }
};

// Records the reports; answers 0 from the report numbered cancelAt (1-based).
class RecordingCallback final : public TComImpl<IProgressCallback> {
public:
    explicit RecordingCallback(Journal* journal = nullptr) : m_journal(journal) {}
    // 0 means no cancelling. With 2, the first report answers 1, and the second and all later ones
    // answer 0.
    int cancelAt = 0;
    std::vector<std::string> reports;
    LONG Report(LONG code, LONG position, LONG start, LONG end) override
    {
        // Report(1, 10, 0, 100) becomes "report 1 10/0..100".
        std::string line = "report " + std::to_string(code) + " " + std::to_string(position) + "/" +
                           std::to_string(start) + ".." + std::to_string(end);
        // Stored before the answer is worked out, so the current report is already counted when it
        // is compared with cancelAt.
        reports.push_back(line);
        // With a shared journal, the reports appear between the module calls in the order they
        // happened.
        if (m_journal)
            m_journal->Add(line);
        return cancelAt != 0 && static_cast<int>(reports.size()) >= cancelAt ? 0 : 1;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IProgressCallback, static_cast<IProgressCallback*>(this)}});
    }

private:
    Journal* m_journal;
};

} // namespace archtest
