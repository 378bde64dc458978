/*
 * Provides the temporary folders, frames, callbacks and helpers from which the archive tests are
 * put together. TempTree owns the folders, BuildArchive lays out an archive in them, and Record
 * feeds generated frames to a started store, whose segments CountFrames then sums up. The frame,
 * progress and log objects are handed over as interface pointers but live on the stack with fixed
 * reference counts, so they must outlive the store or call that uses them. The helpers use ASSERT
 * macros, which leave just the helper on failure, and the calling test runs on.
 */
#pragma once
// Shared pieces of the archive tests: a temporary archive tree, frames with
// recognisable bytes, and progress callbacks that count or cancel.

#include "framework/LogWrapper.h"
#include "framework/interfaces/ArchiveModule.h"
#include "framework/interfaces/FrameInterface.h"
#include "modules/arch/ArchiveStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace archtest {

namespace fs = std::filesystem;

// Owns the folders of a test and deletes them when it goes out of scope. Declare it before the
// stores that use it, so that they are destroyed, and their files closed, first.
class TempTree {
public:
    TempTree()
    {
        // The test info is null while no test is running, so a tree can be made inside a test body
        // but not as a global object.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::temp_directory_path() /
                 ("zem-arch-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Clears leftovers of a run that died before its destructor; a path that does not exist is
        // no error here.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "index");
        fs::create_directories(m_root / "loc1");
        fs::create_directories(m_root / "loc2");
    }
    ~TempTree() { fs::remove_all(m_root); }
    // The folders index, loc1 and loc2 exist from the start. Path merely joins a name, so tests
    // also use it for folders that are meant to be missing.
    std::string Index() const { return (m_root / "index").string(); }
    std::string Loc(int n) const { return (m_root / ("loc" + std::to_string(n))).string(); }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }

private:
    fs::path m_root;
};

