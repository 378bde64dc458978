/*
 * Keeps video frames in chunk files of fixed size spread over several folders, and one index that
 * says which stretch of which chunk holds which channel and time. Open takes a lock file, reads or
 * rebuilds the index and sets the mode; Close finishes open segments. WriteFrame appends records
 * to the chunk its channel holds, and OpenNextChunk moves on to a free chunk or the oldest one. A
 * chunk's generation grows with each reuse, which tells current records from leftovers. A
 * channel's lock is taken before the index lock m_lock, not the other way round.
 */
#include "modules/arch/ArchiveStore.h"

#include "framework/LogWrapper.h"
#include "framework/interfaces/FrameInterface.h"
#include "platform/sys/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

namespace fs = std::filesystem;

namespace zarch {
namespace {

constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;
constexpr int64_t kDay = 24 * kHour;
// Between chunk changes WriteFrame writes the index at most this often. After a crash the index on
// disk may lack the frames recorded since, and a repair finds them again in the chunk files.
constexpr int64_t kCommitIntervalMs = 1000;
constexpr int64_t kPublishIntervalMs = 250;

// Forced failures, set by InjectAllocateFailure: while the count is above 0, each ReserveSpace
// uses one up and fails with the error.
std::atomic<int> g_allocateError{0};
std::atomic<int> g_allocateFailures{0};

// An interval clock that does not jump when the system time is set, so the commit and publish
// intervals hold. Frame times come from m_clock instead.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Strips trailing separators so that "a/b/" and "a/b" name one location.
std::string Normalise(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// Owns one file descriptor and closes it on destruction, so that the many early returns here leak
// none. Copying is ruled out because two owners would close the same number twice, the second time
// perhaps another file's.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() { Reset(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor over; from here on the caller must close it. Open uses this to keep the
    // lock for as long as the archive stays open.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// pwrite may store less than asked or be broken off by a signal, so the loop goes on from where it
// stopped: of 100 bytes with 60 written, the next call writes 40 at offset + 60.
bool WriteAll(int fd, const void* data, size_t size, off_t offset)
{
    const auto* p = static_cast<const BYTE*>(data);
    while (size) {
        const ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Succeeds only when all size bytes were read; a file that ends early makes pread return 0 and
// counts as a failure.
bool ReadAll(int fd, void* data, size_t size, off_t offset)
{
    auto* p = static_cast<BYTE*>(data);
    while (size) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool ReadFile(const std::string& path, std::vector<BYTE>& out)
{
    CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    // Files above 256 MB are refused, so a wrong or damaged file cannot make the resize below ask
    // for a huge buffer.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_size < 0 || st.st_size > (256 << 20))
        return false;
    out.resize(static_cast<size_t>(st.st_size));
    return out.empty() || ReadAll(fd.Get(), out.data(), out.size(), 0);
}

LONG ErrnoResult(int error)
{
    return error == ENOSPC || error == EDQUOT ? kArchiveErrNoSpace : kArchiveErrIo;
}

// Writes bytes to folder/name so that a crash leaves the old or the new
// file whole.
LONG ReplaceFile(const std::string& folder, const char* name, const std::vector<BYTE>& bytes)
{
    if (!WriteFileReplacing(folder + "/" + name, bytes.data(), bytes.size(), 0600))
        return ErrnoResult(errno);
    return kArchiveOk;
}

// Reserves the chunk's space: fast asks the file system for it, slow writes
// zeros over it.
LONG ReserveSpace(int fd, uint32_t bytes, bool fast)
{
    if (g_allocateFailures.load() > 0) {
        --g_allocateFailures;
        return ErrnoResult(g_allocateError.load());
    }
    if (fast) {
        // posix_fallocate returns the error itself and leaves errno alone. EOPNOTSUPP and EINVAL
        // are taken to mean that the file system cannot reserve space, so the zeros below do it
        // instead; other errors, such as a full disk, are final.
        int rc = ::posix_fallocate(fd, 0, bytes);
        if (rc == 0)
            return kArchiveOk;
        if (rc != EOPNOTSUPP && rc != EINVAL)
            return ErrnoResult(rc);
    }
    // Zeros go out in pieces of 1 MB from one shared buffer: 2.5 MB take two full pieces and one
    // of 0.5 MB.
    static const std::vector<BYTE> zeros(1 << 20);
    for (uint32_t at = 0; at < bytes;) {
        const uint32_t n = std::min<uint32_t>(bytes - at, static_cast<uint32_t>(zeros.size()));
        if (!WriteAll(fd, zeros.data(), n, at))
            return ErrnoResult(errno);
        at += n;
    }
    return kArchiveOk;
}

// Reports progress and returns true only when there is a callback and it answers 0, which is its
// way to ask for a stop. Without a callback nothing can be cancelled.
bool Cancelled(IProgressCallback* progress, LONG code, LONG position, LONG start, LONG end)
{
    return progress && progress->Report(code, position, start, end) == 0;
}

// Names a sub-folder by channel and UTC day, so the name does not depend on the computer's time
// zone. For channel 7 and the time kUnixEpochInFileTime, the division gives second 0 and the name
// is cam0007/19700101.
std::string DayFolder(int channel, int64_t fileTime)
{
    const time_t t = static_cast<time_t>((fileTime - kUnixEpochInFileTime) / 10'000'000);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char name[64];
    std::snprintf(name, sizeof name, "cam%04d/%04d%02d%02d", channel, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return name;
}

// Every chunk file under a location, with the sub-folder it lies in.
std::vector<std::pair<std::string, uint32_t>> FindChunkFiles(const std::string& root)
{
    std::vector<std::pair<std::string, uint32_t>> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const int64_t n = ParseChunkFileName(it->path().filename().string());
        if (n < 0)
            continue;
        std::string sub = fs::relative(it->path().parent_path(), root, ec).string();
        if (sub == ".")
            sub.clear();
        found.emplace_back(sub, static_cast<uint32_t>(n));
    }
    return found;
}

bool WriteChunkHeader(int fd, const GUID& archiveId, uint32_t chunk, uint32_t generation)
{
    BYTE header[kChunkHeaderBytes];
    EncodeChunkHeader({archiveId, chunk, generation}, header);
    return WriteAll(fd, header, sizeof header, 0);
}

// Makes a chunk file with its whole space and an empty header; a chunk
// whose space cannot be had is removed again, since a half-reserved chunk
// would lie about the space. A file already there (a leftover the index
// does not know) is emptied first: its generation starts again at 0, and
// records of its earlier use must never pass for current ones.
LONG MakeChunkFile(const std::string& file, const GUID& archiveId, uint32_t chunk, uint32_t chunkBytes, bool fast)
{
    CFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        return ErrnoResult(errno);
    LONG rc = ReserveSpace(fd.Get(), chunkBytes, fast);
    if (rc == kArchiveOk && !WriteChunkHeader(fd.Get(), archiveId, chunk, 0))
        rc = ErrnoResult(errno);
    if (rc != kArchiveOk) {
        // With the descriptor still open, the removed file would keep its space until the
        // descriptor is closed.
        fd.Reset();
        ::unlink(file.c_str());
    }
    return rc;
}

// What one chunk file holds.
struct ChunkScan {
    bool readable = false;
    bool foreign = false;  // its header names another archive
    bool headerOk = false; // a header of this archive and this chunk number
    uint32_t generation = 0; // current: the header's, or the newest record's when the header is damaged
    std::vector<Segment> runs; // of the current generation; location and chunk left 0
    uint32_t frames = 0;
    uint64_t bytes = 0;
    uint32_t damaged = 0; // stretches of current records that do not check out
};

// Reads a chunk file (up to chunkBytes) and sorts out its frame records:
// runs of one channel's frames of the current generation, split where a
// record does not check out (a segment is read back whole, so it must not
// cover a damaged record). archiveId null: any archive's chunk.
ChunkScan ScanChunkFile(const std::string& file, const GUID* archiveId, uint32_t chunk, uint32_t chunkBytes,
                        std::vector<BYTE>& data)
{
    ChunkScan scan;
    CFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0)
        return scan;
    const size_t size = static_cast<size_t>(std::min<off_t>(st.st_size, chunkBytes));
    // The buffer is shared between calls and only grows, so data may be longer than this file;
    // size, not data.size(), bounds what is looked at.
    data.resize(std::max<size_t>(data.size(), size));
    if (size > 0 && !ReadAll(fd.Get(), data.data(), size, 0))
        return scan;
    scan.readable = true;
    ChunkHeader header;
    if (DecodeChunkHeader(data.data(), size, header)) {
        if (archiveId && header.archiveId != *archiveId) {
            scan.foreign = true;
            return scan;
        }
        // A header of this archive with another chunk number counts as damaged: its generation may
        // belong to a different chunk, so the records decide instead.
        scan.headerOk = header.chunk == chunk;
    }
    if (scan.headerOk) {
        scan.generation = header.generation;
    } else {
        // Generations only grow, so the newest intact record is of the
        // chunk's current use.
        ForEachFrameRecord(data.data(), size,
                           [&](uint32_t, const FrameHeader& f) { scan.generation = std::max(scan.generation, f.generation); });
    }
    if (scan.generation == 0)
        return scan; // preallocated, never recorded into
    Segment run;
    bool open = false;
    // Where the next current record must start. With a record of 200 bytes at offset 64, the next
    // is due at 264; one found at 320 counts as one damaged stretch and starts a new run.
    uint32_t expected = kChunkHeaderBytes; // the current records lie back to back from the header on
    ForEachFrameRecord(data.data(), size, [&](uint32_t at, const FrameHeader& f) {
        // Records of earlier uses may still lie behind the current ones; they neither join a run
        // nor count as damage.
        if (f.generation != scan.generation)
            return;
        const uint32_t bytes = FrameRecordBytes(f.dataBytes, f.extraBytes);
        if (at != expected)
            ++scan.damaged;
        if (open && (run.channel != f.channel || at != expected)) {
            scan.runs.push_back(run);
            open = false;
        }
        if (!open) {
            run = {f.channel, f.time, f.time, 0, 0, at, 0, 0};
            open = true;
        }
        // Frames may come out of time order, so both ends are compared with each frame.
        run.start = std::min(run.start, f.time);
        run.end = std::max(run.end, f.time);
        run.bytes += bytes;
        ++run.frames;
        ++scan.frames;
        scan.bytes += bytes;
        expected = at + bytes;
    });
    if (open)
        scan.runs.push_back(run);
    return scan;
}

// Walks the frame records of a segment's bytes; false when one does not
// check out or is of another generation.
template <class Visit>
bool ForEachSegmentRecord(const std::vector<BYTE>& data, uint32_t generation, Visit&& visit)
{
    // The bytes must be records back to back to the very end; a rest that does not decode makes
    // the whole segment fail. An empty segment passes with no visits.
    for (size_t at = 0; at < data.size();) {
        FrameHeader f;
        if (!DecodeFrameRecord(data.data() + at, data.size() - at, f) || f.generation != generation)
            return false;
        visit(data.data() + at, f);
        at += FrameRecordBytes(f.dataBytes, f.extraBytes);
    }
    return true;
}

bool ReadMarker(const std::string& location, GUID& id)
{
    std::vector<BYTE> bytes;
    if (!ReadFile(location + "/" + kMarkerFileName, bytes) || bytes.size() != sizeof(GUID))
        return false;
    std::memcpy(&id, bytes.data(), sizeof(GUID));
    return true;
}

// A header for an archive whose index lost its own and has no layout file:
// the archive id from a location's marker, the chunk size from a chunk file
// of that archive. Retention is unknown and becomes 0 (keep everything), so
// nothing is dropped on a guess.
bool RebuildHeader(const std::vector<LocationInfo>& locations, uint32_t defaultChunkBytes, IndexHeader& out)
{
    IndexHeader header;
    header.preallocate = 1;
    header.chunkBytes = defaultChunkBytes;
    bool haveId = false;
    for (const LocationInfo& loc : locations) {
        GUID id;
        if (!ReadMarker(loc.path, id))
            continue;
        // The first marker found settles the archive id; locations with another id are passed
        // over, as they belong to some other archive.
        if (!haveId) {
            header.archiveId = id;
            haveId = true;
        }
        if (id != header.archiveId)
            continue;
        for (const auto& [sub, chunk] : FindChunkFiles(loc.path)) {
            const std::string file = loc.path + "/" + (sub.empty() ? "" : sub + "/") + ChunkFileName(chunk);
            std::vector<BYTE> bytes(kChunkHeaderBytes);
            CFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            struct stat st;
            ChunkHeader ch;
            if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !ReadAll(fd.Get(), bytes.data(), bytes.size(), 0) ||
                !DecodeChunkHeader(bytes.data(), bytes.size(), ch) || ch.archiveId != id)
                continue;
            // A chunk file is reserved at its full size, so the size of an intact one is the
            // archive's chunk size. The range and the multiple of 8 rule out sizes that no chunk
            // can have.
            if (st.st_size >= kMinChunkBytes && st.st_size <= (1 << 30) && st.st_size % 8 == 0) {
                header.chunkBytes = static_cast<uint32_t>(st.st_size);
                out = header;
                return true;
            }
        }
    }
    // With an id but no usable chunk file, the default chunk size stands.
    if (haveId)
        out = header;
    return haveId;
}

// The index of a damaged archive, pieced together from the index's
// surviving records and the layout file. The layout is written before the
// index whenever the locations change, so it knows every location, in its
// order, with its chunk count; the surviving records add whatever the
// layout lacks. A location number that surviving records name but whose
// path nothing tells goes to lost. False when no header can be had.
bool RecoverIndex(const std::vector<BYTE>& bytes, const std::vector<BYTE>& layoutBytes, uint32_t defaultChunkBytes,
                  IndexData& out, std::vector<std::string>& lost)
{
    const SalvagedIndex salvaged = SalvageRecords(bytes.data(), bytes.size());
    IndexData layout;
    const bool haveLayout = DecodeIndex(layoutBytes.data(), layoutBytes.size(), layout);
    IndexData index;
    if (haveLayout)
        index.locations = layout.locations;
    // Salvaged numbers follow the damaged index's order, which need not match the places here.
    // Salvaged number 2 with a path that the layout lists first is mapped to place 0.
    std::map<uint32_t, size_t> position; // salvaged number -> place in index.locations
    for (const auto& [number, path] : salvaged.paths) {
        auto it = std::find_if(index.locations.begin(), index.locations.end(),
                               [&](const LocationInfo& loc) { return loc.path == path; });
        if (it == index.locations.end())
            it = index.locations.insert(index.locations.end(), {path, {}});
        position[number] = static_cast<size_t>(it - index.locations.begin());
        auto& chunks = it->chunks;
        // The chunk count only grows: a location known with 5 chunks and salvaged with 8 gets 8,
        // so no chunk that either source knows is dropped.
        chunks.resize(std::max<size_t>(chunks.size(), salvaged.chunkCounts.at(number)));
    }
    for (const auto& [key, info] : salvaged.chunks) {
        const auto it = position.find(key.first);
        if (it == position.end())
            continue;
        auto& chunks = index.locations[it->second].chunks;
        if (chunks.size() <= key.second)
            chunks.resize(key.second + 1);
        chunks[key.second] = info;
    }
    // A number is lost only if neither the salvaged paths nor the layout tell its place. The text
    // counts from 1, so number 2 is reported as storage location 3.
    for (uint32_t number : salvaged.numbers)
        if (!position.count(number) && !(haveLayout && number < layout.locations.size()))
            lost.push_back("storage location " + std::to_string(number + 1) +
                           ": its path was lost with the damaged index");
    // A header that was read is preferred to one that is worked out; rebuilding comes last because
    // the retention cannot be recovered that way.
    if (salvaged.haveHeader)
        index.header = salvaged.header;
    else if (haveLayout)
        index.header = layout.header;
    else if (!RebuildHeader(index.locations, defaultChunkBytes, index.header))
        return false;
    // A pieced-together index must not pass for a clean one before RepairIndex has read the chunk
    // files.
    index.header.cleanClose = 0;
    out = std::move(index);
    return true;
}

} // namespace

int64_t SystemFileTimeNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochInFileTime + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

// The error is stored before the count, because ReserveSpace looks at the count first and then
// reads the error. An error of 0 switches the failures off whatever the count.
void InjectAllocateFailure(int error, int count)
{
    g_allocateError = error;
    g_allocateFailures = error ? count : 0;
}

// What one channel is recording: its chunk file, the place for the next record and the segment
// growing there. The open segment is kept twice, live under the channel's lock and as a published
// copy under m_lock, so that readers of the index need not wait for a frame being written.
struct CArchiveStore::Channel {
    std::mutex lock;
    // Written with both this lock and the store's index lock held, so read
    // under either: which chunk the channel holds.
    bool haveChunk = false;
    uint32_t location = 0, chunk = 0;
    // Guarded by lock:
    CFd fd;
    // Must match the chunk's generation in the index, otherwise the records written here are taken
    // for leftovers.
    uint32_t generation = 0;
    uint32_t writeOffset = 0;
    bool segmentOpen = false;
    Segment segment;
    std::vector<BYTE> record; // reused for every frame
    int64_t lastPublish = 0;
    // Guarded by the store's index lock: the open segment as last published.
    bool publishedOpen = false;
    Segment published;
};

// The size serves new archives and repairs that find no better one; an existing index brings its
// own. It is rounded down to a multiple of 8, so 1003 becomes 1000, and then raised to
// kMinChunkBytes if it is smaller.
CArchiveStore::CArchiveStore(uint32_t chunkBytes, Clock clock)
    : m_defaultChunkBytes(std::max(kMinChunkBytes, chunkBytes & ~7u)), m_clock(std::move(clock))
{
}

// Destroying an open store closes it, so open segments still reach the index; call Close
// beforehand to learn whether that last commit worked.
CArchiveStore::~CArchiveStore()
{
    Close();
}

void CArchiveStore::Log(const char* format, ...)
{
    if (!m_log)
        return;
    // vsnprintf cuts a longer line to 1023 characters and still ends it with a zero.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_log->Log(0, line, "zemx_module_arch", nullptr);
}

void CArchiveStore::LogEvent(LONG code, const char* text, LONG value)
{
    if (!m_log)
        return;
    std::u16string wide(text, text + std::strlen(text)); // the event texts are ASCII
    m_log->LogEvent(code, wide.c_str(), value, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Reads without the lock file, so it works on an archive that is open elsewhere; ReplaceFile makes
// sure that the index found is a whole one. An index that is missing and one that cannot be read
// both give kArchiveErrNoArchive.
LONG CArchiveStore::ReadConfiguration(const std::string& folder, IndexData& out)
{
    std::vector<BYTE> bytes;
    if (!ReadFile(Normalise(folder) + "/" + kIndexFileName, bytes))
        return kArchiveErrNoArchive;
    return DecodeIndex(bytes.data(), bytes.size(), out) ? kArchiveOk : kArchiveErrDamaged;
}

// Takes the lock file, gets an index in a way that depends on the mode, and only then fills the
// members, so a failure before that leaves the store closed and the local CFd gives the lock back.
// Client wants a clean index and all its folders, Builder makes an index where there is none, and
// Repair also takes a damaged one.
LONG CArchiveStore::Open(const std::string& folderIn, Mode mode, IAppLog* log, IProgressCallback* progress)
{
    Close();
    const std::string folder = Normalise(folderIn);
    if (folder.empty() || folder.size() > kMaxStoredPath)
        return folder.empty() ? kArchiveErrBadArgument : kArchiveErrPathTooLong;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return kArchiveErrNoFolder;

    // What counts is the flock and not the file, which stays on disk: the system drops the lock
    // when the descriptor closes, also after a crash. It is taken before the index is read, so
    // that no other store changes the index in between.
    CFd lock(::open((folder + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        return ErrnoResult(errno);
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? kArchiveErrInUse : kArchiveErrIo;

    IndexData index;
    bool damaged = false;
    std::vector<BYTE> bytes, layout;
    std::vector<std::string> lost;
    const bool exists = ReadFile(folder + "/" + kIndexFileName, bytes);
    ReadFile(folder + "/" + kLayoutFileName, layout);
    const bool created = !exists && mode == Mode::Builder;
    // Client and Builder need an existing index to decode. Repair also goes on with a damaged
    // index, or with none at all if the layout file is left to start from.
    if (exists && DecodeIndex(bytes.data(), bytes.size(), index)) {
        // as it stands
    } else if (mode == Mode::Repair && (exists || !layout.empty())) {
        if (!RecoverIndex(bytes, layout, m_defaultChunkBytes, index, lost)) {
            std::lock_guard guard(m_lock);
            m_notRebuilt = {"the archive in " + folder +
                            ": neither its index nor its layout file tells its header, and no storage location"
                            " of it is known to rebuild one from"};
            return kArchiveErrNotRebuilt;
        }
        damaged = true;
    } else if (exists) {
        return kArchiveErrDamaged;
    } else if (mode != Mode::Builder) {
        return kArchiveErrNoArchive;
    } else {
        uuid_t id;
        uuid_generate(id);
        std::memcpy(&index.header.archiveId, id, sizeof(GUID));
        index.header.chunkBytes = m_defaultChunkBytes;
    }
    // A client clears cleanClose when it opens and sets it when it closes, so a 0 found here tells
    // of a recording that never got to Close, or of an index still waiting for its repair.
    const bool wasDirty = exists && index.header.cleanClose == 0;
    if (wasDirty && mode == Mode::Client)
        return kArchiveErrDamaged;

    // Every location of the client's archive must still be there.
    if (mode == Mode::Client) {
        const LONG n = static_cast<LONG>(index.locations.size());
        for (LONG i = 0; i < n; ++i) {
            if (Cancelled(progress, kArchiveProgressOpen, i, 0, n))
                return kArchiveErrCancelled;
            // A missing folder stops the client here, before TakeChunkLocked could pick chunks on
            // a disk that is not there.
            if (!fs::is_directory(index.locations[static_cast<size_t>(i)].path, ec))
                return kArchiveErrDamaged;
        }
    }

    std::lock_guard guard(m_lock);
    m_folder = folder;
    m_mode = mode;
    m_log = log;
    m_index = std::move(index);
    m_chunkBytes = m_index.header.chunkBytes;
    m_damaged = damaged;
    m_wasDirty = wasDirty;
    m_lost = std::move(lost);
    m_notRebuilt.clear();
    m_layout = std::move(layout);
    // From here the member owns the lock, so the failure paths below must close it by hand.
    m_lockFd = lock.Release();
    m_open = true;
    // Only a new index counts as changed; a builder or repair that just looks at an existing one
    // writes nothing on Close.
    m_changed = created;
    if (mode == Mode::Client) {
        // Until Close, the index on disk says it was not closed cleanly.
        m_index.header.cleanClose = 0;
        ApplyRetentionLocked();
        // A client that cannot write the index does not open, since it could neither mark the
        // archive as in use nor save what it records.
        if (const LONG rc = CommitLocked(); rc != kArchiveOk) {
            m_open = false;
            ::close(m_lockFd);
            m_lockFd = -1;
            return rc;
        }
    } else if (created) {
        if (const LONG rc = CommitLocked(); rc != kArchiveOk) {
            m_open = false;
            ::close(m_lockFd);
            m_lockFd = -1;
            return rc;
        }
        LogEvent(1, "Archive index created", 0);
    }
    Log("Archive opened: %s", folder.c_str());
    return kArchiveOk;
}

// Ends recording, turns each channel's open segment into an indexed one and writes the index if
// needed. The store counts as closed and the lock is given up even when that commit fails; the
// result tells of it. Closing a closed store is a success.
LONG CArchiveStore::Close()
{
    if (!m_open)
        return kArchiveOk;
    Stop();
    LONG rc = kArchiveOk;
    {
        std::vector<Channel*> channels;
        {
            // The pointers are gathered first and m_lock let go, because WriteFrame takes a
            // channel's lock and then m_lock; taking them here in the other order could leave both
            // threads waiting for each other.
            std::lock_guard guard(m_lock);
            for (auto& c : m_channels)
                if (c)
                    channels.push_back(c.get());
        }
        for (Channel* c : channels) {
            std::lock_guard channelGuard(c->lock);
            CloseSegment(*c);
            c->fd.Reset();
        }
        std::lock_guard guard(m_lock);
        if (m_mode == Mode::Client) {
            // Set only now, with the segments closed, so that a crash before this point leaves the
            // index marked as not clean.
            m_index.header.cleanClose = 1;
            rc = CommitLocked();
        } else if (m_changed) {
            rc = CommitLocked();
        }
        m_channels.clear();
        m_index = {};
        m_open = false;
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return rc;
}

// Closed segments plus the published copies of the open ones. The list is not sorted by time, and
// frames written after a channel's last publish are not in it yet.
std::vector<Segment> CArchiveStore::AllSegmentsLocked() const
{
    std::vector<Segment> all = m_index.segments;
    for (const auto& c : m_channels)
        if (c && c->publishedOpen)
            all.push_back(c->published);
    return all;
}

// Compares with the bytes last written, so the frequent commits of a recording touch the layout
// file only when its content changes. A failure does not fail the commit.
void CArchiveStore::WriteLayoutLocked()
{
    std::vector<BYTE> layout = EncodeIndex(LayoutOf(m_index));
    if (layout == m_layout)
        return;
    if (ReplaceFile(m_folder, kLayoutFileName, layout) == kArchiveOk)
        m_layout = std::move(layout);
    else
        Log("The layout file cannot be written (%s); the next commit tries again", std::strerror(errno));
}

// Writes the whole index, open segments included. A failure leaves m_changed and m_lastCommitTick
// as they were, so that WriteFrame tries again at the next publish and not a full interval later.
LONG CArchiveStore::CommitLocked()
{
    // The layout goes first: a repair may trust it to know every location
    // the index knows.
    WriteLayoutLocked();
    IndexData out;
    out.header = m_index.header;
    // Until the index is repaired, what is written of a damaged one (a map
    // repair or a move may commit) must not pass for clean: its segments
    // were not kept.
    if (m_damaged)
        out.header.cleanClose = 0;
    out.locations = m_index.locations;
    out.segments = AllSegmentsLocked();
    out.map = BuildTimeMap(out.segments, 0, 0);
    const LONG rc = ReplaceFile(m_folder, kIndexFileName, EncodeIndex(out));
    if (rc == kArchiveOk) {
        m_lastCommitTick = SteadyMs();
        m_changed = false;
    }
    return rc;
}

// 0 keeps recordings without limit. A shorter time drops nothing at once: ApplyRetentionLocked
// does that when a client opens the archive or a channel needs a chunk.
LONG CArchiveStore::SetRetentionDays(LONG days)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    if (days < 0)
        return kArchiveErrBadArgument;
    m_index.header.retentionDays = days;
    return CommitLocked();
}

LONG CArchiveStore::GetRetentionDays() const
{
    std::lock_guard guard(m_lock);
    return m_index.header.retentionDays;
}

// Preallocate does not look at this flag; it is stored in the index for callers that ask.
LONG CArchiveStore::SetPreallocate(LONG flag)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    m_index.header.preallocate = flag ? 1 : 0;
    return CommitLocked();
}

LONG CArchiveStore::GetPreallocate() const
{
    std::lock_guard guard(m_lock);
    return m_index.header.preallocate;
}

// Compares the text of the paths after Normalise, so "/a/b/" finds "/a/b", but two names for one
// folder, say through a link, stay two locations.
int CArchiveStore::FindLocationLocked(const std::string& path) const
{
    const std::string p = Normalise(path);
    for (size_t i = 0; i < m_index.locations.size(); ++i)
        if (m_index.locations[i].path == p)
            return static_cast<int>(i);
    return -1;
}

// Both numbers must be in range, as they are used as indexes without a check.
std::string CArchiveStore::ChunkPathLocked(uint32_t location, uint32_t chunk) const
{
    const LocationInfo& loc = m_index.locations[location];
    const std::string& sub = loc.chunks[chunk].subfolder;
    return loc.path + "/" + (sub.empty() ? "" : sub + "/") + ChunkFileName(chunk);
}

std::vector<std::pair<std::string, LONGLONG>> CArchiveStore::Locations() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::pair<std::string, LONGLONG>> out;
    for (const LocationInfo& loc : m_index.locations)
        out.emplace_back(loc.path, MegabytesOfChunks(loc.chunks.size(), m_index.header.chunkBytes));
    return out;
}

// A new location starts with no chunks; Preallocate gives it its size. The marker is written
// before the index changes, so a folder that cannot be written to is not listed.
LONG CArchiveStore::AddLocation(const std::string& pathIn)
{
    const std::string path = Normalise(pathIn);
    if (path.empty() || path.size() > kMaxStoredPath)
        return path.empty() ? kArchiveErrBadArgument : kArchiveErrPathTooLong;
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return kArchiveErrNoFolder;
    if (FindLocationLocked(path) >= 0)
        return kArchiveErrLocationExists;
    const std::string marker = path + "/" + kMarkerFileName;
    std::vector<BYTE> old;
    // Another archive's id is refused, because its chunk files could carry the same names as the
    // ones made here. This archive's own id is accepted, and a marker of the wrong size is written
    // over.
    if (ReadFile(marker, old) && old.size() == sizeof(GUID) &&
        std::memcmp(old.data(), &m_index.header.archiveId, sizeof(GUID)) != 0)
        return kArchiveErrForeignLocation;
    std::vector<BYTE> id(sizeof(GUID));
    std::memcpy(id.data(), &m_index.header.archiveId, sizeof(GUID));
    if (const LONG rc = ReplaceFile(path, kMarkerFileName, id); rc != kArchiveOk)
        return rc;
    m_index.locations.push_back({path, {}});
    LogEvent(2, ("Location added: " + path).c_str(), static_cast<LONG>(m_index.locations.size()));
    return CommitLocked();
}

// A held chunk is one a channel is writing into. It must not be removed, moved or recycled,
// because the channel has its file open and counts on its location and chunk number.
bool CArchiveStore::ChunkHeldLocked(uint32_t location, uint32_t chunk) const
{
    for (const auto& c : m_channels)
        if (c && c->haveChunk && c->location == location && c->chunk == chunk)
            return true;
    return false;
}

// Deletes the location's chunk files with the recordings in them. Location numbers are positions
// in the list, so later ones move down by one: with location 1 of 0, 1 and 2 removed, segments of
// 2 must say 1, or they would point past the end.
LONG CArchiveStore::RemoveLocation(const std::string& path)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    const int found = FindLocationLocked(path);
    if (found < 0)
        return kArchiveErrNoLocation;
    const auto index = static_cast<uint32_t>(found);
    // Locations change only while nothing records (the builder's archive).
    for (const auto& ch : m_channels)
        if (ch && ch->haveChunk)
            return kArchiveErrInUse;
    // The files go while the index still has the location, since ChunkPathLocked takes their
    // sub-folders from it.
    for (uint32_t c = 0; c < m_index.locations[index].chunks.size(); ++c)
        ::unlink(ChunkPathLocked(index, c).c_str());
    ::unlink((m_index.locations[index].path + "/" + kMarkerFileName).c_str());
    std::erase_if(m_index.segments, [&](const Segment& s) { return s.location == index; });
    for (Segment& s : m_index.segments)
        if (s.location > index)
            --s.location;
    LogEvent(3, ("Location removed: " + m_index.locations[index].path).c_str(), found + 1);
    m_index.locations.erase(m_index.locations.begin() + found);
    return CommitLocked();
}

// Brings the location to the number of chunks for the size. Growing adds chunks one by one and
// shrinking takes them off the end; the list follows each step, so a stop half way can be
// committed: from 4 chunks towards 10, a cancel after 3 steps leaves 7.
LONG CArchiveStore::Preallocate(const std::string& path, LONGLONG megabytes, bool fast, IProgressCallback* progress)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    const int found = FindLocationLocked(path);
    if (found < 0)
        return kArchiveErrNoLocation;
    if (megabytes < 0)
        return kArchiveErrBadArgument;
    const auto index = static_cast<uint32_t>(found);
    LocationInfo& loc = m_index.locations[index];
    const uint64_t target = ChunksForMegabytes(megabytes, m_index.header.chunkBytes);
    const uint64_t have = loc.chunks.size();
    const LONG steps = static_cast<LONG>(std::min<uint64_t>(target > have ? target - have : have - target, INT32_MAX));
    LONG result = kArchiveOk;
    LONG step = 0;
    if (target > have) {
        for (uint64_t c = have; c < target; ++c) {
            if (Cancelled(progress, kArchiveProgressPreallocate, step, 0, steps)) {
                result = kArchiveErrCancelled;
                break;
            }
            const auto chunk = static_cast<uint32_t>(c);
            const std::string file = loc.path + "/" + ChunkFileName(chunk);
            if (const LONG rc = MakeChunkFile(file, m_index.header.archiveId, chunk, m_index.header.chunkBytes, fast);
                rc != kArchiveOk) {
                result = rc;
                break;
            }
            // Listed only once the file is complete, so a chunk that failed is not counted.
            // Generation 0 says that nothing was recorded into it.
            loc.chunks.push_back({0, ""});
            ++step;
        }
    } else {
        // A chunk's number is its place in the list, so only the last one can go without
        // renumbering the others. Recordings in it are lost, which CheckResize tells beforehand.
        while (loc.chunks.size() > target) {
            const auto chunk = static_cast<uint32_t>(loc.chunks.size() - 1);
            if (ChunkHeldLocked(index, chunk)) {
                result = kArchiveErrInUse;
                break;
            }
            if (Cancelled(progress, kArchiveProgressPreallocate, step, 0, steps)) {
                result = kArchiveErrCancelled;
                break;
            }
            ::unlink(ChunkPathLocked(index, chunk).c_str());
            std::erase_if(m_index.segments,
                          [&](const Segment& s) { return s.location == index && s.chunk == chunk; });
            loc.chunks.pop_back();
            ++step;
        }
    }
    // Runs after the size is settled, also after a cancel or an error, because it compares with
    // the number of chunks the location now has.
    RemoveLeftoverChunksLocked(index);
    if (result == kArchiveOk)
        Cancelled(progress, kArchiveProgressPreallocate, steps, 0, steps);
    if (result == kArchiveErrNoSpace)
        LogEvent(4, ("Not enough disk space: " + loc.path).c_str(), static_cast<LONG>(loc.chunks.size()));
    Log("Location %s: %zu chunks of %u bytes (%s)", loc.path.c_str(), loc.chunks.size(), m_index.header.chunkBytes,
        fast ? "fast" : "written");
    // Committed in any case, since the chunks made or removed so far are real. An earlier error
    // takes precedence over the commit's result.
    const LONG commit = CommitLocked();
    return result != kArchiveOk ? result : commit;
}

// Chunk files of a location beyond its chunks (a preallocation killed
// before it committed leaves them) hold space the archive does not count.
// Those without recordings of this archive go; one with recordings is kept
// for a repair to take in. Returns how many were removed.
int CArchiveStore::RemoveLeftoverChunksLocked(uint32_t location)
{
    const LocationInfo& loc = m_index.locations[location];
    std::vector<BYTE> data;
    int removed = 0;
    for (const auto& [sub, chunk] : FindChunkFiles(loc.path)) {
        if (chunk < loc.chunks.size())
            continue;
        const std::string file = loc.path + "/" + (sub.empty() ? "" : sub + "/") + ChunkFileName(chunk);
        const ChunkScan scan = ScanChunkFile(file, &m_index.header.archiveId, chunk, m_index.header.chunkBytes, data);
        // Unreadable and foreign files stay as well, since nothing shows that they hold no
        // recordings worth keeping.
        if (!scan.readable || scan.foreign || scan.frames > 0)
            continue;
        if (::unlink(file.c_str()) == 0) {
            Log("Removed chunk file outside the location's size, with no recordings: %s", file.c_str());
            ++removed;
        }
    }
    return removed;
}

// Changes nothing. With 10 chunks and a target of 6, the bytes of segments in chunks 6 to 9 are
// counted as lost; a larger size loses none. Either output may be null.
LONG CArchiveStore::CheckResize(const std::string& path, LONGLONG megabytes, LONGLONG* currentBytes,
                                LONGLONG* lostBytes)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    const int found = FindLocationLocked(path);
    if (found < 0)
        return kArchiveErrNoLocation;
    if (megabytes < 0)
        return kArchiveErrBadArgument;
    const auto index = static_cast<uint32_t>(found);
    const LocationInfo& loc = m_index.locations[index];
    const uint64_t target = ChunksForMegabytes(megabytes, m_index.header.chunkBytes);
    LONGLONG lost = 0;
    for (const Segment& s : AllSegmentsLocked())
        if (s.location == index && s.chunk >= target)
            lost += s.bytes;
    if (currentBytes)
        *currentBytes = static_cast<LONGLONG>(uint64_t(loc.chunks.size()) * m_index.header.chunkBytes);
    if (lostBytes)
        *lostBytes = lost;
    return kArchiveOk;
}

// Returns 1 at the first fault found and 0 if the archive is not open. The quick checks come first
// and the reading of the indexed records last, as it goes through the recordings themselves.
// m_lock is held throughout, so other calls wait.
LONG CArchiveStore::IsCorrupted() const
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return 0;
    if (m_damaged || m_wasDirty || !m_lost.empty())
        return 1;
    const uint32_t chunkBytes = m_index.header.chunkBytes;
    std::error_code ec;
    for (uint32_t l = 0; l < m_index.locations.size(); ++l) {
        const LocationInfo& loc = m_index.locations[l];
        if (!fs::exists(loc.path + "/" + kMarkerFileName, ec))
            return 1;
        // Every chunk file where the index has it, and none it does not know.
        std::vector<bool> seen(loc.chunks.size());
        // A chunk file in another sub-folder than the index says, or with a number past the
        // location's end, is a fault; seen then shows which numbers have no file.
        for (const auto& [sub, chunk] : FindChunkFiles(loc.path)) {
            if (chunk >= loc.chunks.size() || loc.chunks[chunk].subfolder != sub)
                return 1;
            seen[chunk] = true;
        }
        for (uint32_t c = 0; c < loc.chunks.size(); ++c) {
            if (!seen[c])
                return 1;
            BYTE bytes[kChunkHeaderBytes];
            CFd fd(::open(ChunkPathLocked(l, c).c_str(), O_RDONLY | O_CLOEXEC));
            ChunkHeader header;
            if (fd.Get() < 0 || !ReadAll(fd.Get(), bytes, sizeof bytes, 0) ||
                !DecodeChunkHeader(bytes, sizeof bytes, header) || header.archiveId != m_index.header.archiveId ||
                header.chunk != c || header.generation != loc.chunks[c].generation)
                return 1;
        }
    }
    // Every frame record the index points at must read back.
    std::vector<BYTE> data;
    for (const Segment& s : m_index.segments) {
        // Added in 64 bits, because a 32-bit sum of a damaged offset and length could wrap round
        // to a small number.
        if (uint64_t(s.offset) + s.bytes > chunkBytes)
            return 1;
        CFd fd(::open(ChunkPathLocked(s.location, s.chunk).c_str(), O_RDONLY | O_CLOEXEC));
        data.resize(s.bytes);
        uint32_t frames = 0;
        // The frame count must match too: the records may all check out and still be fewer or more
        // than the segment claims.
        if (fd.Get() < 0 || !ReadAll(fd.Get(), data.data(), data.size(), s.offset) ||
            !ForEachSegmentRecord(data, m_index.locations[s.location].chunks[s.chunk].generation,
                                  [&](const BYTE*, const FrameHeader&) { ++frames; }) ||
            frames != s.frames)
            return 1;
    }
    return 0;
}

std::vector<std::string> CArchiveStore::NotRebuilt() const
{
    std::lock_guard guard(m_lock);
    return m_notRebuilt;
}

// The rebuild reads every chunk file first and changes nothing on disk
// until all are read, so a cancel leaves the archive as it was. Then it
// mends chunk headers, makes missing chunks again, removes chunk files
// beyond a location's size that hold no recordings, and writes the index.
LONG CArchiveStore::RepairIndex(IProgressCallback* progress)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    // Marks a chunk number for which no file has been taken in yet; 0 would not do, as it is the
    // generation of a chunk never recorded into.
    constexpr uint32_t kMissing = UINT32_MAX;
    const GUID archiveId = m_index.header.archiveId;
    const uint32_t chunkBytes = m_index.header.chunkBytes;
    struct ChunkRef {
        uint32_t location, chunk, generation;
        std::string file;
    };
    std::vector<LocationInfo> locations;
    std::vector<Segment> segments;
    // Locations whose path was lost at Open are carried over, since no scan can find them.
    std::vector<std::string> notRebuilt = m_lost;
    std::vector<ChunkRef> mend, missing;
    std::vector<std::string> leftovers;
    std::vector<BYTE> data;
    LONG scanned = 0;
    uint32_t damaged = 0;
    std::error_code ec;
    for (uint32_t l = 0; l < m_index.locations.size(); ++l) {
        const LocationInfo& known = m_index.locations[l];
        GUID marker;
        const char* why = !fs::is_directory(known.path, ec) ? "the folder is missing"
                          : ReadMarker(known.path, marker) && marker != archiveId
                              ? "the folder holds a storage location of another archive"
                              : nullptr;
        if (why) {
            // Kept as it is, so that the location is back when its disk is.
            notRebuilt.push_back(known.path + ": " + why);
            locations.push_back(known);
            // The segments known for it stay too, and their location number still fits because the
            // new list keeps the old order.
            for (const Segment& s : m_index.segments)
                if (s.location == l)
                    segments.push_back(s);
            continue;
        }
        LocationInfo loc{known.path, std::vector<ChunkInfo>(known.chunks.size(), {kMissing, ""})};
        // Ordered by number, with one file for each: if two sub-folders hold the same number, the
        // first one found is used.
        std::map<uint32_t, std::string> files;
        for (const auto& [sub, chunk] : FindChunkFiles(loc.path))
            files.emplace(chunk, sub);
        for (const auto& [chunk, sub] : files) {
            if (Cancelled(progress, kArchiveProgressScan, scanned, 0, 0))
                return kArchiveErrCancelled;
            ++scanned;
            const std::string file = loc.path + "/" + (sub.empty() ? "" : sub + "/") + ChunkFileName(chunk);
            const ChunkScan scan = ScanChunkFile(file, &archiveId, chunk, chunkBytes, data);
            if (!scan.readable || scan.foreign) {
                Log("Chunk file left alone (%s): %s", scan.foreign ? "of another archive" : "unreadable",
                    file.c_str());
                continue;
            }
            if (chunk >= loc.chunks.size()) {
                if (scan.frames == 0) {
                    leftovers.push_back(file);
                    continue;
                }
                Log("Chunk file with recordings taken into its location: %s", file.c_str());
                // With 4 known chunks and a file number 6 that holds recordings, the list grows to
                // 7; numbers 4 and 5 are marked missing and get new empty files below.
                loc.chunks.resize(chunk + 1, {kMissing, ""});
            }
            loc.chunks[chunk] = {scan.generation, sub};
            if (!scan.headerOk)
                mend.push_back({l, chunk, scan.generation, file});
            if (scan.damaged) {
                Log("%u damaged stretch(es) of frame records skipped in %s", scan.damaged, file.c_str());
                damaged += scan.damaged;
            }
            for (Segment run : scan.runs) {
                run.location = l;
                run.chunk = chunk;
                segments.push_back(run);
            }
        }
        for (uint32_t c = 0; c < loc.chunks.size(); ++c)
            if (loc.chunks[c].generation == kMissing)
                missing.push_back({l, c, 0, loc.path + "/" + ChunkFileName(c)});
        locations.push_back(std::move(loc));
    }

