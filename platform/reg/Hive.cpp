#include "platform/reg/Hive.h"

#include "platform/base/CaseFold.h"
#include "platform/base/Errors.h"
#include "platform/base/Time.h"
#include "platform/sys/SafeFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <set>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::reg {

namespace {

constexpr const char* kFormatName = "zemora-registry";
constexpr int kFormatVersion = 1;
constexpr int kBusyTimeoutMs = 30000;
// Bounds of a tree read from a hive: the registry's own nesting limit, a
// generous number of keys, and the name lengths of the registry.
constexpr int kMaxTreeDepth = 512;
constexpr size_t kMaxTreeKeys = 1000000;
constexpr size_t kMaxKeyNameUnits = 255;
constexpr size_t kMaxValueNameUnits = 16383;

// Names are stored as UTF-16 code units; the folded form is big-endian so
// that SQLite's byte order sorts it by code unit.
std::string NameBlob(std::u16string_view s)
{
    std::string out(s.size() * 2, '\0');
    std::memcpy(out.data(), s.data(), out.size());
    return out;
}

std::string FoldBlob(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    for (char16_t c : s) {
        const char16_t f = UpperCaseChar(c);
        out.push_back(static_cast<char>(f >> 8));
        out.push_back(static_cast<char>(f & 0xFF));
    }
    return out;
}

std::u16string NameFromColumn(sqlite3_stmt* st, int col)
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    const int n = sqlite3_column_bytes(st, col);
    std::u16string s(static_cast<size_t>(n) / 2, u'\0');
    if (p && n >= 2)
        std::memcpy(s.data(), p, s.size() * 2);
    return s;
}

std::vector<BYTE> DataFromColumn(sqlite3_stmt* st, int col)
{
    const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(st, col));
    const int n = sqlite3_column_bytes(st, col);
    return (p && n > 0) ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>{};
}

void BindBlob(sqlite3_stmt* st, int idx, const void* p, size_t n)
{
    if (n == 0)
        sqlite3_bind_zeroblob(st, idx, 0);
    else
        sqlite3_bind_blob64(st, idx, p, n, SQLITE_TRANSIENT);
}

void BindText(sqlite3_stmt* st, int idx, const std::string& blob) { BindBlob(st, idx, blob.data(), blob.size()); }

std::uint64_t Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return FileTimeToU64(ft);
}

DWORD ErrorFromSqlite(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT: return ERROR_BADDB;
    case SQLITE_NOTADB: return ERROR_NOT_REGISTRY_FILE;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

// Resets a cached statement when the step is done with it.
class StmtUse {
public:
    explicit StmtUse(sqlite3_stmt* st) : m_st(st) {}
    ~StmtUse()
    {
        if (m_st) {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
        }
    }
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;
    sqlite3_stmt* get() const { return m_st; }
    int Step() { return m_st ? sqlite3_step(m_st) : SQLITE_ERROR; }

private:
    sqlite3_stmt* m_st;
};

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Folders are made with exactly the mode asked for, whatever the umask: a
// shared hive's folders must let every user through.
bool MakeFolders(const std::string& path, mode_t mode)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string dir = path.substr(0, slash);
    struct stat st{};
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!MakeFolders(dir, mode))
        return false;
    if (mkdir(dir.c_str(), mode) != 0)
        return errno == EEXIST;
    return chmod(dir.c_str(), mode) == 0;
}

// A shared hive kept owner-only by an older version (0600 in a 0700
// folder) is opened up when its owner opens it for writing: the file to
// 0644, its folder to 0755, and the folder above when it is the
// installation's own ("zemora"), which older versions made 0700 as well.
void OpenUpSharedHive(const std::string& path)
{
    const uid_t me = geteuid();
    auto widen = [me](const std::string& p, mode_t want) {
        struct stat st{};
        if (stat(p.c_str(), &st) == 0 && st.st_uid == me && (st.st_mode & 07777) != want &&
            (st.st_mode & want) != want)
            chmod(p.c_str(), (st.st_mode & 07777) | want);
    };
    widen(path, 0644);
    const std::string folder = FolderOf(path);
    widen(folder, 0755);
    const std::string parent = FolderOf(folder);
    if (parent.size() >= 7 && parent.compare(parent.size() - 7, 7, "/zemora") == 0)
        widen(parent, 0755);
}

bool PassesQuickCheck(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    return ok;
}

