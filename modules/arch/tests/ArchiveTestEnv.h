#pragma once
// Shared pieces of the archive tests: a temporary archive tree, frames with
// recognisable bytes, and progress callbacks that count or cancel.

#include "client/media/Frame.h"
#include "framework/ArchiveModule.h"
#include "framework/LogWrapper.h"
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

class TempTree {
public:
    TempTree()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::temp_directory_path() /
                 ("zem-arch-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "index");
        fs::create_directories(m_root / "loc1");
        fs::create_directories(m_root / "loc2");
    }
    ~TempTree() { fs::remove_all(m_root); }
    std::string Index() const { return (m_root / "index").string(); }
    std::string Loc(int n) const { return (m_root / ("loc" + std::to_string(n))).string(); }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }

private:
    fs::path m_root;
};

// A frame whose bytes tell channel and sequence number apart.
class TestFrame {
public:
    TestFrame(int channel, int sequence, DWORD size, INT64 time, LONG type = kFrameTypeKey)
        : m_frame(nullptr, size)
    {
        m_frame.Reset(size);
        for (DWORD i = 0; i < size; ++i)
            m_frame.GetData()[i] = static_cast<BYTE>(channel * 31 + sequence * 7 + i);
        IFrameMeta* meta = m_frame.GetMeta();
        meta->SetTime(time);
        meta->SetFormat(4, type);
        meta->SetWidth(352);
        meta->SetHeight(288);
        const BYTE extra[6] = {1, 2, 3, 4, 5, static_cast<BYTE>(sequence)};
        meta->SetExtra(extra, sizeof extra);
    }
    IFrame* Get() { return &m_frame; }
    std::vector<BYTE> Payload()
    {
        std::vector<BYTE> out(m_frame.GetMeta()->GetExtraData(),
                              m_frame.GetMeta()->GetExtraData() + m_frame.GetMeta()->GetExtraSize());
        out.insert(out.end(), m_frame.GetData(), m_frame.GetData() + m_frame.GetSize());
        return out;
    }

private:
    CFrame m_frame;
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
        lines.emplace_back(text ? text : "");
        return TRUE;
    }
    BOOL LogEvent(LONG code, const WCHAR* text, LONG, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD) override
    {
        events.push_back(code);
        eventTexts.emplace_back(text ? text : u"");
        return TRUE;
    }
    std::vector<std::string> lines;
    std::vector<LONG> events;
    std::vector<std::u16string> eventTexts;
};

inline std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Archives of small chunks, built and recorded into by the store itself.
constexpr uint32_t kSmallChunk = 256u << 10; // 4 chunks a megabyte
constexpr int64_t kT0 = 133'000'000'000'000'000LL; // a FILETIME in 2022

// An archive with two locations of 2 MB each (8 chunks of 256 KB each).
inline void BuildArchive(const TempTree& tree, RecordingLog* log = nullptr)
{
    zarch::CArchiveStore builder(kSmallChunk);
    ASSERT_EQ(builder.Open(tree.Index(), zarch::CArchiveStore::Mode::Builder, log), kArchiveOk);
    ASSERT_EQ(builder.AddLocation(tree.Loc(1)), kArchiveOk);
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
    for (const auto& [channel, frames] : channelFrames)
        Record(client, channel, frames);
}

inline int CountFrames(const std::vector<zarch::Segment>& segments, int channel = -1)
{
    int n = 0;
    for (const zarch::Segment& s : segments)
        if (channel < 0 || s.channel == channel)
            n += static_cast<int>(s.frames);
    return n;
}

} // namespace archtest