    for (const std::string& file : leftovers)
        if (::unlink(file.c_str()) == 0)
            Log("Removed chunk file outside the location's size, with no recordings: %s", file.c_str());
    for (const ChunkRef& c : mend) {
        CFd fd(::open(c.file.c_str(), O_WRONLY | O_CLOEXEC));
        // Only the header is written, with the generation worked out from the records, so that
        // those records count as current again.
        if (fd.Get() < 0 || !WriteChunkHeader(fd.Get(), archiveId, c.chunk, c.generation))
            notRebuilt.push_back(c.file + ": its damaged header cannot be written again (" +
                                 std::strerror(errno) + ")");
        else
            Log("Chunk header written again: %s", c.file.c_str());
    }
    // A chunk file that went missing is made again, empty, so that the
    // location keeps its size.
    for (const ChunkRef& c : missing) {
        locations[c.location].chunks[c.chunk] = {0, ""};
        if (const LONG rc = MakeChunkFile(c.file, archiveId, c.chunk, chunkBytes, true); rc != kArchiveOk)
            notRebuilt.push_back(c.file + ": the missing chunk file cannot be made again (" +
                                 std::strerror(errno) + ")");
        else
            Log("Missing chunk file made again: %s", c.file.c_str());
    }
    for (const LocationInfo& loc : locations) {
        GUID marker;
        // A marker that is missing is put back, as IsCorrupted would otherwise go on reporting the
        // archive.
        if (fs::is_directory(loc.path, ec) && !ReadMarker(loc.path, marker)) {
            std::vector<BYTE> id(sizeof(GUID));
            std::memcpy(id.data(), &archiveId, sizeof(GUID));
            ReplaceFile(loc.path, kMarkerFileName, id);
        }
    }

