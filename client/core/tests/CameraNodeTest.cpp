// The camera node's frame entry: which media frames become frames in the
// bound video thread's queue, with what metadata, in which order; the
// key-frame rule after a start, a drop, a text or a reset; frames whose extra
// data does not fit their payload never reach the queue; a video thread
// decodes a camera's frames into its picture buffer and tells the display.

#include "client/core/AppcCoreConnection.h"
#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "client/media/VideoThread.h"
#include "client/net/AnalyticsEvent.h"
#include "client/net/MessageHeader.h"
#include "client/net/VideoMessages.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/base/CodePage.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A frame is made only when the picture bit is set. The three kind bits below it are read from the
// lowest up, so 0x13, key and delta together, counts as a key frame.
constexpr WORD kPicture = 0x10;
constexpr WORD kKey = 0x01;
constexpr WORD kDelta = 0x02;
constexpr WORD kText = 0x04;
constexpr WORD kInterlaced = 0x40;

// A message-14 body: 10 unread bytes, the trailer length, the camera, the
// flags, the payload length, then picture and trailer. trailerLength
// overrides the trailer length field when not negative.
Bytes FrameBody(int camera, WORD flags, const Bytes& picture, const Bytes& trailer = {}, LONG trailerLength = -1)
{
    // The last fixed field starts at offset 17 and is four bytes wide, so the header constant has
    // to be at least 21 or the writes below would run past the vector.
    Bytes body(kMediaFrameHeader, 0);
    WriteLe32(body.data() + 10, trailerLength >= 0 ? trailerLength : static_cast<LONG>(trailer.size()));
    body[14] = static_cast<BYTE>(camera);
    body[15] = static_cast<BYTE>(flags);
    body[16] = static_cast<BYTE>(flags >> 8);
    // The payload length counts picture and trailer together: an 11-byte picture with a 5-byte
    // trailer gives 16. The trailer is thus the tail of the payload, which is why a trailer length
    // above the payload length is a contradiction.
    WriteLe32(body.data() + 17, static_cast<LONG>(picture.size() + trailer.size()));
    body.insert(body.end(), picture.begin(), picture.end());
    body.insert(body.end(), trailer.begin(), trailer.end());
    return body;
}

