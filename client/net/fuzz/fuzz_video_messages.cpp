// Feeds arbitrary bodies to every video-message handler and the media frame
// reader: the first byte chooses the type, the rest is the body. Frames must
// lie inside the body; items must be those of the connection.
#include "client/net/VideoMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Bounds of the body now being dispatched, with g_end one past its last byte. The models are
// handed only pointers, so the entry point has to set both before it dispatches.
const BYTE* g_begin = nullptr;
const BYTE* g_end = nullptr;

void Item(int i)
{
    if (i < 0 || i >= 32)
        std::abort();
}

// A part of length zero passes whatever its pointer is, so an absent picture or metadata may be
// null. A part that ends exactly at g_end is still inside.
void Inside(const BYTE* p, DWORD n)
{
    if (n == 0)
        return;
    if (p < g_begin || p + n > g_end)
        std::abort();
}

class CheckingModels : public IVideoModels {
public:
    void SetCameraAvailable(int c, BOOL) override { Item(c); }
    void SetInputPresent(int i, BOOL) override { Item(i); }
    void SetOutputPresent(int o, BOOL) override { Item(o); }
    void SetAudioChannelAvailable(int c, BOOL) override { Item(c); }
    BOOL DescribeCamera(int c, DWORD, const std::string& name) override { return Check(c, name); }
    BOOL SetInputName(int i, const std::string& name) override { return Check(i, name); }
    BOOL SetOutputName(int o, const std::string& name) override { return Check(o, name); }
    BOOL SetAudioChannelName(int c, const std::string& name) override { return Check(c, name); }
    BOOL SetCameraValues(int c, BOOL, DWORD, DWORD, DWORD) override { return Check(c, {}); }
    void SetInputAlarm(int i, BOOL) override { Item(i); }
    void SetOutputState(int o, BOOL) override { Item(o); }
    void SetUserState(DWORD, DWORD) override {}
    void OnMediaFrame(const MediaFrameInfo& f) override
    {
        Item(f.camera);
        Inside(f.picture, f.pictureLength);
        Inside(f.metadata, f.metadataLength);
    }
    BOOL CameraExists(int c) override { return c % 2 == 0; }
    void SetStreamState(int c, int) override { Item(c); }
    BOOL GetVideoWanted(int) override { return TRUE; }
    CSocketBaseBuffer* GetCameraBuffer(int) override { return nullptr; }

private:
    // Even items exist and odd ones do not, the same rule as CameraExists, so one run can reach
    // both the accepting path and the one that answers 22. SetCameraValues passes an empty name,
    // which leaves just the index to be checked.
    BOOL Check(int c, const std::string& name)
    {
        Item(c);
        if (name.size() > 29)
            std::abort();
        return c % 2 == 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte is reduced modulo the ten entries: 14 gives index 4 and type 14, 25 gives
    // index 5 and type 17. A type added here changes what existing inputs select.
    static const LONG kTypes[] = {6, 7, 8, 9, 14, 17, 20, 30, 50, 61};
    const LONG type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
    std::vector<BYTE> body(data + 1, data + size);
    g_begin = body.data();
    g_end = body.data() + body.size();
    CheckingModels models;
    std::atomic<DWORD> bad{0};
    DispatchVideoMessage(models, type, body.data(), static_cast<LONG>(body.size()), &bad);
    return 0;
}