    IndexData before = m_index;
    const bool wasDamaged = m_damaged;
    m_index.locations = std::move(locations);
    m_index.segments = std::move(segments);
    m_index.header.cleanClose = 1;
    // Cleared before the commit, because CommitLocked writes cleanClose as 0 while m_damaged is
    // set; a failed commit puts it back.
    m_damaged = false;
    const LONG rc = CommitLocked();
    if (rc != kArchiveOk) {
        m_index = std::move(before);
        m_damaged = wasDamaged;
        return rc;
    }
    m_wasDirty = false;
    m_lost.clear();
    m_notRebuilt = notRebuilt;
    LogEvent(5, "Archive index repaired", static_cast<LONG>(m_index.segments.size()));
    if (damaged)
        Log("Frame records that did not check out were left out: %u stretch(es)", damaged);
    for (const std::string& what : notRebuilt) {
        Log("Not rebuilt: %s", what.c_str());
        LogEvent(6, ("Storage location not rebuilt: " + what).c_str(), static_cast<LONG>(notRebuilt.size()));
    }
    // Even with things not rebuilt, the rest has been committed as a clean index; the result tells
    // the caller that there are names to show.
    return notRebuilt.empty() ? kArchiveOk : kArchiveErrNotRebuilt;
}

LONG CArchiveStore::RepairMap(LONGLONG from, LONGLONG to, IProgressCallback* progress)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    // For to, 0 stands for an open end, so it may lie below from.
    if (from > to && to != 0)
        return kArchiveErrBadArgument;
    // The map is derived from the segments each time the index is written;
    // rebuilding a range is a check that the segments cover it.
    const std::vector<MapEntry> map = BuildTimeMap(m_index.segments, from, to);
    const LONG n = static_cast<LONG>(std::min<size_t>(map.size(), INT32_MAX));
    if (Cancelled(progress, kArchiveProgressMap, 0, 0, n))
        return kArchiveErrCancelled;
    // The commit writes the map for all segments, not just for the range asked for.
    const LONG rc = CommitLocked();
    if (rc == kArchiveOk)
        Cancelled(progress, kArchiveProgressMap, n, 0, n);
    return rc;
}