// An 8-byte size-code prefix (codec, 16-pixel units, picture flags in the
// second word's high byte) and then the picture bytes.
Bytes PrefixedPicture(int codec, int width, int height, BYTE pictureFlags, const Bytes& data)
{
    // Sizes travel in units of 16 pixels in one byte each, so a size that is not a multiple of 16
    // loses its remainder and one above 4080 does not fit.
    const BYTE b1 = static_cast<BYTE>(codec);
    const BYTE b2 = static_cast<BYTE>(height / 16);
    const BYTE b3 = static_cast<BYTE>(width / 16);
    // The first byte is the sum of the next three, cut to eight bits. For codec 1 at 352 x 288 the
    // bytes are 1, 18 and 22, and the sum is 41.
    Bytes out = {static_cast<BYTE>(b1 + b2 + b3), b1, b2, b3, 0, 0, 0, pictureFlags};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A picture whose first byte numbers it, so the order can be read back.
Bytes Numbered(int n) { return PrefixedPicture(1, 352, 288, 0, {static_cast<BYTE>(n), 0xAB, 0xCD}); }

// A popped entry reduced to plain values, because the frame itself is released before the caller
// sees the result. The number is the first picture byte, or -1 for a frame without picture bytes.
struct Popped {
    LONG type;
    int number;
    UINT_PTR tag;
};

// Feeds camera 3 of a slot and looks at the result only through the queue and the allocator's
// counts. No thread takes frames out unless a test binds one, so the results do not depend on
// timing.
class CameraNode : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        Build();
    }
    void TearDown() override
    {
        // Frames still queued go back to the allocator while the slot and the allocator both
        // exist.
        Drain();
        SettingsTest::TearDown();
    }

    // zure.ini is read by the cameras' constructors.
    void Build()
    {
        // The first call comes from SetUp with no slot yet. A test that rebuilds after changing
        // the settings may have frames queued, and they are released before the slot that made
        // them is destroyed.
        if (slot)
            Drain();
        // The camera belongs to the slot's tree, so the pointer is dropped before the tree goes.
        camera = nullptr;
        slot.reset();
        environment.pFrameAllocator = &allocator;
        slot = std::make_unique<CAppcCoreConnection>(2, nullptr, &environment);
        // Feed writes the same number 3 into its bodies; the two have to be changed together.
        camera = slot->GetState()->GetVideo()->GetCamera(3);
        camera->BindFrameQueue(&queue);
    }

    // Calls the camera's entry directly, without the dispatch by camera number in TakeMediaFrame.
    // The body is destroyed on return while the tests read the frames later, so a queued frame
    // must hold its own copy of the bytes.
    void Feed(WORD flags, const Bytes& picture, const Bytes& trailer = {})
    {
        const Bytes body = FrameBody(3, flags, picture, trailer);
        camera->OnMediaFrame(body.data(), static_cast<LONG>(body.size()));
    }

    // Empties the queue in order. Pop hands over a reference, so each frame is released here,
    // after its values have been read. A second call sees only what was queued since the first.
    std::vector<Popped> Drain()
    {
        std::vector<Popped> out;
        IFrame* frame = nullptr;
        UINT_PTR tag = 0;
        while (queue.Pop(&frame, &tag)) {
            const BYTE* data = frame->GetData();
            out.push_back({frame->GetMeta()->GetType(), frame->GetSize() ? data[0] : -1, tag});
            frame->Release();
        }
        return out;
    }

    // This drains the queue as well, so a test cannot ask for the types and then for the numbers
    // of the same frames.
    std::vector<LONG> Types()
    {
        std::vector<LONG> types;
        for (const Popped& p : Drain())
            types.push_back(p.type);
        return types;
    }

    // Declared in order of dependence: members are destroyed in reverse, so the slot goes first,
    // and the queue, the environment and the allocator outlive it.
    CFrameAllocator allocator;
    CAppEnvironment environment;
    CFrameQueueEx queue{16};
    std::unique_ptr<CAppcCoreConnection> slot;
    CAppcCoreVideoCamera* camera = nullptr;
};

TEST_F(CameraNode, FrameFlagsDecideKindAndWhetherAFrameIsMade)
{
    struct Case {
        WORD flags;
        std::vector<LONG> types; // what reaches the queue after a reset
    } cases[] = {
        {kPicture, {1}},                   // no kind bit: a key frame
        {kPicture | kKey, {1}},
        {kPicture | kText, {3}},           // kind 3 shows on its own
        {kPicture | kKey | kDelta, {1}},   // the lowest bit wins
        {kPicture | kDelta | kText, {}},   // a delta frame first: not decodable yet
        {kKey, {}},                        // no picture: ignored
        {0, {}},
    };
    for (const Case& c : cases) {
        // The reset makes the cases independent. Without it the key frames of the earlier cases
        // would let the delta frame in the fifth case through.
        camera->Reset();
        Feed(c.flags, Numbered(1));
        EXPECT_EQ(Types(), c.types) << "flags " << c.flags;
    }
}

TEST_F(CameraNode, FrameCarriesHeaderPictureAndExtraData)
{
    const Bytes trailer = {9, 8, 7, 6, 5};
    // The prefix is 41, 1, 18, 22, 0, 0, 0, 0x80. Width and height come back multiplied by 16, the
    // last byte comes back as the picture flags, and the interlaced bit 0x40 of the frame's flag
    // word becomes 1 in the metadata's flags.
    Feed(kPicture | kKey | kInterlaced, PrefixedPicture(1, 352, 288, 0x80, {0x11, 0x22, 0x33}), trailer);
    IFrame* frame = nullptr;
    UINT_PTR tag = 0;
    ASSERT_TRUE(queue.Pop(&frame, &tag));
    IFrameMeta* meta = frame->GetMeta();
    EXPECT_EQ(meta->GetType(), 1);
    EXPECT_EQ(meta->GetCodec(), 1);
    EXPECT_EQ(meta->GetWidth(), 352);
    EXPECT_EQ(meta->GetHeight(), 288);
    EXPECT_EQ(meta->GetSource(), 3);
    EXPECT_EQ(meta->GetFlags(), 1) << "interlaced";
    EXPECT_EQ(meta->GetPictureFlags(), 0x80);
    EXPECT_GT(meta->GetTime(), 0);
    // The prefix is not part of the picture; the trailer is the extra data.
    ASSERT_EQ(frame->GetSize(), 3u);
    // The reads of three picture bytes and five extra bytes each follow an asserted size, since a
    // shorter frame would be read past its end.
    EXPECT_EQ(Bytes(frame->GetData(), frame->GetData() + 3), (Bytes{0x11, 0x22, 0x33}));
    ASSERT_EQ(meta->GetExtraSize(), 5);
    EXPECT_EQ(Bytes(meta->GetExtraData(), meta->GetExtraData() + 5), trailer);
    frame->Release();
}

