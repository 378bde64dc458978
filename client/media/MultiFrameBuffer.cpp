#include "client/media/MultiFrameBuffer.h"

#include "client/media/PlanarPicture.h"
#include "platform/base/CodePage.h"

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
    ICameraBuffer* b = Slot(index);
    return b ? b->GetLayout() : &m_emptyLayout;
}

BYTE* CMultiFrameBuffer::GetPlaneY(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetPlaneY() : nullptr;
}

BYTE* CMultiFrameBuffer::GetPlaneU(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetPlaneU() : nullptr;
}

BYTE* CMultiFrameBuffer::GetPlaneV(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetPlaneV() : nullptr;
}

LONG CMultiFrameBuffer::GetStrideY(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetStrideY() : 0;
}

LONG CMultiFrameBuffer::GetStrideU(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetStrideU() : 0;
}

LONG CMultiFrameBuffer::GetStrideV(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetStrideV() : 0;
}

INT64 CMultiFrameBuffer::GetTime(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetTime() : 0;
}

const char* CMultiFrameBuffer::GetCaption(int index)
{
    ICameraBuffer* b = Slot(index);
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
    ICameraBuffer* b = Slot(index);
    return b ? b->CopyExtra(buffer) : 0;
}

BYTE* CMultiFrameBuffer::GetExtraData(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetExtraData() : nullptr;
}

LONG CMultiFrameBuffer::GetExtraSize(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetExtraSize() : 0;
}

LONG CMultiFrameBuffer::IsWatermarkVerified(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->IsWatermarkVerified() : 0;
}

INT64 CMultiFrameBuffer::GetFrameCount(int index)
{
    ICameraBuffer* b = Slot(index);
    return b ? b->GetFrameCount() : 0;
}
