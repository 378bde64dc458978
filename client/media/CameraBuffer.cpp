/*
 * Keeps the latest picture of a camera. An encoded frame passes through the optional decoder, and
 * the result replaces the stored frame; time, header, planes and caption are taken from that frame
 * in the same write-locked step, so a reader holding the read lock sees them all from one picture.
 * The store owns one reference to its frame, and the plane and extra data pointers lead into that
 * frame. The outer class adds decoding and leaves its identity and lifetime to the camera node.
 */
#include "client/media/CameraBuffer.h"

#include "client/media/PlanarPicture.h"

#include <cstring>

// CSimpleFrameBuffer2 -------------------------------------------------------

CSimpleFrameBuffer2::CSimpleFrameBuffer2() : m_layout(MakeYv12Header(0, 0)) {}

CSimpleFrameBuffer2::~CSimpleFrameBuffer2()
{
    if (m_pFrame)
        m_pFrame->Release();
}

HRESULT CSimpleFrameBuffer2::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_ICameraBuffer, static_cast<ICameraBuffer*>(this)}});
}

BOOL CSimpleFrameBuffer2::SetFrame(IFrame* frame)
{
    m_guard.LockWrite();
    if (!frame) {
        Clear();
        m_guard.Unlock();
        return 0;
    }
    // The same frame needs no second reference, but its data is read again below and it still
    // counts. For a different frame, the new reference is taken before the old one is dropped.
    if (frame != m_pFrame) {
        frame->AddRef();
        if (m_pFrame)
            m_pFrame->Release();
        m_pFrame = frame;
    }
    IFrameMeta* meta = frame->GetMeta();
    m_nTime = meta->GetTime();
    m_layout = MakeYv12Header(meta->GetWidth(), meta->GetHeight());
    m_planes = GetFramePicture(frame);
    GetFrameTextW(frame, m_caption);
    // Counted last: a reader that sees the new count without the lock also
    // sees this frame's time.
    m_nFrameCount.fetch_add(1, std::memory_order_release);
    m_guard.Unlock();
    return 1;
}

void CSimpleFrameBuffer2::Reset()
{
    m_guard.LockWrite();
    Clear();
    m_guard.Unlock();
}

// The frame count is left alone, so it never runs backwards when the buffer is emptied.
void CSimpleFrameBuffer2::Clear()
{
    m_nTime = 0;
    m_layout = MakeYv12Header(0, 0);
    m_planes = CPlanePointers{};
    m_caption[0] = 0;
    if (IFrame* frame = m_pFrame) {
        // The member is cleared before Release, so it never points to a frame that may already be
        // gone.
        m_pFrame = nullptr;
        frame->Release();
    }
}

// An empty buffer also returns 1, with a null frame; 0 means only that there was no place to put
// the answer.
BOOL CSimpleFrameBuffer2::GetFrame(IFrame** frame)
{
    if (!frame)
        return 0;
    *frame = m_pFrame;
    if (m_pFrame)
        m_pFrame->AddRef();
    return 1;
}

BOOL CSimpleFrameBuffer2::CopyExtra(IBuffer* buffer)
{
    if (!buffer)
        return 0;
    const LONG size = GetExtraSize();
    buffer->SetSize(size);
    // Copies only if the buffer really took the size, so a failed resize cannot lead to writing
    // past its end.
    if (size > 0 && buffer->GetSize() == size)
        std::memcpy(buffer->GetData(), GetExtraData(), static_cast<std::size_t>(size));
    return buffer->GetSize() > 0 ? 1 : 0;
}

BYTE* CSimpleFrameBuffer2::GetExtraData()
{
    return m_pFrame ? m_pFrame->GetMeta()->GetExtraData() : nullptr;
}

LONG CSimpleFrameBuffer2::GetExtraSize()
{
    return m_pFrame ? m_pFrame->GetMeta()->GetExtraSize() : 0;
}

LONG CSimpleFrameBuffer2::IsWatermarkVerified()
{
    // The mask leaves the flag's own bit, so a verified picture gives that bit's value and not 1.
    return m_pFrame ? (m_pFrame->GetMeta()->GetPictureFlags() & kPictureFlagWatermarkOk) : 0;
}

// CEncodedFrameBuffer -------------------------------------------------------

CEncodedFrameBuffer::CEncodedFrameBuffer(IUnknown* outer, IFrameAllocator* allocator,
                                         std::unique_ptr<IFrameDecoder> decoder)
    : m_pOuter(outer), m_pAllocator(allocator), m_pDecoder(std::move(decoder))
{
}

HRESULT CEncodedFrameBuffer::QueryInterface(REFIID iid, void** out)
{
    // With an outer object every query goes to it, so callers see one COM identity. Without one,
    // no reference is added, since AddRef and Release count nothing then.
    if (m_pOuter)
        return m_pOuter->QueryInterface(iid, out);
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICameraBuffer) {
        *out = static_cast<ICameraBuffer*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CEncodedFrameBuffer::AddRef()
{
    return m_pOuter ? m_pOuter->AddRef() : 1;
}

ULONG CEncodedFrameBuffer::Release()
{
    return m_pOuter ? m_pOuter->Release() : 1;
}

void CEncodedFrameBuffer::Decode(IFrame* frame)
{
    if (!frame)
        return;
    IFrame* picture = nullptr;
    {
        CAutoLock lock(m_decodeLock);
        if (m_pDecoder) {
            picture = m_pDecoder->DecodeFrame(frame);
        } else {
            // Matches the decoder's contract of returning one reference, so the Release after the
            // store is right on both paths.
            frame->AddRef();
            picture = frame;
        }
    }
    // A null picture must not reach SetFrame, which would take it as a request to empty the
    // buffer.
    if (picture) {
        m_buffer.SetFrame(picture);
        picture->Release();
    }
}

void CEncodedFrameBuffer::Reset()
{
    {
        // The two locks are taken one after the other, never nested, so no lock order has to be
        // kept.
        CAutoLock lock(m_decodeLock);
        if (m_pDecoder)
            m_pDecoder->Reset();
    }
    m_buffer.Reset();
}

BOOL CEncodedFrameBuffer::GetFrame(IFrame** frame)
{
    if (frame)
        *frame = nullptr;
    return 0;
}

IFrame* CEncodedFrameBuffer::ReferPicture()
{
    IFrame* frame = nullptr;
    m_buffer.GetFrame(&frame);
    return frame;
}