// A frame as a module receives one, through the frame interfaces only (a
// module never sees the client's frame classes). Its bytes are a vector of
// exactly the frame's size, so a store that read past GetSize() would be
// caught by the sanitizers. Lives on the stack: the counts stay at 1.
class InterfaceFrame final : public IFrame, public IFrameRaw, public IFrameMeta {
public:
    explicit InterfaceFrame(DWORD size) : m_data(size) {}
    // The interface pointers handed out refer to this very object, so a copy would leave its users
    // with the old one.
    InterfaceFrame(const InterfaceFrame&) = delete;
    InterfaceFrame& operator=(const InterfaceFrame&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown is answered through the IFrame base, so a query for it gives the same pointer
        // each time, as COM demands for comparing objects.
        if (iid == IID_IUnknown || iid == IID_IFrame)
            *out = static_cast<IFrame*>(this);
        else if (iid == IID_IFrameRaw) // also IID_IFrameMeta: the same id
            *out = static_cast<IFrameRaw*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // Neither call changes anything, so a surplus Release cannot destroy the stack object, and a
    // reference that is held does not keep it alive either.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    // IFrame
    BYTE* GetData() override { return m_data.data(); }
    DWORD GetSize() override { return static_cast<DWORD>(m_data.size()); }
    // Equal to the size, so there is no spare room behind the data.
    DWORD GetCapacity() override { return static_cast<DWORD>(m_data.size()); }
    IFrameRaw* GetRaw() override { return this; }
    IFrameMeta* GetMeta() override { return this; }

    // IFrameRaw
    void SetPlane(int index, LONG offset) override
    {
        if (index >= 0 && index < 3)
            m_planes[index] = offset;
    }
    LONG GetPlane(int index) override { return index >= 0 && index < 3 ? m_planes[index] : 0; }
    void SetStride(int index, LONG stride) override
    {
        if (index >= 0 && index < 3)
            m_strides[index] = stride;
    }
    LONG GetStride(int index) override { return index >= 0 && index < 3 ? m_strides[index] : 0; }
    // Copying is the client's business (frame references); a module only reads.
    BOOL CopyFrom(IFrameRaw*) override { return 0; }

    // IFrameMeta
    void SetWidth(LONG width) override { m_width = width; }
    void SetHeight(LONG height) override { m_height = height; }
    void SetSource(LONG source) override { m_source = source; }
    void SetTime(INT64 time) override { m_time = time; }
    void SetFormat(LONG codec, LONG type) override
    {
        m_codec = codec;
        m_type = type;
    }
    void SetFlags(LONG flags) override { m_flags = flags; }
    void SetPictureFlags(BYTE flags) override { m_pictureFlags = flags; }
    void SetAux1(LONG value) override { m_aux1 = value; }
    void SetAux2(LONG value) override { m_aux2 = value; }
    // Null data with a positive size gives that many zero bytes, which can be filled through
    // GetExtraData; a size of 0 or less empties the buffer. Pointers from an earlier GetExtraData
    // are invalid after this call.
    BOOL SetExtra(const void* data, LONG size) override
    {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        if (bytes && size > 0)
            m_extra.assign(bytes, bytes + size);
        else
            m_extra.assign(size > 0 ? size : 0, 0);
        return 1;
    }
    BYTE* GetExtraData() override { return m_extra.data(); }
    LONG GetExtraSize() override { return static_cast<LONG>(m_extra.size()); }
    INT64 GetTime() override { return m_time; }
    LONG GetSource() override { return m_source; }
    LONG GetCodec() override { return m_codec; }
    LONG GetType() override { return m_type; }
    LONG GetWidth() override { return m_width; }
    LONG GetHeight() override { return m_height; }
    LONG GetFlags() override { return m_flags; }
    BYTE GetPictureFlags() override { return m_pictureFlags; }
    LONG GetAux1() override { return m_aux1; }
    LONG GetAux2() override { return m_aux2; }
    // Copies nothing and reports failure, like the raw overload.
    BOOL CopyFrom(IFrameMeta*) override { return 0; }

private:
    std::vector<BYTE> m_data;
    std::vector<BYTE> m_extra;
    LONG m_planes[3] = {};
    LONG m_strides[3] = {};
    INT64 m_time = 0;
    LONG m_width = 0, m_height = 0, m_source = 0, m_codec = 0, m_type = 0, m_flags = 0;
    BYTE m_pictureFlags = 0;
    LONG m_aux1 = 0, m_aux2 = 0;
};

// A frame whose bytes tell channel and sequence number apart.
class TestFrame {
public:
    TestFrame(int channel, int sequence, DWORD size, INT64 time, LONG type = kFrameTypeKey) : m_frame(size)
    {
        // The pattern rises by one per byte and wraps at 256. Channel 2, sequence 3 starts at 2 *
        // 31 + 3 * 7 = 83, followed by 84 and 85, so a shift by one byte is noticed as well.
        for (DWORD i = 0; i < size; ++i)
            m_frame.GetData()[i] = static_cast<BYTE>(channel * 31 + sequence * 7 + i);
        IFrameMeta* meta = m_frame.GetMeta();
        meta->SetTime(time);
        meta->SetFormat(4, type);
        meta->SetWidth(352);
        meta->SetHeight(288);
        // The last extra byte is the sequence number modulo 256: frame 300 stores 44.
        const BYTE extra[6] = {1, 2, 3, 4, 5, static_cast<BYTE>(sequence)};
        meta->SetExtra(extra, sizeof extra);
    }
    IFrame* Get() { return &m_frame; }
    // Extra bytes come first and the frame data after them, the order in which the store returns a
    // payload: 6 + 1000 = 1006 bytes for a default frame.
    std::vector<BYTE> Payload()
    {
        std::vector<BYTE> out(m_frame.GetMeta()->GetExtraData(),
                              m_frame.GetMeta()->GetExtraData() + m_frame.GetMeta()->GetExtraSize());
        out.insert(out.end(), m_frame.GetData(), m_frame.GetData() + m_frame.GetSize());
        return out;
    }

private:
    InterfaceFrame m_frame;
};

// Answers 1 until the report numbered stopAt (0-based), then 0.
class CountingProgress final : public IProgressCallback {
public:
    explicit CountingProgress(int stopAt = -1) : m_stopAt(stopAt) {}
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    LONG Report(LONG code, LONG position, LONG start, LONG end) override
    {
        reports.push_back({code, position, start, end});
        // The entry is stored first, so size - 1 is the number of the current report. The default
        // of -1 matches none and never cancels. A call after the cancelling one would be answered
        // with 1 again, and would show up in the list.
        return static_cast<int>(reports.size()) - 1 == m_stopAt ? 0 : 1;
    }
    struct Entry {
        LONG code, position, start, end;
    };
    std::vector<Entry> reports;

private:
    int m_stopAt;
};

// Keeps the module's lines and events.
class RecordingLog final : public IAppLog {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    BOOL Log(LONG, const char* text, const char*, const char*) override
    {
        // Null text is kept as an empty string, so the number of lines matches the number of
        // calls.
        lines.emplace_back(text ? text : "");
        return TRUE;
    }
    BOOL LogEvent(LONG code, const WCHAR* text, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD) override
    {
        // Code and text go into parallel vectors: the same index in both belongs to one event.
        events.push_back(code);
        eventTexts.emplace_back(text ? text : u"");
        return TRUE;
    }
    std::vector<std::string> lines;
    std::vector<LONG> events;
    std::vector<std::u16string> eventTexts;
};

// A file that cannot be opened gives an empty vector and no error.
inline std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    // The old content is cut off first, and the stream is flushed and closed on return, so a store
    // opened next reads the new bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Archives of small chunks, built and recorded into by the store itself.
constexpr uint32_t kSmallChunk = 256u << 10; // 4 chunks a megabyte
// In units of 100 ns since 1601 this is 2022-06-18 04:26:40 UTC. The test of the day folders
// spells out that date, so the two change together.
constexpr int64_t kT0 = 133'000'000'000'000'000LL; // a FILETIME in 2022

// An archive with two locations of 2 MB each (8 chunks of 256 KB each).
inline void BuildArchive(const TempTree& tree, RecordingLog* log = nullptr)
{
    // The order is fixed: a location must be added before it can be preallocated, and Close
    // releases the archive for the client that follows.
    zarch::CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(tree.Index(), zarch::CArchiveStore::Mode::Builder, log), kArchiveOk);
    ASSERT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
    // The trailing slash is deliberate input: a test checks that the stored path comes without it.
    ASSERT_EQ(builder.AddLocation(tree.Loc(2) + "/"), kArchiveOk);
    ASSERT_EQ(builder.Preallocate(tree.Loc(1), 2, true, nullptr), kArchiveOk);
    ASSERT_EQ(builder.Preallocate(tree.Loc(2), 2, false, nullptr), kArchiveOk);
    ASSERT_EQ(builder.Close(), kArchiveOk);
}