bool IsDamage(DWORD err) { return err == ERROR_NOT_REGISTRY_FILE || err == ERROR_BADDB; }

// Moves a damaged database aside with the journal files that belong to it
// (a log left beside a fresh database would be replayed into it); the
// shared-memory index is only a cache of the log and goes. Returns the
// database's new name, "" when it could not be moved.
std::string KeepDamagedHive(const std::string& path)
{
    if (access(path.c_str(), W_OK) != 0)
        return std::string();
    const std::string kept = MoveDamagedFileAside(path);
    if (kept.empty())
        return kept;
    for (const char* suffix : {"-wal", "-journal"})
        MoveDamagedFileAside(path + suffix);
    unlink((path + "-shm").c_str());
    return kept;
}

} // namespace

std::u16string FoldName(std::u16string_view name) { return UpperCase(name); }

// One transaction on the hive's connection; rolls back unless committed.
class CHive::Txn {
public:
    Txn(sqlite3* db, bool write) : m_db(db)
    {
        m_rc = db ? sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) : SQLITE_CANTOPEN;
        m_open = m_rc == SQLITE_OK;
    }
    ~Txn()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    DWORD Status() const { return ErrorFromSqlite(m_rc); }
    DWORD Commit()
    {
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            m_open = false;
        return ErrorFromSqlite(rc);
    }

private:
    sqlite3* m_db;
    int m_rc;
    bool m_open = false;
};

std::shared_ptr<CHive> CHive::Open(const std::string& path, OpenMode mode, DWORD* err, Sharing sharing)
{
    std::shared_ptr<CHive> hive = OpenOnce(path, mode, err, sharing);
    if (mode != OpenMode::CreateIfMissing || sharing == Sharing::ReadOnly || !IsDamage(*err))
        return hive;
    // A registry that cannot be read would leave the program on an empty
    // hive that refuses every write, so all the user sets up is lost. The
    // damaged file is kept for support and a fresh hive takes its place.
    hive.reset();
    const std::string kept = KeepDamagedHive(path);
    if (kept.empty())
        return Unavailable(path);
    hive = OpenOnce(path, mode, err, sharing);
    hive->m_damagedCopy = kept;
    return hive;
}

std::shared_ptr<CHive> CHive::OpenOnce(const std::string& path, OpenMode mode, DWORD* err, Sharing sharing)
{
    *err = ERROR_SUCCESS;
    auto empty = [&](DWORD why) {
        *err = why;
        return mode == OpenMode::CreateIfMissing ? Unavailable(path) : nullptr;
    };
    struct stat st{};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (mode == OpenMode::Existing && !exists)
        return empty(ERROR_FILE_NOT_FOUND);
    if (mode == OpenMode::NewFile && exists)
        return empty(ERROR_ALREADY_EXISTS);
    if (exists && !S_ISREG(st.st_mode))
        return empty(ERROR_ACCESS_DENIED);
    if (!exists && sharing == Sharing::ReadOnly)
        return empty(ERROR_FILE_NOT_FOUND);
    const bool shared = sharing == Sharing::Shared;
    if (!exists) {
        if (mode == OpenMode::CreateIfMissing && !MakeFolders(path, shared ? 0755 : 0700))
            return empty(ERROR_ACCESS_DENIED);
        // Created here, not by SQLite, so that the database (and the journal
        // files SQLite gives the same mode) is the owner's only, or readable
        // by all for a shared hive, whatever the umask.
        const mode_t fileMode = shared ? 0644 : 0600;
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, fileMode);
        if (fd < 0 && errno != EEXIST)
            return empty(Win32ErrorFromErrno(errno) == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND
                                                                              : ERROR_ACCESS_DENIED);
        if (fd >= 0) {
            fchmod(fd, fileMode);
            ::close(fd);
        }
    }
    sqlite3* db = nullptr;
    int rc = SQLITE_CANTOPEN;
    if (sharing != Sharing::ReadOnly) {
        // Opens read-only by itself when the file is write-protected.
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    if (rc != SQLITE_OK) {
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            return empty(ErrorFromSqlite(rc) == ERROR_CANTOPEN ? ERROR_ACCESS_DENIED : ErrorFromSqlite(rc));
        }
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    std::shared_ptr<CHive> hive(new CHive(path, db, sqlite3_db_readonly(db, "main") == 1));
    const DWORD schema = hive->InitSchema(mode != OpenMode::Existing, sharing);
    if (schema != ERROR_SUCCESS) {
        *err = schema;
        // The file stays as it is; this process sees an empty, read-only hive.
        return mode == OpenMode::CreateIfMissing ? Unavailable(path) : nullptr;
    }
    if (shared && hive->IsWritable()) {
        // Opened up for the first time: what older versions deleted may
        // still sit in free pages, and is no one else's to read.
        if (exists && (st.st_mode & S_IROTH) == 0)
            sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
        OpenUpSharedHive(path);
    }
    return hive;
}