// A cancel or a failed rename stops the loop, and what was moved so far is committed, so that the
// index names the place where each file now is.
LONG CArchiveStore::MoveToSubfolders(IProgressCallback* progress)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    // Each chunk with recordings goes to the folder of its first recording's
    // camera and day.
    std::map<std::pair<uint32_t, uint32_t>, const Segment*> first;
    // Keeps pointers into m_index.segments, which hold only while that vector is left alone; the
    // loop below changes the locations, not the segments.
    for (const Segment& s : m_index.segments) {
        auto& f = first[{s.location, s.chunk}];
        if (!f || s.start < f->start)
            f = &s;
    }
    const LONG n = static_cast<LONG>(first.size());
    LONG done = 0, rc = kArchiveOk;
    for (const auto& [key, segment] : first) {
        if (Cancelled(progress, kArchiveProgressMove, done, 0, n)) {
            rc = kArchiveErrCancelled;
            break;
        }
        const auto [l, c] = key;
        if (ChunkHeldLocked(l, c))
            continue;
        const std::string sub = DayFolder(segment->channel, segment->start);
        ChunkInfo& info = m_index.locations[l].chunks[c];
        if (info.subfolder != sub) {
            const std::string from = ChunkPathLocked(l, c);
            std::error_code ec;
            fs::create_directories(m_index.locations[l].path + "/" + sub, ec);
            const std::string to = m_index.locations[l].path + "/" + sub + "/" + ChunkFileName(c);
            if (ec || ::rename(from.c_str(), to.c_str()) != 0) {
                rc = kArchiveErrIo;
                break;
            }
            // Changed only after the rename, so a failed move leaves the index with the old place.
            info.subfolder = sub;
        }
        ++done;
    }
    const LONG commit = CommitLocked();
    return rc != kArchiveOk ? rc : commit;
}