TEST_F(CameraNode, DeltaFramesWaitForAKeyFrameAndKeepTheirOrder)
{
    // Frames 1 and 2 have no key frame before them and are dropped, not held back until frame 3
    // arrives. The six frames that remain fit the queue of 16, so nothing here is lost for lack of
    // room.
    Feed(kPicture | kDelta, Numbered(1));
    Feed(kPicture | kDelta, Numbered(2));
    Feed(kPicture | kKey, Numbered(3));
    for (int n = 4; n <= 8; ++n)
        Feed(kPicture | kDelta, Numbered(n));
    std::vector<int> numbers;
    for (const Popped& p : Drain())
        numbers.push_back(p.number);
    EXPECT_EQ(numbers, (std::vector<int>{3, 4, 5, 6, 7, 8}));
}

TEST_F(CameraNode, ResetAndTextMakeTheNextFrameWaitForAKey)
{
    Feed(kPicture | kKey, Numbered(1));
    Feed(kPicture | kDelta, Numbered(2));
    // A reset leaves the queue alone: frames 1 and 2 are still popped at the end. It only brings
    // back the wait for a key, which costs frame 3, just as the text costs frame 5.
    camera->Reset();
    Feed(kPicture | kDelta, Numbered(3));
    Feed(kPicture | kKey, Numbered(4));
    camera->ShowTextFrame(1, "hello");
    Feed(kPicture | kDelta, Numbered(5));
    Feed(kPicture | kKey, Numbered(6));
    const std::vector<Popped> popped = Drain();
    std::vector<LONG> types;
    for (const Popped& p : popped)
        types.push_back(p.type);
    EXPECT_EQ(types, (std::vector<LONG>{1, 2, 1, kFrameTypeTextFlag, 1}));
    // Every entry of one camera carries the same tag: its decode hook.
    for (const Popped& p : popped)
        EXPECT_EQ(p.tag, popped[0].tag);
}

TEST_F(CameraNode, TextFrameShowsTheTextInBrackets)
{
    // Kind 0 gives the plain text type and any other kind the flagged one. The brackets belong to
    // the frame only; the camera remembers the bare text.
    for (int kind : {0, 1}) {
        camera->ShowTextFrame(kind, "Verbindung");
        IFrame* frame = nullptr;
        UINT_PTR tag = 0;
        ASSERT_TRUE(queue.Pop(&frame, &tag));
        EXPECT_EQ(frame->GetMeta()->GetType(), kind ? kFrameTypeTextFlag : kFrameTypeText);
        char text[256];
        ASSERT_TRUE(GetFrameText(frame, text));
        EXPECT_STREQ(text, "[ Verbindung ]");
        frame->Release();
        // Starts at a value that is neither kind, so the check fails if the call does not fill it
        // in.
        int shownKind = -1;
        EXPECT_EQ(camera->GetLastText(&shownKind), "Verbindung");
        EXPECT_EQ(shownKind, kind);
    }
}

TEST_F(CameraNode, FullQueueWithNetworkSyncDropsDeltasUntilTheNextKey)
{
    queue.SetMax(1);
    // Frame 1 takes the only place, so frame 2 is refused and the camera starts waiting for a key.
    // This is the behaviour without any entry in zure.ini.
    Feed(kPicture | kKey, Numbered(1));
    Feed(kPicture | kDelta, Numbered(2)); // refused: the queue is full
    ASSERT_EQ(Drain().size(), 1u);
    // The queue has room again after the drain, so it is the wait for a key and not a full queue
    // that stops this frame.
    Feed(kPicture | kDelta, Numbered(3)); // would decode against a missing picture
    EXPECT_TRUE(Drain().empty());
    Feed(kPicture | kKey, Numbered(4));
    const std::vector<Popped> popped = Drain();
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0].number, 4);
    EXPECT_EQ(allocator.GetInUseCount(), 0) << "refused frames are released at once";
}