std::shared_ptr<CHive> CHive::Unavailable(const std::string& path)
{
    return std::shared_ptr<CHive>(new CHive(path, nullptr, true));
}

CHive::CHive(std::string path, sqlite3* db, bool readOnly) : m_path(std::move(path)), m_db(db), m_readOnly(readOnly) {}

CHive::~CHive()
{
    for (auto& [sql, st] : m_statements)
        sqlite3_finalize(st);
    if (m_db)
        sqlite3_close(m_db);
}

DWORD CHive::InitSchema(bool create, Sharing sharing)
{
    std::lock_guard lock(m_lock);
    if (!m_readOnly) {
        if (sharing == Sharing::Shared) {
            // A rollback journal: a reader without write access cannot take
            // part in a write-ahead log (its shared-memory index is written
            // by every reader), but reads a rollback-journalled database as
            // it is, every committed write in it. FULL makes a commit durable.
            sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        } else {
            // WAL: readers never block the writer and the writer never blocks
            // readers, across processes; NORMAL keeps commits safe against crashes.
            sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        // What a write replaces or deletes is overwritten with zeros, so no
        // old value (an old password among them) lingers in free space.
        sqlite3_exec(m_db, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr);
    }
    // A saved hive or an existing registry must carry our format mark.
    {
        Txn txn(m_db, false);
        if (txn.Status() != ERROR_SUCCESS)
            return txn.Status();
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "SELECT v FROM meta WHERE k='format'", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            const bool ours = rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
                              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), kFormatName) == 0;
            sqlite3_finalize(st);
            if (!ours)
                return ERROR_NOT_REGISTRY_FILE;
            // A registry this process keeps writing is checked whole once: a
            // file cut short or overwritten in part still carries the mark,
            // and would fail only at the first read of a lost page.
            if (create && !m_readOnly && !PassesQuickCheck(m_db))
                return ERROR_BADDB;
            return ERROR_SUCCESS;
        }
        sqlite3_finalize(st);
        if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT)
            return ERROR_NOT_REGISTRY_FILE;
        // No meta table: an empty file becomes a hive, anything else is not ours.
        st = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        const bool blank = st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
        sqlite3_finalize(st);
        if (!blank || !create)
            return ERROR_NOT_REGISTRY_FILE;
    }
    if (m_readOnly)
        return ERROR_ACCESS_DENIED;
    Txn txn(m_db, true);
    if (txn.Status() != ERROR_SUCCESS)
        return txn.Status();
    static const char* const kSchema =
        "CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v);"
        "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
        " name BLOB NOT NULL, fold BLOB NOT NULL, mtime INTEGER NOT NULL);"
        "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, fold);"
        "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
        " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
        "CREATE UNIQUE INDEX IF NOT EXISTS vals_by_key ON vals(key, fold);";
    int rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return ErrorFromSqlite(rc);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT OR IGNORE INTO keys(id, parent, name, fold, mtime) VALUES(1, NULL, x'', x'', ?)",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(Now()));
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return ErrorFromSqlite(rc);
    const std::string meta = "INSERT OR REPLACE INTO meta(k, v) VALUES('format', '" + std::string(kFormatName) +
                             "'), ('version', " + std::to_string(kFormatVersion) + ")";
    rc = sqlite3_exec(m_db, meta.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return ErrorFromSqlite(rc);
    return txn.Commit();
}

sqlite3_stmt* CHive::Prepare(const char* sql)
{
    for (auto& [text, st] : m_statements)
        if (text == sql)
            return st;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    m_statements.emplace_back(sql, st);
    return st;
}

DWORD CHive::ExistsLocked(KeyId id)
{
    if (!m_db)
        return id == kRootKey ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    StmtUse st(Prepare("SELECT 1 FROM keys WHERE id=?"));
    sqlite3_bind_int64(st.get(), 1, id);
    const int rc = st.Step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ErrorFromSqlite(rc);
}