LONG CArchiveStore::MoveToMainFolder(IProgressCallback* progress)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return kArchiveErrNotOpen;
    LONG n = 0;
    for (const LocationInfo& loc : m_index.locations)
        for (const ChunkInfo& c : loc.chunks)
            n += c.subfolder.empty() ? 0 : 1;
    LONG done = 0, rc = kArchiveOk;
    for (uint32_t l = 0; l < m_index.locations.size() && rc == kArchiveOk; ++l) {
        LocationInfo& loc = m_index.locations[l];
        // Sub-folders that lost a chunk. rmdir removes only empty folders, so one that still holds
        // files stays and the failure needs no check. The day folder goes before its camera
        // folder, which cannot be empty earlier: first cam0007/19700101, then cam0007.
        std::set<std::string> left;
        for (uint32_t c = 0; c < loc.chunks.size(); ++c) {
            if (loc.chunks[c].subfolder.empty() || ChunkHeldLocked(l, c))
                continue;
            if (Cancelled(progress, kArchiveProgressMove, done, 0, n)) {
                rc = kArchiveErrCancelled;
                break;
            }
            const std::string from = ChunkPathLocked(l, c);
            const std::string to = loc.path + "/" + ChunkFileName(c);
            if (::rename(from.c_str(), to.c_str()) != 0) {
                rc = kArchiveErrIo;
                break;
            }
            left.insert(loc.chunks[c].subfolder);
            loc.chunks[c].subfolder.clear();
            ++done;
        }
        // Empty day and camera folders go too.
        for (const std::string& sub : left) {
            ::rmdir((loc.path + "/" + sub).c_str());
            ::rmdir((loc.path + "/" + fs::path(sub).parent_path().string()).c_str());
        }
    }
    const LONG commit = CommitLocked();
    return rc != kArchiveOk ? rc : commit;
}