// Records frames 0..count-1 of 1000 bytes (or frameBytes) on a channel,
// 40 ms apart.
inline void Record(zarch::CArchiveStore& store, int channel, int count, int64_t t0 = kT0, DWORD frameBytes = 1000)
{
    for (int i = 0; i < count; ++i) {
        // Each frame dies at the end of its pass, so the store has to have taken its bytes when
        // WriteFrame returns. The step of 400,000 units is 40 ms: frame 25 lies one second after
        // t0.
        TestFrame frame(channel, i, frameBytes, t0 + int64_t(i) * 400'000);
        ASSERT_TRUE(store.WriteFrame(channel, frame.Get())) << "channel " << channel << " frame " << i;
    }
}

// Records each channel's frames in turn through a client of the archive,
// closed afterwards.
inline void RecordThroughClient(const TempTree& tree, std::initializer_list<std::pair<int, int>> channelFrames)
{
    zarch::CArchiveStore client(kSmallChunk);
    ASSERT_EQ(client.Open(tree.Index(), zarch::CArchiveStore::Mode::Client, nullptr), kArchiveOk);
    client.Start();
    // Each channel starts at kT0 again, so the channels overlap in time although they are written
    // one after another.
    for (const auto& [channel, frames] : channelFrames)
        Record(client, channel, frames);
}

// Channel 0 is a real channel, so a negative number stands for all of them.
inline int CountFrames(const std::vector<zarch::Segment>& segments, int channel = -1)
{
    int n = 0;
    for (const zarch::Segment& s : segments)
        if (channel < 0 || s.channel == channel)
            n += static_cast<int>(s.frames);
    return n;
}

} // namespace archtest
