/*
 * Answers reads by slot number from the camera buffer attached to that slot. The plain getters go
 * through Ask, which looks the slot up and calls the matching ICameraBuffer method, or returns the
 * neutral value it was given when the slot is empty. LockRead and Unlock do nothing on an empty
 * slot, so a caller can bracket its reads without testing for one. GetCaption keeps converted text
 * in the table, and GetPictureFrame hands out a smart pointer instead of a raw one.
 */
#include "client/media/MultiFrameBuffer.h"

#include "client/media/PlanarPicture.h"
#include "platform/base/CodePage.h"

// A negative count is taken as 0 before the cast to size_t, which would turn it into a huge size.
CMultiFrameBuffer::CMultiFrameBuffer(int count)
    : m_emptyLayout(MakeYv12Header(0, 0)),
      m_captions(static_cast<std::size_t>(count > 0 ? count : 0)),
      m_buffers(static_cast<std::size_t>(count > 0 ? count : 0), nullptr)
{
}

void CMultiFrameBuffer::SetBuffer(int index, ICameraBuffer* buffer)
{
    m_buffers.at(static_cast<std::size_t>(index)) = buffer;
}

void CMultiFrameBuffer::LockRead(int index)
{
    if (ICameraBuffer* b = Slot(index))
        b->LockRead();
}

void CMultiFrameBuffer::Unlock(int index)
{
    if (ICameraBuffer* b = Slot(index))
        b->Unlock();
}

const BITMAPINFOHEADER* CMultiFrameBuffer::GetLayout(int index)
{
    return Ask(index, &ICameraBuffer::GetLayout, &m_emptyLayout);
}

BYTE* CMultiFrameBuffer::GetPlaneY(int index)
{
    return Ask(index, &ICameraBuffer::GetPlaneY, nullptr);
}

BYTE* CMultiFrameBuffer::GetPlaneU(int index)
{
    return Ask(index, &ICameraBuffer::GetPlaneU, nullptr);
}

BYTE* CMultiFrameBuffer::GetPlaneV(int index)
{
    return Ask(index, &ICameraBuffer::GetPlaneV, nullptr);
}

LONG CMultiFrameBuffer::GetStrideY(int index)
{
    return Ask(index, &ICameraBuffer::GetStrideY, 0);
}

LONG CMultiFrameBuffer::GetStrideU(int index)
{
    return Ask(index, &ICameraBuffer::GetStrideU, 0);
}

LONG CMultiFrameBuffer::GetStrideV(int index)
{
    return Ask(index, &ICameraBuffer::GetStrideV, 0);
}

INT64 CMultiFrameBuffer::GetTime(int index)
{
    return Ask(index, &ICameraBuffer::GetTime, 0);
}

const char* CMultiFrameBuffer::GetCaption(int index)
{
    ICameraBuffer* b = Slot(index);
    // The converted text lives in the table because the caller gets a bare pointer into it;
    // fetching another slot's caption leaves it intact.
    std::string& caption = m_captions.at(static_cast<std::size_t>(index));
    const WCHAR* wide = b ? b->GetCaption() : nullptr;
    if (!wide) {
        caption.clear();
        return nullptr;
    }
    caption = WideToAnsi(wide);
    return caption.c_str();
}

BOOL CMultiFrameBuffer::CopyExtra(int index, IBuffer* buffer)
{
    return Ask(index, &ICameraBuffer::CopyExtra, 0, buffer);
}

BYTE* CMultiFrameBuffer::GetExtraData(int index)
{
    return Ask(index, &ICameraBuffer::GetExtraData, nullptr);
}

LONG CMultiFrameBuffer::GetExtraSize(int index)
{
    return Ask(index, &ICameraBuffer::GetExtraSize, 0);
}

LONG CMultiFrameBuffer::IsWatermarkVerified(int index)
{
    return Ask(index, &ICameraBuffer::IsWatermarkVerified, 0);
}

INT64 CMultiFrameBuffer::GetFrameCount(int index)
{
    return Ask(index, &ICameraBuffer::GetFrameCount, 0);
}

TComPtr<IFrame> CMultiFrameBuffer::GetPictureFrame(int index)
{
    ICameraBuffer* buffer = Slot(index);
    IFrame* frame = nullptr;
    // The cast also gives null for an empty slot, which then falls through both branches. When
    // GetFrame reports failure, the pointer is cleared, so whatever the call left in it is not
    // adopted.
    if (auto* encoded = dynamic_cast<CEncodedFrameBuffer*>(buffer))
        frame = encoded->ReferPicture();
    else if (buffer && !buffer->GetFrame(&frame))
        frame = nullptr;
    return TComPtr<IFrame>::Adopt(frame);
}