// Counts the chunk files in a folder and the bytes of their current records, without an index or a
// lock. files and bytes may be null and are set only on success.
LONG CArchiveStore::Examine(const std::string& folder, LONG* files, LONGLONG* bytes, IProgressCallback* progress)
{
    LONG count = 0;
    LONGLONG used = 0;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return kArchiveErrNoFolder;
    std::vector<BYTE> data;
    for (const auto& [sub, chunk] : FindChunkFiles(Normalise(folder))) {
        if (Cancelled(progress, kArchiveProgressExamine, count, 0, 0))
            return kArchiveErrCancelled;
        const std::string file = Normalise(folder) + "/" + (sub.empty() ? "" : sub + "/") + ChunkFileName(chunk);
        CFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st;
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_size < kChunkHeaderBytes || st.st_size > (1 << 30))
            continue;
        fd.Reset();
        // A null id accepts chunks of any archive, and the file's own size is used as the chunk
        // size, which otherwise an index would tell.
        const ChunkScan scan = ScanChunkFile(file, nullptr, chunk, static_cast<uint32_t>(st.st_size), data);
        if (!scan.readable || !scan.headerOk)
            continue;
        ++count;
        used += static_cast<LONGLONG>(scan.bytes);
    }
    if (files)
        *files = count;
    if (bytes)
        *bytes = used;
    return kArchiveOk;
}