DWORD CHive::FindChildLocked(KeyId parent, std::u16string_view name, KeyId* child)
{
    if (!m_db)
        return ERROR_FILE_NOT_FOUND;
    StmtUse st(Prepare("SELECT id FROM keys WHERE parent=? AND fold=?"));
    sqlite3_bind_int64(st.get(), 1, parent);
    BindText(st.get(), 2, FoldBlob(name));
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
        *child = sqlite3_column_int64(st.get(), 0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(rc);
}

DWORD CHive::InsertChildLocked(KeyId parent, std::u16string_view name, std::uint64_t lastWrite, KeyId* child)
{
    StmtUse st(Prepare("INSERT INTO keys(parent, name, fold, mtime) VALUES(?, ?, ?, ?)"));
    sqlite3_bind_int64(st.get(), 1, parent);
    BindText(st.get(), 2, NameBlob(name));
    BindText(st.get(), 3, FoldBlob(name));
    sqlite3_bind_int64(st.get(), 4, static_cast<sqlite3_int64>(lastWrite));
    const int rc = st.Step();
    if (rc != SQLITE_DONE)
        return ErrorFromSqlite(rc);
    *child = sqlite3_last_insert_rowid(m_db);
    return TouchLocked(parent);
}

DWORD CHive::TouchLocked(KeyId id)
{
    StmtUse st(Prepare("UPDATE keys SET mtime=? WHERE id=?"));
    sqlite3_bind_int64(st.get(), 1, static_cast<sqlite3_int64>(Now()));
    sqlite3_bind_int64(st.get(), 2, id);
    return ErrorFromSqlite(st.Step());
}

// The frame of every reading operation on one key: under the lock, in a
// read transaction, the key must exist. A hive without a database (one that
// could not be opened) has just its empty top key, which answers
// emptyTop.
template <class Body>
DWORD CHive::ReadKey(KeyId id, DWORD emptyTop, Body body)
{
    std::lock_guard lock(m_lock);
    if (!m_db)
        return id == kRootKey ? emptyTop : ERROR_KEY_DELETED;
    Txn txn(m_db, false);
    if (txn.Status() != ERROR_SUCCESS)
        return txn.Status();
    if (DWORD e = ExistsLocked(id))
        return e;
    return body();
}

// The frame of every writing operation on one key: under the lock, in a
// write transaction that commits only when the body succeeds, the key must
// exist; a read-only hive refuses.
template <class Body>
DWORD CHive::WriteKey(KeyId id, Body body)
{
    std::lock_guard lock(m_lock);
    if (!m_db || m_readOnly)
        return ERROR_ACCESS_DENIED;
    Txn txn(m_db, true);
    if (txn.Status() != ERROR_SUCCESS)
        return txn.Status();
    if (DWORD e = ExistsLocked(id))
        return e;
    if (DWORD e = body())
        return e;
    return txn.Commit();
}

DWORD CHive::CheckKey(KeyId id)
{
    std::lock_guard lock(m_lock);
    return ExistsLocked(id);
}

DWORD CHive::OpenPath(KeyId base, const std::vector<std::u16string>& path, KeyId* id)
{
    std::lock_guard lock(m_lock);
    Txn txn(m_db, false);
    if (m_db && txn.Status() != ERROR_SUCCESS)
        return txn.Status();
    if (DWORD e = ExistsLocked(base))
        return e;
    KeyId cur = base;
    for (const auto& name : path)
        if (DWORD e = FindChildLocked(cur, name, &cur))
            return e;
    *id = cur;
    return ERROR_SUCCESS;
}

DWORD CHive::CreatePath(KeyId base, const std::vector<std::u16string>& path, KeyId* id, bool* created)
{
    *created = false;
    std::lock_guard lock(m_lock);
    if (!m_db || m_readOnly) {
        // Opening what exists is still allowed on a read-only hive.
        KeyId cur = base;
        if (DWORD e = ExistsLocked(base))
            return e;
        for (const auto& name : path)
            if (FindChildLocked(cur, name, &cur) != ERROR_SUCCESS)
                return ERROR_ACCESS_DENIED;
        *id = cur;
        return ERROR_SUCCESS;
    }
    Txn txn(m_db, true);
    if (txn.Status() != ERROR_SUCCESS)
        return txn.Status();
    if (DWORD e = ExistsLocked(base))
        return e;
    KeyId cur = base;
    const std::uint64_t now = Now();
    for (const auto& name : path) {
        DWORD e = FindChildLocked(cur, name, &cur);
        if (e == ERROR_FILE_NOT_FOUND) {
            e = InsertChildLocked(cur, name, now, &cur);
            *created = true;
        }
        if (e)
            return e;
    }
    if (*created)
        if (DWORD e = txn.Commit())
            return e;
    *id = cur;
    return ERROR_SUCCESS;
}

DWORD CHive::DeleteLeaf(KeyId id)
{
    if (id == kRootKey)
        return ERROR_ACCESS_DENIED;
    return WriteKey(id, [&]() -> DWORD {
        KeyId parent = 0;
        {
            StmtUse st(Prepare("SELECT (SELECT count(*) FROM keys WHERE parent=?1), parent FROM keys WHERE id=?1"));
            sqlite3_bind_int64(st.get(), 1, id);
            if (st.Step() != SQLITE_ROW)
                return ERROR_REGISTRY_IO_FAILED;
            if (sqlite3_column_int64(st.get(), 0) != 0)
                return ERROR_ACCESS_DENIED;
            parent = sqlite3_column_int64(st.get(), 1);
        }
        if (DWORD e = DeleteContentsLocked(id))
            return e;
        {
            StmtUse st(Prepare("DELETE FROM keys WHERE id=?"));
            sqlite3_bind_int64(st.get(), 1, id);
            if (DWORD e = ErrorFromSqlite(st.Step()))
                return e;
        }
        return TouchLocked(parent);
    });
}

// Deletes the values and the whole subtree of id (not id itself).
DWORD CHive::DeleteContentsLocked(KeyId id)
{
    static const char* const kSubtree =
        "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent=?1"
        " UNION SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id)";
    static const std::string delVals = std::string(kSubtree) + " DELETE FROM vals WHERE key=?1 OR key IN sub";
    static const std::string delKeys = std::string(kSubtree) + " DELETE FROM keys WHERE id IN sub";
    for (const std::string* sql : {&delVals, &delKeys}) {
        StmtUse st(Prepare(sql->c_str()));
        sqlite3_bind_int64(st.get(), 1, id);
        if (DWORD e = ErrorFromSqlite(st.Step()))
            return e;
    }
    return ERROR_SUCCESS;
}

DWORD CHive::DeleteTree(KeyId id, bool keepKey)
{
    if (!keepKey && id == kRootKey)
        return ERROR_ACCESS_DENIED;
    return WriteKey(id, [&]() -> DWORD {
        if (DWORD e = DeleteContentsLocked(id))
            return e;
        KeyId touched = id;
        if (!keepKey) {
            StmtUse st(Prepare("DELETE FROM keys WHERE id=? RETURNING parent"));
            sqlite3_bind_int64(st.get(), 1, id);
            if (st.Step() != SQLITE_ROW)
                return ERROR_REGISTRY_IO_FAILED;
            touched = sqlite3_column_int64(st.get(), 0);
            while (st.Step() == SQLITE_ROW) {
            }
        }
        return TouchLocked(touched);
    });
}

DWORD CHive::QueryValue(KeyId id, std::u16string_view name, DWORD* type, std::vector<BYTE>* data)
{
    return ReadKey(id, ERROR_FILE_NOT_FOUND, [&]() -> DWORD {
        StmtUse st(Prepare("SELECT type, data FROM vals WHERE key=? AND fold=?"));
        sqlite3_bind_int64(st.get(), 1, id);
        BindText(st.get(), 2, FoldBlob(name));
        const int rc = st.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(rc);
        *type = static_cast<DWORD>(sqlite3_column_int64(st.get(), 0));
        *data = DataFromColumn(st.get(), 1);
        return ERROR_SUCCESS;
    });
}

DWORD CHive::SetValueLocked(KeyId id, std::u16string_view name, DWORD type, const BYTE* data, size_t size)
{
    // An existing value keeps its name's case and its place in the order.
    StmtUse up(Prepare("UPDATE vals SET type=?, data=? WHERE key=? AND fold=?"));
    sqlite3_bind_int64(up.get(), 1, type);
    BindBlob(up.get(), 2, data, size);
    sqlite3_bind_int64(up.get(), 3, id);
    const std::string fold = FoldBlob(name);
    BindText(up.get(), 4, fold);
    if (DWORD e = ErrorFromSqlite(up.Step()))
        return e;
    if (sqlite3_changes(m_db) == 0) {
        StmtUse ins(Prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"));
        sqlite3_bind_int64(ins.get(), 1, id);
        BindText(ins.get(), 2, NameBlob(name));
        BindText(ins.get(), 3, fold);
        sqlite3_bind_int64(ins.get(), 4, type);
        BindBlob(ins.get(), 5, data, size);
        if (DWORD e = ErrorFromSqlite(ins.Step()))
            return e;
    }
    return TouchLocked(id);
}

DWORD CHive::SetValue(KeyId id, std::u16string_view name, DWORD type, const BYTE* data, size_t size)
{
    return WriteKey(id, [&] { return SetValueLocked(id, name, type, data, size); });
}

DWORD CHive::DeleteValue(KeyId id, std::u16string_view name)
{
    return WriteKey(id, [&]() -> DWORD {
        StmtUse st(Prepare("DELETE FROM vals WHERE key=? AND fold=?"));
        sqlite3_bind_int64(st.get(), 1, id);
        BindText(st.get(), 2, FoldBlob(name));
        if (DWORD e = ErrorFromSqlite(st.Step()))
            return e;
        if (sqlite3_changes(m_db) == 0)
            return ERROR_FILE_NOT_FOUND;
        return TouchLocked(id);
    });
}

DWORD CHive::EnumKey(KeyId id, DWORD index, std::u16string* name, std::uint64_t* lastWrite)
{
    return ReadKey(id, ERROR_NO_MORE_ITEMS, [&]() -> DWORD {
        StmtUse st(Prepare("SELECT name, mtime FROM keys WHERE parent=? ORDER BY fold LIMIT 1 OFFSET ?"));
        sqlite3_bind_int64(st.get(), 1, id);
        sqlite3_bind_int64(st.get(), 2, index);
        const int rc = st.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ErrorFromSqlite(rc);
        *name = NameFromColumn(st.get(), 0);
        *lastWrite = static_cast<std::uint64_t>(sqlite3_column_int64(st.get(), 1));
        return ERROR_SUCCESS;
    });
}

DWORD CHive::EnumValue(KeyId id, DWORD index, RegValue* value)
{
    return ReadKey(id, ERROR_NO_MORE_ITEMS, [&]() -> DWORD {
        StmtUse st(Prepare("SELECT name, type, data FROM vals WHERE key=? ORDER BY id LIMIT 1 OFFSET ?"));
        sqlite3_bind_int64(st.get(), 1, id);
        sqlite3_bind_int64(st.get(), 2, index);
        const int rc = st.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ErrorFromSqlite(rc);
        value->name = NameFromColumn(st.get(), 0);
        value->type = static_cast<DWORD>(sqlite3_column_int64(st.get(), 1));
        value->data = DataFromColumn(st.get(), 2);
        return ERROR_SUCCESS;
    });
}

DWORD CHive::QueryInfo(KeyId id, RegKeyInfo* info)
{
    *info = RegKeyInfo{};
    return ReadKey(id, ERROR_SUCCESS, [&]() -> DWORD {
        StmtUse st(Prepare(
            "SELECT (SELECT count(*) FROM keys WHERE parent=?1), (SELECT coalesce(max(length(name)), 0) FROM keys WHERE parent=?1),"
            " (SELECT count(*) FROM vals WHERE key=?1), (SELECT coalesce(max(length(name)), 0) FROM vals WHERE key=?1),"
            " (SELECT coalesce(max(length(data)), 0) FROM vals WHERE key=?1), (SELECT mtime FROM keys WHERE id=?1)"));
        sqlite3_bind_int64(st.get(), 1, id);
        const int rc = st.Step();
        if (rc != SQLITE_ROW)
            return ErrorFromSqlite(rc == SQLITE_DONE ? SQLITE_ERROR : rc);
        info->subKeys = static_cast<DWORD>(sqlite3_column_int64(st.get(), 0));
        info->maxSubKeyLen = static_cast<DWORD>(sqlite3_column_int64(st.get(), 1) / 2);
        info->values = static_cast<DWORD>(sqlite3_column_int64(st.get(), 2));
        info->maxValueNameLen = static_cast<DWORD>(sqlite3_column_int64(st.get(), 3) / 2);
        info->maxValueLen = static_cast<DWORD>(sqlite3_column_int64(st.get(), 4));
        info->lastWrite = static_cast<std::uint64_t>(sqlite3_column_int64(st.get(), 5));
        return ERROR_SUCCESS;
    });
}

DWORD CHive::ReadTreeLocked(KeyId id, RegTree* tree, int depth, std::set<KeyId>* seen)
{
    // A hive file may come from outside (a settings import): its tree is
    // checked like any other input, so that a crafted file with a loop, an
    // endless chain or oversized names is refused instead of exhausting the
    // stack or memory.
    if (depth > kMaxTreeDepth || !seen->insert(id).second || seen->size() > kMaxTreeKeys)
        return ERROR_BADDB;
    {
        StmtUse st(Prepare("SELECT name, type, data FROM vals WHERE key=? ORDER BY id"));
        sqlite3_bind_int64(st.get(), 1, id);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            RegValue v{NameFromColumn(st.get(), 0), static_cast<DWORD>(sqlite3_column_int64(st.get(), 1)),
                       DataFromColumn(st.get(), 2)};
            if (v.name.size() > kMaxValueNameUnits)
                return ERROR_BADDB;
            tree->values.push_back(std::move(v));
        }
        if (rc != SQLITE_DONE)
            return ErrorFromSqlite(rc);
    }
    std::vector<KeyId> ids;
    {
        StmtUse st(Prepare("SELECT id, name, mtime FROM keys WHERE parent=? ORDER BY fold"));
        sqlite3_bind_int64(st.get(), 1, id);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(st.get(), 0));
            RegTree child;
            child.name = NameFromColumn(st.get(), 1);
            child.lastWrite = static_cast<std::uint64_t>(sqlite3_column_int64(st.get(), 2));
            if (child.name.empty() || child.name.size() > kMaxKeyNameUnits)
                return ERROR_BADDB;
            tree->children.push_back(std::move(child));
        }
        if (rc != SQLITE_DONE)
            return ErrorFromSqlite(rc);
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (DWORD e = ReadTreeLocked(ids[i], &tree->children[i], depth + 1, seen))
            return e;
    return ERROR_SUCCESS;
}

