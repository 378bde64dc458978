#pragma once
// The video threads: decoding runs on a small set of worker threads so that
// neither the socket threads nor the GUI thread ever wait for a codec.
//
// Each CVideoThread owns one bounded frame queue. A camera pushes each
// encoded frame through its CVideoThreadClient into the queue of the thread
// it is bound to; the thread takes the frames out in order, has the camera's
// picture buffer decode each one and fires the camera's frame and picture
// notifications, on the video thread, where the display redraws the cells
// that show the camera.
//
// Threads: Push from any thread; the loop, the decode and the notifications
// run on the video thread. The owner starts the thread with CreateThread and
// stops it once with Stop, which returns after the thread has ended with
// every queued frame released, and deletes the object.

#include "client/media/CameraBuffer.h"
#include "client/media/Frame.h"
#include "client/media/FrameQueueEx.h"
#include "framework/BaseThread.h"
#include "framework/Notify.h"

#include <atomic>

// What the frame notification of a camera carries as its code (a pointer to
// this record); the notification's value is the frame itself.
struct CFrameInfo {
    const BYTE* pData = nullptr;
    DWORD nSize = 0;
    LONG nType = 0;
    LONG nWidth = 0;
    LONG nHeight = 0;
    LONG nCodec = 0;
    INT64 nTime = 0;
    LONG nFlags = 0;
};

CFrameInfo MakeFrameInfo(IFrame* frame);

// The camera side of the video path, implemented by the camera node.
struct IVideoCamera {
    virtual CEncodedFrameBuffer* GetPictureBuffer() = 0;
    // Fired with (null, the CFrameInfo's address, the frame) after each decode.
    virtual CNotifyCallback* GetFrameNotify() = 0;
    // Fired with zeros right after the frame notification.
    virtual CNotifyCallback* GetPictureNotify() = 0;

protected:
    ~IVideoCamera() = default;
};

// A camera's link to its video thread. The queue entries of a camera carry
// its client as their tag.
class CVideoThreadClient {
public:
    explicit CVideoThreadClient(IVideoCamera* camera) : m_pCamera(camera) {}
    CVideoThreadClient(const CVideoThreadClient&) = delete;
    CVideoThreadClient& operator=(const CVideoThreadClient&) = delete;

    // Queues the frame for the camera; 0 when the queue refused it (full)
    // and the frame was dropped here (the caller still holds its reference).
    BOOL Push(IFrameQueueEx* queue, IFrame* frame);
    // On the video thread: decode into the camera's picture buffer, then the
    // frame and picture notifications.
    void Process(IFrame* frame);

    static CVideoThreadClient* FromTag(UINT_PTR tag) { return reinterpret_cast<CVideoThreadClient*>(tag); }
    UINT_PTR GetTag() { return reinterpret_cast<UINT_PTR>(this); }

private:
    IVideoCamera* m_pCamera;
};

// "network_video_queue_size" of section ZEMC, default 50. A value of 0 or
// less would refuse every frame and show no video at all: it means the
// default as well.
LONG ReadVideoQueueSize();
inline constexpr LONG kDefaultVideoQueueSize = 50;

class CVideoThread final : public CBaseThread1 {
public:
    // The queue's maximum from zure.ini.
    CVideoThread();
    // The queue's maximum as given (0 or less: the default).
    explicit CVideoThread(LONG queueSize);
    ~CVideoThread() override;

    int Run() override;
    // Asks the loop to end after the frame in hand, without waiting. An
    // owner of several threads may signal them all first, so that they wind
    // down together, then Stop each.
    void SignalStop();
    // Ends the loop, waits for the thread (every queued frame released) and
    // deletes the object.
    DWORD Stop() override;

    IFrameQueueEx* GetQueue() { return &m_queue; }
    // How often the thread's wait for its queue has returned.
    LONG GetWakeCount() const { return m_nWakes.load(std::memory_order_relaxed); }

private:
    HANDLE m_hQueueEvent;
    CFrameQueueEx m_queue;
    std::atomic<bool> m_bRun{true};
    std::atomic<LONG> m_nWakes{0};
};