// Recording.

void CArchiveStore::Start()
{
    // In Builder and Repair mode this does nothing, so no frame is written into an archive opened
    // for maintenance.
    if (m_open && m_mode == Mode::Client)
        m_recording = true;
}

void CArchiveStore::Stop()
{
    // Only refuses new frames; the channels keep their chunks and open segments, so recording can
    // start again where it left off, and Close finishes them.
    m_recording = false;
}

// Makes the channel on first use. The vector holds pointers, so a channel stays in place when the
// vector grows, and the returned pointer can be used without m_lock until Close destroys the
// channels.
CArchiveStore::Channel* CArchiveStore::GetChannel(int channel)
{
    std::lock_guard guard(m_lock);
    if (channel < 0 || channel >= 65536)
        return nullptr;
    if (m_channels.size() <= static_cast<size_t>(channel))
        m_channels.resize(static_cast<size_t>(channel) + 1);
    auto& slot = m_channels[static_cast<size_t>(channel)];
    if (!slot)
        slot = std::make_unique<Channel>();
    return slot.get();
}

// Drops segments from the index, not from the chunk files; a chunk left without segments becomes
// free for TakeChunkLocked. With 30 days, a segment goes once its last frame is older than that,
// so one that began earlier but ended within the 30 days stays whole.
void CArchiveStore::ApplyRetentionLocked()
{
    if (m_index.header.retentionDays <= 0)
        return;
    const int64_t oldest = m_clock() - int64_t(m_index.header.retentionDays) * kDay;
    std::erase_if(m_index.segments, [&](const Segment& s) { return s.end < oldest; });
}

// Picks a chunk for a channel and raises its generation, which makes all old records in it stale
// at one stroke. A free chunk wins over a recycled one. False when there is no chunk or each one
// is held; the outputs count only on true.
bool CArchiveStore::TakeChunkLocked(int channel, uint32_t& location, uint32_t& chunk, uint32_t& generation)
{
    (void)channel;
    ApplyRetentionLocked();
    const size_t locations = m_index.locations.size();
    if (locations == 0)
        return false;
    // Chunks with closed segments. The chunk a channel is writing into may have none yet, so the
    // searches below also ask ChunkHeldLocked.
    std::set<std::pair<uint32_t, uint32_t>> used;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> newest;
    for (const Segment& s : m_index.segments) {
        used.insert({s.location, s.chunk});
        auto [it, inserted] = newest.emplace(std::make_pair(s.location, s.chunk), s.end);
        if (!inserted)
            it->second = std::max(it->second, s.end);
    }
    // A free chunk first, taking the locations in turn so that recordings
    // spread over the disks.
    for (size_t k = 0; k < locations; ++k) {
        // With 3 locations and m_nextLocation at 2, the order is 2, 0, 1; if location 0 gives the
        // chunk, the next search starts at 1.
        const auto l = static_cast<uint32_t>((m_nextLocation + k) % locations);
        for (uint32_t c = 0; c < m_index.locations[l].chunks.size(); ++c) {
            if (used.count({l, c}) || ChunkHeldLocked(l, c))
                continue;
            location = l;
            chunk = c;
            m_nextLocation = (l + 1) % locations;
            generation = ++m_index.locations[l].chunks[c].generation;
            return true;
        }
    }
    // Else the chunk with the oldest recordings gives them up.
    bool found = false;
    int64_t best = INT64_MAX;
    // A chunk is as old as its newest frame: one with frames from day 1 to 9 outlives one with
    // frames from day 3 to 5.
    for (const auto& [key, end] : newest) {
        if (ChunkHeldLocked(key.first, key.second) || end >= best)
            continue;
        best = end;
        location = key.first;
        chunk = key.second;
        found = true;
    }
    if (!found)
        return false;
    // The segments must leave the index along with the new generation, otherwise they would point
    // at records about to be overwritten.
    std::erase_if(m_index.segments, [&](const Segment& s) { return s.location == location && s.chunk == chunk; });
    generation = ++m_index.locations[location].chunks[chunk].generation;
    Log("Recycling chunk %u of %s", chunk, m_index.locations[location].path.c_str());
    return true;
}

void CArchiveStore::PublishLocked(Channel& channel)
{
    channel.publishedOpen = channel.segmentOpen;
    channel.published = channel.segment;
}

// Takes m_lock itself; the caller holds the channel's lock. The segment is added and its published
// copy withdrawn under one lock, so AllSegmentsLocked does not see it twice or miss it.
void CArchiveStore::CloseSegment(Channel& channel)
{
    std::lock_guard guard(m_lock);
    if (channel.segmentOpen)
        m_index.segments.push_back(channel.segment);
    channel.segmentOpen = false;
    channel.publishedOpen = false;
    channel.haveChunk = false;
    m_changed = true;
}