DWORD CHive::ReadTree(KeyId id, RegTree* tree)
{
    return ReadKey(id, ERROR_SUCCESS, [&]() -> DWORD {
        {
            StmtUse st(Prepare("SELECT name, mtime FROM keys WHERE id=?"));
            sqlite3_bind_int64(st.get(), 1, id);
            if (st.Step() == SQLITE_ROW) {
                tree->name = NameFromColumn(st.get(), 0);
                tree->lastWrite = static_cast<std::uint64_t>(sqlite3_column_int64(st.get(), 1));
            }
        }
        std::set<KeyId> seen;
        return ReadTreeLocked(id, tree, 0, &seen);
    });
}

DWORD CHive::WriteTreeLocked(KeyId id, const RegTree& tree, bool overwrite)
{
    for (const auto& v : tree.values)
        if (DWORD e = SetValueLocked(id, v.name, v.type, v.data.data(), v.data.size()))
            return e;
    for (const auto& child : tree.children) {
        KeyId childId = 0;
        DWORD e = overwrite ? FindChildLocked(id, child.name, &childId) : ERROR_FILE_NOT_FOUND;
        if (e == ERROR_FILE_NOT_FOUND)
            e = InsertChildLocked(id, child.name, child.lastWrite, &childId);
        if (e)
            return e;
        if (DWORD e2 = WriteTreeLocked(childId, child, overwrite))
            return e2;
    }
    return ERROR_SUCCESS;
}

DWORD CHive::ReplaceTree(KeyId id, const RegTree& tree)
{
    return WriteKey(id, [&]() -> DWORD {
        if (DWORD e = DeleteContentsLocked(id))
            return e;
        if (DWORD e = WriteTreeLocked(id, tree, false))
            return e;
        return TouchLocked(id);
    });
}

DWORD CHive::MergeTree(KeyId id, const RegTree& tree)
{
    return WriteKey(id, [&] { return WriteTreeLocked(id, tree, true); });
}

DWORD CHive::Checkpoint()
{
    std::lock_guard lock(m_lock);
    if (!m_db || m_readOnly)
        return ERROR_SUCCESS;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    return rc == SQLITE_BUSY ? ERROR_SUCCESS : ErrorFromSqlite(rc);
}

} // namespace zem::reg
