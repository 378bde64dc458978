#pragma once
// CHive: one registry database (a hive) in SQLite. Keys are rows with a
// stable id that is never reused, so a handle that outlives its key can tell
// (ERROR_KEY_DELETED). Every public operation is one transaction; writes take
// the database's write lock at once (BEGIN IMMEDIATE) so that two processes
// never deadlock upgrading a read. An owner-only hive journals in a
// write-ahead log with synchronous=NORMAL: a committed write survives the
// process being killed; RegFlushKey (Checkpoint) makes it survive a power
// loss as well. A shared hive (the machine's) keeps a rollback journal with
// synchronous=FULL, since readers who may not write could not use the log's
// shared-memory index. Deleted content is overwritten (secure_delete), so a
// value replaced leaves none of its old bytes in the file.
//
// Thread-safe: one connection per hive per process, serialised by m_lock.
// Used only by Registry.cpp; the system's code calls the Reg* functions.

#include "platform/base/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zem::reg {

using KeyId = std::int64_t;
inline constexpr KeyId kRootKey = 1;

// Upper-case form of a name, the form in which names are compared and sorted.
std::u16string FoldName(std::u16string_view name);

struct RegValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// A key with its whole tree, as copied between hives and files.
struct RegTree {
    std::u16string name;
    std::uint64_t lastWrite = 0;
    std::vector<RegValue> values;
    std::vector<RegTree> children;
};

struct RegKeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyLen = 0;
    DWORD values = 0;
    DWORD maxValueNameLen = 0;
    DWORD maxValueLen = 0;
    std::uint64_t lastWrite = 0;
};

class CHive {
public:
    enum class OpenMode {
        CreateIfMissing, // a hive of the registry: created with its folder when missing
        Existing,        // a saved hive file to restore or load: must exist and be one
        NewFile,         // a file to save into: must not exist yet
    };

    // How this process may use a hive's database.
    enum class Sharing {
        OwnerOnly, // the owner's: 0600 in 0700 folders, written when the file allows it
        Shared,    // read by every local user, written by its owner alone: 0644 in 0755 folders
        ReadOnly,  // opened for reading only, never created (an ordinary user's view)
    };

    // Opens the database at path. With CreateIfMissing a database that cannot
    // be opened gives an empty, read-only hive (err tells why) rather than
    // nothing, so that reads find nothing and writes are refused. A damaged
    // database this process may write is moved aside (MoveDamagedFileAside,
    // its journal files with it) and a fresh hive started in its place:
    // DamagedCopy() then names where the old file was kept.
    static std::shared_ptr<CHive> Open(const std::string& path, OpenMode mode, DWORD* err,
                                       Sharing sharing = Sharing::OwnerOnly);
    // A hive that cannot be read: finds nothing, refuses every write.
    static std::shared_ptr<CHive> Unavailable(const std::string& path);
    ~CHive();
    CHive(const CHive&) = delete;
    CHive& operator=(const CHive&) = delete;

    const std::string& Path() const { return m_path; }
    // Where a damaged database found at open was kept; "" when none was.
    const std::string& DamagedCopy() const { return m_damagedCopy; }
    bool IsWritable() const { return m_db != nullptr && !m_readOnly; }

    DWORD CheckKey(KeyId id);
    DWORD OpenPath(KeyId base, const std::vector<std::u16string>& path, KeyId* id);
    DWORD CreatePath(KeyId base, const std::vector<std::u16string>& path, KeyId* id, bool* created);
    // Deletes one key without subkeys (ERROR_ACCESS_DENIED when it has some).
    DWORD DeleteLeaf(KeyId id);
    // Deletes the subkeys and values of id, and id itself unless keepKey.
    DWORD DeleteTree(KeyId id, bool keepKey);

    DWORD QueryValue(KeyId id, std::u16string_view name, DWORD* type, std::vector<BYTE>* data);
    DWORD SetValue(KeyId id, std::u16string_view name, DWORD type, const BYTE* data, size_t size);
    DWORD DeleteValue(KeyId id, std::u16string_view name);

    DWORD EnumKey(KeyId id, DWORD index, std::u16string* name, std::uint64_t* lastWrite);
    DWORD EnumValue(KeyId id, DWORD index, RegValue* value);
    DWORD QueryInfo(KeyId id, RegKeyInfo* info);

    DWORD ReadTree(KeyId id, RegTree* tree);
    // Replaces the values and subkeys of id by those of tree (restore, save).
    DWORD ReplaceTree(KeyId id, const RegTree& tree);
    // Adds the values and subkeys of tree to id, overwriting equal names (copy).
    DWORD MergeTree(KeyId id, const RegTree& tree);

    DWORD Checkpoint();

private:
    class Txn;
    CHive(std::string path, sqlite3* db, bool readOnly);
    static std::shared_ptr<CHive> OpenOnce(const std::string& path, OpenMode mode, DWORD* err, Sharing sharing);
    DWORD InitSchema(bool create, Sharing sharing);
    sqlite3_stmt* Prepare(const char* sql);
    template <class Body>
    DWORD ReadKey(KeyId id, DWORD emptyTop, Body body);
    template <class Body>
    DWORD WriteKey(KeyId id, Body body);
    DWORD ExistsLocked(KeyId id);
    DWORD FindChildLocked(KeyId parent, std::u16string_view name, KeyId* child);
    DWORD InsertChildLocked(KeyId parent, std::u16string_view name, std::uint64_t lastWrite, KeyId* child);
    DWORD TouchLocked(KeyId id);
    DWORD DeleteContentsLocked(KeyId id);
    DWORD ReadTreeLocked(KeyId id, RegTree* tree, int depth, std::set<KeyId>* seen);
    DWORD WriteTreeLocked(KeyId id, const RegTree& tree, bool overwrite);
    DWORD SetValueLocked(KeyId id, std::u16string_view name, DWORD type, const BYTE* data, size_t size);

    std::mutex m_lock;
    std::string m_path;
    std::string m_damagedCopy;
    // guarded by m_lock:
    sqlite3* m_db = nullptr;
    bool m_readOnly = true;
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_statements;
};

} // namespace zem::reg