// Ends the old chunk, takes a new one and writes its header. The caller holds the channel's lock.
// On false the channel holds no chunk, so the next frame tries again from the start.
bool CArchiveStore::OpenNextChunk(int channelIndex, Channel& channel)
{
    CloseSegment(channel);
    channel.fd.Reset();
    std::string path;
    uint32_t location, chunk, generation;
    GUID archiveId;
    {
        std::lock_guard guard(m_lock);
        if (!TakeChunkLocked(channelIndex, location, chunk, generation))
            return false;
        path = ChunkPathLocked(location, chunk);
        archiveId = m_index.header.archiveId;
        channel.haveChunk = true; // held from here: no one else takes it
        channel.location = location;
        channel.chunk = chunk;
        channel.generation = generation;
        m_changed = true;
        // The commit comes before the header and new frames overwrite the chunk, so that the index
        // on disk lets go of the old segments first.
        CommitLocked();
    }
    // The chunk file is opened and written without m_lock, so that a slow disk does not hold up
    // the other channels; haveChunk already reserves the chunk.
    channel.fd.Reset(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    BYTE header[kChunkHeaderBytes];
    EncodeChunkHeader({archiveId, chunk, generation}, header);
    if (channel.fd.Get() < 0 || !WriteAll(channel.fd.Get(), header, sizeof header, 0)) {
        Log("Chunk file cannot be written: %s (%s)", path.c_str(), std::strerror(errno));
        channel.fd.Reset();
        std::lock_guard guard(m_lock);
        channel.haveChunk = false;
        return false;
    }
    channel.writeOffset = kChunkHeaderBytes;
    return true;
}

// Stores one frame as a record in the channel's chunk and returns false if it was not stored. The
// frame itself is written under the channel's lock alone, so channels can write side by side;
// m_lock is needed to find the channel, change the chunk and publish the segment.
bool CArchiveStore::WriteFrame(int channelIndex, IFrame* frame)
{
    if (!frame || !m_recording)
        return false;
    Channel* channel = GetChannel(channelIndex);
    if (!channel)
        return false;
    IFrameMeta* meta = frame->GetMeta();
    const uint32_t dataBytes = frame->GetSize();
    const uint32_t extraBytes = meta && meta->GetExtraSize() > 0 ? static_cast<uint32_t>(meta->GetExtraSize()) : 0;
    std::lock_guard channelGuard(channel->lock);
    const uint32_t chunkBytes = m_chunkBytes;
    const uint32_t recordBytes = FrameRecordBytes(dataBytes, extraBytes);
    // A record that would not fit even an empty chunk is refused before OpenNextChunk, which would
    // otherwise use up a chunk for each such frame.
    if (uint64_t(recordBytes) + kChunkHeaderBytes > chunkBytes)
        return false;
    // The chunk is changed when the record would go past its end: with 1000 bytes and the offset
    // at 900, a record of 100 still fits and one of 108 moves on.
    if (!channel->haveChunk || uint64_t(channel->writeOffset) + recordBytes > chunkBytes) {
        if (!OpenNextChunk(channelIndex, *channel))
            return false;
    }
    FrameHeader h;
    h.generation = channel->generation;
    h.channel = channelIndex;
    h.type = meta ? meta->GetType() : 0;
    h.codec = meta ? meta->GetCodec() : 0;
    h.width = meta ? meta->GetWidth() : 0;
    h.height = meta ? meta->GetHeight() : 0;
    h.flags = meta ? meta->GetFlags() : 0;
    h.time = meta && meta->GetTime() ? meta->GetTime() : m_clock();
    h.dataBytes = dataBytes;
    h.extraBytes = extraBytes;
    std::vector<BYTE>& record = channel->record;
    // Zeroed on each use, so that no bytes of an earlier frame remain in the record.
    record.assign(recordBytes, 0);
    const BYTE* extra = extraBytes ? meta->GetExtraData() : nullptr;
    const BYTE* data = frame->GetData();
    if (extraBytes)
        std::memcpy(record.data() + kFrameHeaderBytes, extra, extraBytes);
    if (dataBytes)
        std::memcpy(record.data() + kFrameHeaderBytes + extraBytes, data, dataBytes);
    EncodeFrameHeader(h, extra, data, record.data());
    // On failure the offset stays, so the next frame is written over the incomplete record.
    if (!WriteAll(channel->fd.Get(), record.data(), record.size(), channel->writeOffset)) {
        Log("Recording write failed (%s)", std::strerror(errno));
        return false;
    }
    // Opened only when a record has been written, so a chunk that got no frame leaves no segment.
    // The segment's offset is that of this first record.
    if (!channel->segmentOpen) {
        channel->segment = {channelIndex, h.time, h.time, channel->location, channel->chunk, channel->writeOffset, 0,
                            0};
        channel->segmentOpen = true;
    }
    Segment& s = channel->segment;
    s.start = std::min(s.start, h.time);
    s.end = std::max(s.end, h.time);
    s.bytes += recordBytes;
    ++s.frames;
    channel->writeOffset += recordBytes;

    const int64_t now = SteadyMs();
    // Publishing is thinned out because it needs the shared m_lock, and commits even more so
    // because each writes the whole index. After a publish at 1000 ms, frames up to 1249 ms change
    // only the channel's own segment. m_lastCommitTick is shared, so one channel's commit also
    // serves the others.
    if (now - channel->lastPublish >= kPublishIntervalMs) {
        channel->lastPublish = now;
        std::lock_guard guard(m_lock);
        PublishLocked(*channel);
        m_changed = true;
        if (now - m_lastCommitTick >= kCommitIntervalMs)
            CommitLocked();
    }
    return true;
}

// Publishes each channel first, so the result includes frames that the timed publish has not
// reached. Channel locks are taken one at a time and before m_lock, as in WriteFrame.
std::vector<Segment> CArchiveStore::SnapshotSegments()
{
    std::vector<Channel*> channels;
    {
        std::lock_guard guard(m_lock);
        for (auto& c : m_channels)
            if (c)
                channels.push_back(c.get());
    }
    for (Channel* c : channels) {
        std::lock_guard channelGuard(c->lock);
        std::lock_guard guard(m_lock);
        PublishLocked(*c);
    }
    std::lock_guard guard(m_lock);
    return AllSegmentsLocked();
}

// 0 means that nothing is recorded.
LONGLONG CArchiveStore::GetOldestTime()
{
    std::lock_guard guard(m_lock);
    LONGLONG oldest = 0;
    for (const Segment& s : AllSegmentsLocked())
        if (oldest == 0 || s.start < oldest)
            oldest = s.start;
    return oldest;
}

// The latest frames of a running recording are missing until their channel publishes; 0 means that
// nothing is recorded.
LONGLONG CArchiveStore::GetNewestTime()
{
    std::lock_guard guard(m_lock);
    LONGLONG newest = 0;
    for (const Segment& s : AllSegmentsLocked())
        newest = std::max<LONGLONG>(newest, s.end);
    return newest;
}

// Space taken by indexed records as a share of what the chunks hold without their headers, rounded
// down and capped at 100: two chunks with room for 1000 bytes each and 500 bytes used give 25.
// Without chunks it is 0.
LONG CArchiveStore::GetPercentOccupied()
{
    std::lock_guard guard(m_lock);
    uint64_t total = 0, used = 0;
    for (const LocationInfo& loc : m_index.locations)
        total += uint64_t(loc.chunks.size()) * (m_index.header.chunkBytes - kChunkHeaderBytes);
    for (const Segment& s : AllSegmentsLocked())
        used += s.bytes;
    if (total == 0)
        return 0;
    return static_cast<LONG>(std::min<uint64_t>(100, used * 100 / total));
}

// Reads a segment back into frames, each payload being the extra bytes followed by the data. On
// kArchiveErrDamaged, out holds the frames before the first record that failed.
LONG CArchiveStore::ReadSegment(const Segment& segment, std::vector<StoredFrame>& out)
{
    out.clear();
    std::string path;
    uint32_t generation;
    {
        std::lock_guard guard(m_lock);
        if (!m_open)
            return kArchiveErrNotOpen;
        if (segment.location >= m_index.locations.size() ||
            segment.chunk >= m_index.locations[segment.location].chunks.size())
            return kArchiveErrBadArgument;
        // Path and generation are copied under the lock, and the file is read without it so that
        // recording goes on. Records written over for a later use during the read carry a higher
        // generation and fail the check.
        path = ChunkPathLocked(segment.location, segment.chunk);
        generation = m_index.locations[segment.location].chunks[segment.chunk].generation;
    }
    CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<BYTE> data(segment.bytes);
    if (fd.Get() < 0 || !ReadAll(fd.Get(), data.data(), data.size(), segment.offset))
        return kArchiveErrIo;
    const bool intact = ForEachSegmentRecord(data, generation, [&](const BYTE* record, const FrameHeader& f) {
        const BYTE* payload = record + kFrameHeaderBytes;
        out.push_back({f, std::vector<BYTE>(payload, payload + f.extraBytes + f.dataBytes)});
    });
    if (!intact)
        return kArchiveErrDamaged;
    return kArchiveOk;
}

} // namespace zarch