TEST_F(CameraNode, FullQueueWithoutNetworkSyncLetsDeltasFlow)
{
    // SetUp has already built a slot with the default setting, so the file takes effect only
    // through the second Build.
    WriteZureIni("[ZEMC]\nnetwork_sync_video=0\n");
    Build();
    queue.SetMax(1);
    Feed(kPicture | kKey, Numbered(1));
    Feed(kPicture | kDelta, Numbered(2)); // refused
    ASSERT_EQ(Drain().size(), 1u);
    Feed(kPicture | kDelta, Numbered(3));
    const std::vector<Popped> popped = Drain();
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0].number, 3);
}

TEST_F(CameraNode, FramesWhoseExtraDataOverrunsThePayloadAreDropped)
{
    IVideoModels& models = slot->GetState()->GetVideoModels();
    std::atomic<DWORD> bad{0};
    // Extra data one byte longer than the whole payload: no frame at all.
    const Bytes picture = Numbered(1);
    // The picture is 8 prefix bytes and 3 data bytes, so the payload length says 11 while the
    // trailer length says 12.
    const Bytes overrun = FrameBody(3, kPicture | kKey, picture, {}, static_cast<LONG>(picture.size() + 1));
    TakeMediaFrame(models, overrun.data(), static_cast<LONG>(overrun.size()), &bad);
    // The same body goes in twice, once through the dispatch and once straight to the camera. Only
    // the dispatch has the counter, hence one bad frame, but the camera must refuse the body by
    // itself too.
    camera->OnMediaFrame(overrun.data(), static_cast<LONG>(overrun.size()));
    EXPECT_EQ(bad.load(), 1u);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    // Extra data exactly as long as the payload: a frame with no picture bytes.
    const Bytes whole = FrameBody(3, kPicture | kKey, {}, picture);
    TakeMediaFrame(models, whole.data(), static_cast<LONG>(whole.size()), &bad);
    EXPECT_EQ(bad.load(), 1u);
    const std::vector<Popped> popped = Drain();
    ASSERT_EQ(popped.size(), 1u);
    // The stream goes on after the bad frame.
    const Bytes next = FrameBody(3, kPicture | kDelta, Numbered(2));
    TakeMediaFrame(models, next.data(), static_cast<LONG>(next.size()), &bad);
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(CameraNode, FramesGoToTheCameraTheyName)
{
    IVideoModels& models = slot->GetState()->GetVideoModels();
    CFrameQueueEx other{4};
    slot->GetState()->GetVideo()->GetCamera(7)->BindFrameQueue(&other);
    // The fixture's queue belongs to camera 3 and the local one to camera 7, so the number in the
    // body alone decides which of them fills.
    const Bytes body = FrameBody(7, kPicture | kKey, Numbered(1));
    TakeMediaFrame(models, body.data(), static_cast<LONG>(body.size()), nullptr);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(other.GetCount(), 1);
    // GetCount does not pop, so the frame is still in the local queue and has to be released here.
    other.Clear();
}

TEST_F(CameraNode, UnboundCameraMakesNoFrame)
{
    camera->BindFrameQueue(nullptr);
    Feed(kPicture | kKey, Numbered(1));
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_EQ(allocator.GetFreeCount(), 0);
}

// A picture listener as the display has one: on every fire it reads the
// camera's picture buffer under the read lock.
class CPictureWatch : public TComImpl<ICallback> {
public:
    // The watch lives on the stack, so deletion on the last release is switched off before the
    // subscription. The event is a member with an initialiser and therefore exists before the
    // first fire can arrive.
    explicit CPictureWatch(CAppcCoreVideoCamera& camera) : m_camera(camera)
    {
        SetDeleteOnLastRelease(FALSE);
        m_camera.GetPictureNotify()->Subscribe(this, 0);
    }
    // Leaves the list before closing the event, since a fire after that would signal a closed
    // handle.
    ~CPictureWatch() override
    {
        m_camera.GetPictureNotify()->Unsubscribe(this, 0);
        CloseHandle(m_fired);
    }

    // The caption belongs to the buffer, so it is copied while the lock is held. The event is set
    // last: whoever wakes from it finds the copy finished. A null caption leaves the earlier copy
    // as it was.
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64) override
    {
        ICameraBuffer* buffer = m_camera.GetPictureBuffer();
        buffer->LockRead();
        const WCHAR* caption = buffer->GetCaption();
        if (caption)
            m_caption = caption;
        buffer->Unlock();
        SetEvent(m_fired);
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }

    // Auto-reset and initially not set: a successful wait uses the signal up, and a fire before
    // the wait is not lost.
    HANDLE m_fired = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::u16string m_caption;

private:
    CAppcCoreVideoCamera& m_camera;
};

