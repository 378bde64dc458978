#pragma once
// The picture sources of one connection as the display surface sees them: a
// table with a slot per camera, through which the renderers read every
// picture of a layout by slot number. Empty slots give neutral answers.
//
// The table holds no reference on the camera buffers (the camera nodes own
// them and live for the whole run) and has no lock of its own: slots are set
// on the GUI thread, reads run on the GUI thread and the video threads, and
// every read of planes, strides and layout is bracketed with LockRead and
// Unlock of the same slot. A slot's caption text is overwritten by each
// GetCaption of that slot.
//
// A slot index outside the table throws std::out_of_range.

#include "client/media/CameraBuffer.h"
#include "framework/ComPtr.h"
#include "platform/base/Bitmap.h"

#include <string>
#include <type_traits>
#include <vector>

class CFrameBuffer {
public:
    virtual ~CFrameBuffer() = default;
    virtual void LockRead(int index) = 0;
    virtual void Unlock(int index) = 0;
    virtual const BITMAPINFOHEADER* GetLayout(int index) = 0;
    virtual BYTE* GetPlaneY(int index) = 0;
    virtual BYTE* GetPlaneU(int index) = 0;
    virtual BYTE* GetPlaneV(int index) = 0;
    virtual LONG GetStrideY(int index) = 0;
    virtual LONG GetStrideU(int index) = 0;
    virtual LONG GetStrideV(int index) = 0;
    virtual INT64 GetTime(int index) = 0;
    // The caption in the system code page, or null when there is none.
    virtual const char* GetCaption(int index) = 0;
    virtual BOOL CopyExtra(int index, IBuffer* buffer) = 0;
    virtual BYTE* GetExtraData(int index) = 0;
    virtual LONG GetExtraSize(int index) = 0;
    virtual LONG IsWatermarkVerified(int index) = 0;
};

class CMultiFrameBuffer final : public CFrameBuffer {
public:
    explicit CMultiFrameBuffer(int count);

    void LockRead(int index) override;
    void Unlock(int index) override;
    const BITMAPINFOHEADER* GetLayout(int index) override;
    BYTE* GetPlaneY(int index) override;
    BYTE* GetPlaneU(int index) override;
    BYTE* GetPlaneV(int index) override;
    LONG GetStrideY(int index) override;
    LONG GetStrideU(int index) override;
    LONG GetStrideV(int index) override;
    INT64 GetTime(int index) override;
    const char* GetCaption(int index) override;
    BOOL CopyExtra(int index, IBuffer* buffer) override;
    BYTE* GetExtraData(int index) override;
    LONG GetExtraSize(int index) override;
    LONG IsWatermarkVerified(int index) override;
    virtual INT64 GetFrameCount(int index);
    // The frame the slot's current picture lies in, with a reference added,
    // or null (no picture, or a buffer that keeps none). Between LockRead
    // and Unlock of the slot, like the planes.
    TComPtr<IFrame> GetPictureFrame(int index);

    // Attaches (or, with null, detaches) the camera buffer of a slot.
    void SetBuffer(int index, ICameraBuffer* buffer);
    int GetCount() const { return static_cast<int>(m_buffers.size()); }

private:
    ICameraBuffer* Slot(int index) { return m_buffers.at(static_cast<std::size_t>(index)); }
    // What the slot's camera buffer answers, or `empty` when the slot has none.
    template <typename R, typename... Args>
    R Ask(int index, R (ICameraBuffer::*get)(Args...), std::type_identity_t<R> empty,
          std::type_identity_t<Args>... args)
    {
        ICameraBuffer* b = Slot(index);
        return b ? (b->*get)(args...) : empty;
    }

    BITMAPINFOHEADER m_emptyLayout;
    std::vector<std::string> m_captions;
    std::vector<ICameraBuffer*> m_buffers;
};
