#pragma once
// CArchiveStore: one open media archive, the engine behind every object of
// the archive module (see ArchiveFormat.h for what lies on disk).
//
// Opening for writing (client, builder, repair) takes an exclusive flock on
// "archive.lock" in the index folder, so a second writer gets
// kArchiveErrInUse; reading the configuration (Info) takes no lock. The
// index is replaced whole: written beside, flushed, renamed. While the
// client records, the index on disk says "not closed cleanly" until Close.
//
// Recording: each channel (a local-recording index) writes its frames into a
// chunk of its own under its own lock, so channels write at once; the index
// lock is taken only to take a chunk, to publish a channel's open segment
// (at most four times a second) and to commit (at most once a second, and
// when a chunk fills). Nothing is flushed per frame: after a crash the
// repair rebuilds the index from the checksummed frame records.
//
// Threads: Open, Close and the configuration and repair operations on one
// thread at a time; WriteFrame from any thread, also while another channel
// writes. Lock order: a channel's lock before the index lock.

#include "framework/interfaces/ArchiveModule.h"
#include "modules/arch/ArchiveFormat.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct IAppLog;
struct IFrame;

namespace zarch {

// FILETIME count of now; tests put their own clock in.
using Clock = std::function<int64_t()>;
int64_t SystemFileTimeNow();

// Test seam: the next n space reservations fail with this errno (0: none).
void InjectAllocateFailure(int error, int count = 1);

class CArchiveStore {
public:
    enum class Mode {
        Client,  // strict: a damaged or not cleanly closed index is refused
        Builder, // creates a missing index; a not cleanly closed one is taken
        Repair,  // takes what can be saved of a damaged index, with the
                 // layout file for what the index lost
    };

    explicit CArchiveStore(uint32_t chunkBytes = kDefaultChunkBytes, Clock clock = SystemFileTimeNow);
    ~CArchiveStore();
    CArchiveStore(const CArchiveStore&) = delete;
    CArchiveStore& operator=(const CArchiveStore&) = delete;

    LONG Open(const std::string& folder, Mode mode, IAppLog* log, IProgressCallback* progress = nullptr);
    LONG Close();
    bool IsOpen() const { return m_open; }

    // Configuration (Builder).
    LONG SetRetentionDays(LONG days);
    LONG GetRetentionDays() const;
    LONG SetPreallocate(LONG flag);
    LONG GetPreallocate() const;
    LONG AddLocation(const std::string& path);
    LONG RemoveLocation(const std::string& path);
    LONG Preallocate(const std::string& path, LONGLONG megabytes, bool fast, IProgressCallback* progress);
    LONG CheckResize(const std::string& path, LONGLONG megabytes, LONGLONG* currentBytes, LONGLONG* lostBytes);
    // Index folder and (path, megabytes) of each location.
    std::string IndexFolder() const { return m_folder; }
    std::vector<std::pair<std::string, LONGLONG>> Locations() const;

    // Repair.
    // Non-zero when the index did not read strictly or was not closed
    // cleanly, when a location's marker or chunk file is missing, a chunk
    // header does not match the index, a chunk file lies where the index
    // does not know it, or a frame record an index segment covers does not
    // check out. Reads every recorded byte the index points at.
    LONG IsCorrupted() const;
    // Rebuilds the index from the chunk files of every location (see
    // docs/archive-module.md). kArchiveErrNotRebuilt when a location could
    // not be rebuilt; NotRebuilt() then names each, as the log does.
    LONG RepairIndex(IProgressCallback* progress);
    std::vector<std::string> NotRebuilt() const;
    LONG RepairMap(LONGLONG from, LONGLONG to, IProgressCallback* progress);
    LONG MoveToSubfolders(IProgressCallback* progress);
    LONG MoveToMainFolder(IProgressCallback* progress);

    // Recording (Client).
    void Start();
    void Stop();
    // False when the frame was not stored (not started, no room, a write
    // failed, too large for a chunk).
    bool WriteFrame(int channel, IFrame* frame);
    LONGLONG GetOldestTime();
    LONGLONG GetNewestTime();
    LONG GetPercentOccupied();
    // Segments as the index holds them, open ones included (for tests and
    // the time queries).
    std::vector<Segment> SnapshotSegments();
    // Reads the frame records of a segment back (payload = extra + data).
    struct StoredFrame {
        FrameHeader header;
        std::vector<BYTE> payload;
    };
    LONG ReadSegment(const Segment& segment, std::vector<StoredFrame>& out);

    // Without a lock: the configuration of the archive in folder.
    static LONG ReadConfiguration(const std::string& folder, IndexData& out);
    // Recording files under folder and the bytes their frames hold.
    static LONG Examine(const std::string& folder, LONG* files, LONGLONG* bytes, IProgressCallback* progress);

private:
    struct Channel;

    // Index lock held.
    LONG CommitLocked();
    void WriteLayoutLocked();
    int RemoveLeftoverChunksLocked(uint32_t location);
    int FindLocationLocked(const std::string& path) const;
    std::string ChunkPathLocked(uint32_t location, uint32_t chunk) const;
    bool ChunkHeldLocked(uint32_t location, uint32_t chunk) const;
    bool TakeChunkLocked(int channel, uint32_t& location, uint32_t& chunk, uint32_t& generation);
    void ApplyRetentionLocked();
    void PublishLocked(Channel& channel);
    std::vector<Segment> AllSegmentsLocked() const;

    // Channel lock held.
    bool OpenNextChunk(int channelIndex, Channel& channel);
    void CloseSegment(Channel& channel);

    Channel* GetChannel(int channel);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogEvent(LONG code, const char* text, LONG value);

    const uint32_t m_defaultChunkBytes;
    Clock m_clock;
    IAppLog* m_log = nullptr;
    std::string m_folder;
    Mode m_mode = Mode::Client;
    bool m_open = false;
    int m_lockFd = -1;
    bool m_damaged = false;     // the index did not read strictly at open
    bool m_wasDirty = false;    // it was not closed cleanly before this open
    std::vector<BYTE> m_layout; // the layout file as last written or read
    // Locations a damaged index names but no longer tells the path of.
    std::vector<std::string> m_lost;
    // What the last repair (or a repair open) could not rebuild, by name.
    std::vector<std::string> m_notRebuilt;
    uint32_t m_chunkBytes = kDefaultChunkBytes; // of the open archive; fixed while open

    mutable std::mutex m_lock;
    // Guarded by m_lock:
    IndexData m_index;
    std::vector<std::unique_ptr<Channel>> m_channels;
    int64_t m_lastCommitTick = 0;
    uint32_t m_nextLocation = 0;
    bool m_changed = false;
    std::atomic<bool> m_recording{false};
};

} // namespace zarch