TEST_F(CameraNode, VideoThreadDecodesIntoThePictureBufferAndTellsTheDisplay)
{
    auto* thread = new CVideoThread(8);
    ASSERT_TRUE(thread->CreateThread());
    camera->BindFrameQueue(thread->GetQueue());
    // Subscribed before the text is shown, or the only fire of this test could pass before anyone
    // listens.
    CPictureWatch watch(*camera);
    camera->ShowTextFrame(1, "connecting");
    // An expectation and not an assertion, so that the camera is unbound and the thread stopped
    // even when the wait runs out.
    EXPECT_EQ(WaitForSingleObject(watch.m_fired, 30000), WAIT_OBJECT_0);
    // Unbound before the thread stops, so the camera no longer refers to the thread's queue.
    camera->BindFrameQueue(nullptr);
    thread->Stop();
    EXPECT_EQ(WideToAnsi(watch.m_caption), "[ connecting ]");
    EXPECT_EQ(camera->GetPictureBuffer()->GetFrameCount(), 1);
}

// The archive stand-in: one channel, whose writer keeps or refuses frames.
class CArchiveFake : public ILocalRecordArchive, public ILocalRecordChannel, public ILocalRecordWriter {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and a release never
    // deletes it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Each lookup is noted, also the ones that find nothing. That lets the test tell a camera that
    // never asked from one that asked for a channel that does not exist.
    ILocalRecordChannel* GetRecordingChannel(int index) override
    {
        asked.push_back(index);
        return index == 2 ? this : nullptr;
    }
    ILocalRecordWriter* GetWriter() override { return this; }
    BOOL WriteFrame(IFrame* frame) override
    {
        written.push_back(frame->GetData()[0]);
        return refuse ? FALSE : TRUE;
    }

    std::vector<int> asked;
    std::vector<int> written;
    bool refuse = false;
};

TEST_F(CameraNode, DecodedFramesOfARecordingCameraGoToItsArchiveChannel)
{
    CArchiveFake archive;
    CAppcCoreVideoCamera::CALLBACK_1& recording = camera->GetRecordingCallback();
    recording.Bind(camera, &archive);
    // The frame pointer travels as the last integer argument. The lambda gives up its own
    // reference right after the call, so a callback that keeps the frame has to hold one of its
    // own.
    auto fire = [&](int n) {
        // A key frame that releases itself: the sequencer hands it on once
        // the next one has begun.
        IFrame* frame = allocator.Alloc(4);
        frame->GetData()[0] = static_cast<BYTE>(n);
        frame->GetMeta()->SetFormat(1, kFrameTypeKey);
        frame->GetMeta()->SetFlags(1);
        recording.OnNotify(nullptr, 0, 0, reinterpret_cast<INT64>(frame));
        frame->Release();
    };
    fire(1);
    EXPECT_TRUE(archive.asked.empty()) << "index -1: not recording";
    EXPECT_EQ(recording.GetLastIndex(), -1);

    // The archive is asked for channel 5 and returns null, so frame 2 is not written, yet the
    // callback still remembers the index.
    camera->GetState()->SetLocalRecordIndex(5, FALSE);
    fire(2);
    EXPECT_EQ(archive.asked, (std::vector<int>{5}));
    EXPECT_EQ(recording.GetLastIndex(), 5);
    EXPECT_TRUE(archive.written.empty()) << "no channel for index 5";

    // The sequencer may hold back the latest frames, so the number written is left open. What is
    // fixed is that 3 comes first, so frame 2 is not carried over from the old index, and that no
    // number is skipped.
    camera->GetState()->SetLocalRecordIndex(2, FALSE);
    for (int n = 3; n <= 6; ++n)
        fire(n);
    ASSERT_FALSE(archive.written.empty());
    EXPECT_EQ(archive.written.front(), 3);
    for (size_t i = 1; i < archive.written.size(); ++i)
        EXPECT_EQ(archive.written[i], archive.written[i - 1] + 1) << "in order";

    camera->GetState()->SetLocalRecordIndex(-1, FALSE);
    fire(7);
    EXPECT_EQ(camera->GetRecordingSequencer()->GetCount(), 0) << "stopping clears the queue";
    EXPECT_EQ(recording.GetLastIndex(), -1);
    // The callback belongs to the camera, which outlives the local archive, so it is unbound
    // before the archive goes out of scope.
    recording.Bind(camera, nullptr);
}

