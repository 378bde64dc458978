// Feeds arbitrary bodies to every control-message handler: the first two
// bytes choose the type, the rest is the body. The handlers must read only
// inside the body and only name items of the connection.
#include "client/net/AnalyticsEvent.h"
#include "client/net/ControlMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class CheckingModels : public IControlModels {
public:
    static void Item(int i)
    {
        if (i < 0 || i >= kItemsPerConnection)
            std::abort();
    }
    void SetOutputState(int o, BOOL) override { Item(o); }
    void SetInputState(int i, BOOL) override { Item(i); }
    void SetInputAlarm(int i, BOOL) override { Item(i); }
    void SetDomeValue(int c, int) override { Item(c); }
    void SetCameraSwitch(int c, int) override { Item(c); }
    void AcknowledgeDomeCommand(int) override {}
    void SetInputTimes(int i, const ULONGLONG*) override { Item(i); }
    void OnAudioData(DWORD, const BYTE* data, DWORD n) override { Touch(data, n); }
    void SetAudioChannelActive(int c, BOOL) override { Item(c); }
    void SetCameraFlags(int c, BOOL, BOOL, BOOL) override { Item(c); }
    void SetAudioFlags(int c, BOOL, BOOL) override { Item(c); }
    void StampStateTime() override {}
    void SetDomeCommandSupported(int c, int cmd, BOOL) override
    {
        Item(c);
        if (cmd < 0 || cmd >= kDomeCommandCount)
            std::abort();
    }
    void SetDomeCommandInfo(int c, int code, DWORD, const std::u16string&) override
    {
        Item(c);
        if (code < 0 || code >= kDomeCommandCount)
            std::abort();
    }
    void OnAnalyticsEvent(int camera, IAnalyticsEvent* event) override
    {
        Item(camera);
        if (!event || event->GetCameraIndex() != camera)
            std::abort();
        Touch(reinterpret_cast<const BYTE*>(event->GetTextF().data()), static_cast<DWORD>(event->GetTextF().size() * 2));
    }
    void SetText(int i, const std::string&) override { Item(i); }

private:
    static void Touch(const BYTE* data, DWORD n)
    {
        volatile BYTE sink = 0;
        for (DWORD i = 0; i < n; ++i)
            sink = sink ^ data[i];
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const LONG type = data[0] | (data[1] & 0x7F) << 8;
    // Copied so that a read past the body is a read past an allocation.
    std::vector<BYTE> body(data + 2, data + size);
    CheckingModels models;
    DispatchControlMessage(models, type % 100, body.data(), static_cast<LONG>(body.size()));
    return 0;
}
