#include "client/net/ControlMessages.h"
#include "client/net/MessageHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes every model change as one line; per-item flag loops log only the
// items whose flags are set, and count their calls.
class RecordingModels : public IControlModels {
public:
    std::vector<std::string> log;
    int flagCalls = 0;

    void SetOutputState(int o, BOOL on) override { Add("output " + N(o) + (on ? " on" : " off")); }
    void SetInputState(int i, BOOL on) override { Add("input " + N(i) + (on ? " on" : " off")); }
    void SetInputAlarm(int i, BOOL on) override { Add("alarm " + N(i) + (on ? " on" : " off")); }
    void SetDomeValue(int c, int v) override { Add("dome " + N(c) + " " + N(v)); }
    void SetCameraSwitch(int c, int s) override { Add("switch " + N(c) + " " + N(s)); }
    void AcknowledgeDomeCommand(int c) override { Add("domeack " + N(c)); }
    void SetInputTimes(int i, const ULONGLONG t[10]) override
    {
        Add("times " + N(i) + " " + std::to_string(t[0]) + " " + std::to_string(t[9]));
    }
    void OnAudioData(DWORD value, const BYTE* data, DWORD n) override
    {
        Add("audio " + N(static_cast<int>(value)) + " " + std::string(reinterpret_cast<const char*>(data), n));
    }
    void SetAudioChannelActive(int c, BOOL a) override
    {
        ++flagCalls;
        if (a)
            Add("active " + N(c));
    }
    void SetCameraFlags(int c, BOOL s, BOOL m, BOOL i) override
    {
        ++flagCalls;
        if (s || m || i)
            Add("camera " + N(c) + " s" + N(s) + " m" + N(m) + " i" + N(i));
    }
    void SetAudioFlags(int c, BOOL b, BOOL f) override
    {
        ++flagCalls;
        if (b || f)
            Add("audioflags " + N(c) + " " + N(b) + N(f));
    }
    void StampStateTime() override { Add("stamp"); }
    void SetDomeCommandSupported(int c, int cmd, BOOL s) override
    {
        ++flagCalls;
        if (s)
            Add("supported " + N(c) + " " + N(cmd));
    }
    void SetDomeCommandInfo(int c, int code, DWORD kind, const std::u16string& name) override
    {
        Add("info " + N(c) + " " + N(code) + " " + N(static_cast<int>(kind)) + " " +
            std::string(name.begin(), name.end()));
    }
    void OnAnalyticsEvent(const BYTE*, LONG n) override { Add("analytics " + N(n)); }
    void SetAudioChannelName(int i, const std::string& name) override
    {
        Add("name " + N(i) + " " + (name.size() > 10 ? "len" + N(static_cast<int>(name.size())) : name));
    }

private:
    static std::string N(int v) { return std::to_string(v); }
    void Add(std::string s) { log.push_back(std::move(s)); }
};

using Body = std::vector<BYTE>;

Body U32s(std::initializer_list<DWORD> values, size_t size = 0)
{
    Body b;
    for (DWORD v : values) {
        BYTE w[4];
        WriteLe32(w, static_cast<LONG>(v));
        b.insert(b.end(), w, w + 4);
    }
    if (size > b.size())
        b.resize(size, 0);
    return b;
}