// Keeps what the analytics list delivered.
class CAnalyticsWatch : public TComImpl<ICallbackEx> {
public:
    CAnalyticsWatch() { SetDeleteOnLastRelease(FALSE); }
    HRESULT OnNotify(IUnknown*, INT64, IUnknown* object, UINT64 code, INT64) override
    {
        // The pointer is kept without a reference, so it may be compared only while the event
        // exists.
        objects.push_back(object);
        codes.push_back(code);
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallbackEx, static_cast<ICallbackEx*>(this)}});
    }
    std::vector<IUnknown*> objects;
    std::vector<UINT64> codes;
};

TEST_F(CameraNode, AnalyticsEventsReachTheirCameraOnly)
{
    CConnectionControlModels models(*slot->GetState());
    CAnalyticsWatch watch;
    camera->GetAnalyticsNotify()->Subscribe(&watch, nullptr, 0);
    CAnalyticsEvent event;
    models.OnAnalyticsEvent(3, &event);
    models.OnAnalyticsEvent(4, &event);
    models.OnAnalyticsEvent(40, &event); // no such camera: dropped
    // The watch dies with this test body while the camera's list lives on in the fixture, so the
    // entry has to be taken out first.
    camera->GetAnalyticsNotify()->Unsubscribe(&watch, nullptr, 0);
    ASSERT_EQ(watch.objects.size(), 1u);
    // The cast names the path through IAnalyticsEvent, because an object with several interfaces
    // can have more than one IUnknown address.
    EXPECT_EQ(watch.objects[0], static_cast<IUnknown*>(static_cast<IAnalyticsEvent*>(&event)));
    EXPECT_EQ(watch.codes[0], 3u);
}

TEST(CameraNodeTree, AnswersItsQueriesAndNamesItsCameras)
{
    CAppcCoreVideo video(nullptr, nullptr, nullptr);
    EXPECT_EQ(video.GetCamera(-1), nullptr);
    // Valid numbers are 0 to 31, one for each bit of the availability mask.
    EXPECT_EQ(video.GetCamera(32), nullptr);
    CAppcCoreVideoCamera* camera = video.GetCamera(31);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(WideToAnsi(camera->GetName()), "camera031");
    void* out = nullptr;
    EXPECT_EQ(camera->QueryInterface(IID_IAppObject, &out), S_OK);
    EXPECT_EQ(out, static_cast<IAppObject*>(camera));
    // The earlier query left a pointer in the variable, so the null below proves that a refused
    // query clears it.
    EXPECT_EQ(camera->QueryInterface(IID_ICallback, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(camera->GetChildCount(), 0);

    // Bits 0, 2 and 31 are set, which makes three cameras. The top bit has to count like the
    // others and not act as a sign.
    video.SetAvailableMask(0x80000005u);
    EXPECT_EQ(video.GetAvailableCameraMask(), 0x80000005u);
    EXPECT_EQ(video.GetAvailableCameraCount(), 3);
    video.SetAvailableMask(0);
    EXPECT_EQ(video.GetAvailableCameraCount(), 0);
}

} // namespace
