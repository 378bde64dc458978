#include "client/media/VideoThread.h"

#include "framework/ZureIni.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"

CFrameInfo MakeFrameInfo(IFrame* frame)
{
    CFrameInfo info;
    if (!frame)
        return info;
    IFrameMeta* meta = frame->GetMeta();
    info.pData = frame->GetData();
    info.nSize = frame->GetSize();
    info.nType = meta->GetType();
    info.nWidth = meta->GetWidth();
    info.nHeight = meta->GetHeight();
    info.nCodec = meta->GetCodec();
    info.nTime = meta->GetTime();
    info.nFlags = meta->GetFlags();
    return info;
}

BOOL CVideoThreadClient::Push(IFrameQueueEx* queue, IFrame* frame)
{
    return queue ? queue->Push(frame, GetTag()) : 0;
}

void CVideoThreadClient::Process(IFrame* frame)
{
    if (!m_pCamera || !frame)
        return;
    if (CEncodedFrameBuffer* buffer = m_pCamera->GetPictureBuffer())
        buffer->Decode(frame);
    // A failed decode keeps the previous picture; the notifications still
    // fire so that the frame reaches its other consumers (recording).
    const CFrameInfo info = MakeFrameInfo(frame);
    if (CNotifyCallback* notify = m_pCamera->GetFrameNotify())
        notify->Fire(nullptr, reinterpret_cast<UINT64>(&info), reinterpret_cast<INT64>(frame));
    if (CNotifyCallback* notify = m_pCamera->GetPictureNotify())
        notify->Fire(nullptr, 0, 0);
}

LONG ReadVideoQueueSize()
{
    return GetZureClientInt("network_video_queue_size", kDefaultVideoQueueSize);
}

namespace {

LONG QueueSizeOrDefault(LONG size)
{
    return size > 0 ? size : kDefaultVideoQueueSize;
}

} // namespace

CVideoThread::CVideoThread() : CVideoThread(ReadVideoQueueSize()) {}

CVideoThread::CVideoThread(LONG queueSize) : m_queue(QueueSizeOrDefault(queueSize))
{
    m_hQueueEvent = m_queue.GetEvent();
    // The loop drains the queue after every wake-up and waits only once Pop
    // has found it empty.
    m_queue.SetWakeOnlyWhenWaiting();
}

CVideoThread::~CVideoThread()
{
    // Empty already when the loop ran; a thread that never started still
    // gives its frames back.
    m_queue.Clear();
}

int CVideoThread::Run()
{
    for (;;) {
        if (WaitForSingleObject(m_hQueueEvent, INFINITE) != WAIT_OBJECT_0)
            break;
        m_nWakes.fetch_add(1, std::memory_order_relaxed);
        IFrame* frame = nullptr;
        UINT_PTR tag = 0;
        bool stopped = false;
        while (m_queue.Pop(&frame, &tag)) {
            if (!m_bRun.load()) {
                frame->Release();
                stopped = true;
                break;
            }
            if (CVideoThreadClient* client = CVideoThreadClient::FromTag(tag))
                client->Process(frame);
            frame->Release();
        }
        if (stopped || !m_bRun.load())
            break;
    }
    m_queue.Clear();
    return 0;
}

void CVideoThread::SignalStop()
{
    // The loop checks the flag after every wake-up and before every frame,
    // so one wake-up after clearing it is enough.
    m_bRun.store(false);
    SetEvent(m_hQueueEvent);
}

DWORD CVideoThread::Stop()
{
    SignalStop();
    return CBaseThread1::Stop();
}