Body Wide(Body b, size_t at, const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        b[at + 2 * i] = static_cast<BYTE>(text[i]);
        b[at + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
    return b;
}

Body InputTimes()
{
    Body b(85, 0);
    b[0] = 2;
    WriteLe32(b.data() + 5, 111);
    WriteLe32(b.data() + 5 + 72, 999);
    return b;
}

Body DomeMask(std::initializer_list<int> bits)
{
    Body b = U32s({6}, 88);
    for (int i : bits)
        b[8 + i / 8] |= static_cast<BYTE>(1 << (i % 8));
    return b;
}

Body DomeNames()
{
    Body b(170, 0);
    b = Wide(b, 16, u"Zoom");
    WriteLe32(b.data(), 3);
    WriteLe32(b.data() + 4, 7);
    WriteLe32(b.data() + 8, 2);
    WriteLe32(b.data() + 80, 3);
    WriteLe32(b.data() + 84, 142); // beyond the command table
    return b;
}

Body Text(DWORD index, DWORD kind, const std::u16string& text)
{
    return Wide(U32s({index, kind}, 272), 16, text);
}

Body Tagged(DWORD kind, size_t n)
{
    Body b = U32s({static_cast<DWORD>(n), kind}, 16 + n);
    return b;
}

TEST(ControlMessages, EveryMessageOfTheCatalogueChangesItsModel)
{
    const std::u16string fullText(128, u'x');
    const struct {
        const char* what;
        LONG type;
        Body body;
        BOOL taken;
        std::vector<std::string> log;
    } cases[] = {
        {"output on", 10, U32s({10, 3}), TRUE, {"output 3 on"}},
        {"output off", 10, U32s({11, 3}), TRUE, {"output 3 off"}},
        {"input on", 10, U32s({12, 0}), TRUE, {"input 0 on"}},
        {"input off", 10, U32s({13, 31}), TRUE, {"input 31 off"}},
        {"dome on", 10, U32s({18, 5}), TRUE, {"dome 5 1"}},
        {"dome off", 10, U32s({19, 5}), TRUE, {"dome 5 0"}},
        {"switch 0", 10, U32s({20, 2}), TRUE, {"switch 2 0"}},
        {"switch 1", 10, U32s({21, 2}), TRUE, {"switch 2 1"}},
        {"alarm on", 10, U32s({22, 1}), TRUE, {"alarm 1 on"}},
        {"alarm off", 10, U32s({23, 4}), TRUE, {"alarm 4 off"}},
        {"unknown event", 10, U32s({99, 1}), TRUE, {}},
        {"event for item 32", 10, U32s({10, 32}), TRUE, {}},
        {"event too short", 10, U32s({10}), FALSE, {}},
        {"23 read nothing", 23, Body(1), TRUE, {}},
        {"dome ack", 25, Body{4}, TRUE, {"domeack 4"}},
        {"27", 27, Body(20), TRUE, {}},
        {"29", 29, Body(24), TRUE, {}},
        {"49", 49, Body(24), TRUE, {}},
        {"31", 31, Body(4), TRUE, {}},
        {"35 keep-alive answer", 35, Body(4), TRUE, {}},
        {"input times", 33, InputTimes(), TRUE, {"times 2 111 999"}},
        {"input times of item 40", 33, [] { Body b = InputTimes(); b[0] = 40; return b; }(), TRUE, {}},
        {"audio data", 37, [] { Body b = U32s({3, 9, 0}); b.insert(b.end(), {'a', 'b', 'c'}); return b; }(), TRUE,
         {"audio 9 abc"}},
        {"audio count disagrees", 37, [] { Body b = U32s({4, 9, 0}); b.insert(b.end(), {'a', 'b', 'c'}); return b; }(),
         FALSE, {}},
        {"audio active", 40, U32s({0x2}, 12), TRUE, {"active 1"}},
        {"42", 42, Body(12), TRUE, {}},
        {"state masks", 43, U32s({1u << 3, 1u << 2, 1u << 3 | 1u, 0, 1u}, 28), TRUE,
         {"camera 0 s1 m0 i1", "camera 3 s1 m1 i0", "audioflags 2 10", "stamp"}},
        {"dome supported", 61, DomeMask({0, 141, 142, 143}), TRUE, {"supported 6 0", "supported 6 141"}},
        {"dome names", 62, DomeNames(), TRUE, {"info 3 7 2 Zoom"}},
        {"70", 70, Body(16), TRUE, {}},
        {"analytics", 78, Tagged(1, 3), TRUE, {"analytics 3"}},
        {"analytics of another kind", 78, Tagged(2, 3), TRUE, {}},
        {"analytics count disagrees", 78, [] { Body b = Tagged(1, 3); b.pop_back(); return b; }(), FALSE, {}},
        {"channel name", 81, Text(1, 1, u"Hall"), TRUE, {"name 1 Hall"}},
        {"channel name fills the field", 81, Text(2, 1, fullText), TRUE, {"name 2 len127"}},
        {"channel name index past the list", 81, Text(40, 1, u"Hall"), TRUE, {}},
        {"channel name index far past the list", 81, Text(0x7FFFFFFF, 1, u"Hall"), TRUE, {}},
        {"text of another kind", 81, Text(1, 2, u"Hall"), TRUE, {}},
        {"text too short", 81, Body(271), FALSE, {}},
        {"login reply is not a model message", 21, Body(66), FALSE, {}},
        {"unknown type", 9999, Body(4), FALSE, {}},
    };
    for (const auto& c : cases) {
        RecordingModels models;
        EXPECT_EQ(DispatchControlMessage(models, c.type, c.body.data(), static_cast<LONG>(c.body.size())), c.taken)
            << c.what;
        EXPECT_EQ(models.log, c.log) << c.what;
    }
}

TEST(ControlMessages, FlagMessagesVisitEveryItem)
{
    RecordingModels models;
    const Body masks = U32s({0, 0, 0, 0, 0}, 28);
    ASSERT_TRUE(DispatchControlMessage(models, 43, masks.data(), 28));
    EXPECT_EQ(models.flagCalls, 64); // 32 cameras cleared, 32 audio channels cleared
    models.flagCalls = 0;
    const Body dome = DomeMask({});
    ASSERT_TRUE(DispatchControlMessage(models, 61, dome.data(), 88));
    EXPECT_EQ(models.flagCalls, 142);
}

} // namespace
