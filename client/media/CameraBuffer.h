#pragma once
// The picture buffer of a camera: where the latest decoded picture is kept
// for the renderers.
//
// The video thread of the camera hands each encoded frame to the buffer
// (CEncodedFrameBuffer::Decode); the buffer decodes it under its decode lock
// and then stores the result under the picture lock for writing, so readers
// are held up only for the short store, never for the decode. Readers (the
// display surfaces, video windows, photos, on the GUI thread and the video
// threads) bracket every use of planes, strides, layout and caption with
// LockRead and Unlock: the planes belong to the current frame and stay valid
// only while the lock is held.

#include "client/media/Frame.h"
#include "client/media/FrameAllocator.h"
#include "client/media/ReadWriteGuard.h"
#include "framework/Buffer.h"
#include "framework/ComBase.h"
#include "platform/base/Bitmap.h"
#include "platform/sync/CriticalSection.h"

#include <atomic>
#include <memory>

struct ICameraBuffer : IUnknown {
    virtual void LockRead() = 0;
    virtual void Unlock() = 0;
    // Time of the current picture, 0 when none.
    virtual INT64 GetTime() = 0;
    // Pictures stored since the buffer was built.
    virtual INT64 GetFrameCount() = 0;
    // Caption of a text frame, or null when there is none.
    virtual const WCHAR* GetCaption() = 0;
    // The "yv12" header for the current picture's size (0 x 0 when empty).
    virtual const BITMAPINFOHEADER* GetLayout() = 0;
    virtual BYTE* GetPlaneY() = 0;
    virtual BYTE* GetPlaneU() = 0;
    virtual BYTE* GetPlaneV() = 0;
    virtual LONG GetStrideY() = 0;
    virtual LONG GetStrideU() = 0;
    virtual LONG GetStrideV() = 0;
    // The current frame with a reference added.
    virtual BOOL GetFrame(IFrame** frame) = 0;
    // Sizes buffer to the current extra data and copies it; 1 when the
    // buffer then holds at least one byte.
    virtual BOOL CopyExtra(IBuffer* buffer) = 0;
    virtual BYTE* GetExtraData() = 0;
    virtual LONG GetExtraSize() = 0;
    // 0x20 when the current picture's watermark was verified, else 0.
    virtual LONG IsWatermarkVerified() = 0;

protected:
    virtual ~ICameraBuffer() = default;
};

// Holds the current picture. Can be aggregated (an outer object then owns
// its lifetime).
class CSimpleFrameBuffer2 final : public TComImpl<ICameraBuffer> {
public:
    CSimpleFrameBuffer2();
    ~CSimpleFrameBuffer2() override;

    void LockRead() override { m_guard.LockRead(); }
    void Unlock() override { m_guard.Unlock(); }
    // These two may also be read without the lock.
    INT64 GetTime() override { return m_nTime.load(std::memory_order_relaxed); }
    INT64 GetFrameCount() override { return m_nFrameCount.load(std::memory_order_acquire); }
    const WCHAR* GetCaption() override { return m_caption[0] ? m_caption : nullptr; }
    const BITMAPINFOHEADER* GetLayout() override { return &m_layout; }
    BYTE* GetPlaneY() override { return m_planes.pY; }
    BYTE* GetPlaneU() override { return m_planes.pU; }
    BYTE* GetPlaneV() override { return m_planes.pV; }
    LONG GetStrideY() override { return m_planes.strideY; }
    LONG GetStrideU() override { return m_planes.strideU; }
    LONG GetStrideV() override { return m_planes.strideV; }
    BOOL GetFrame(IFrame** frame) override;
    BOOL CopyExtra(IBuffer* buffer) override;
    BYTE* GetExtraData() override;
    LONG GetExtraSize() override;
    LONG IsWatermarkVerified() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Takes the write lock and makes frame the current picture (a null frame
    // empties the buffer and returns 0). Storing the same frame again counts
    // another picture.
    BOOL SetFrame(IFrame* frame);
    // Takes the write lock and empties the buffer.
    void Reset();

private:
    // Write lock held.
    void Clear();

    CReadWriteGuard m_guard;
    // Written under the write lock, read under the read lock:
    IFrame* m_pFrame = nullptr; // one reference
    std::atomic<INT64> m_nTime{0};
    std::atomic<INT64> m_nFrameCount{0};
    BITMAPINFOHEADER m_layout;
    CPlanePointers m_planes;
    WCHAR m_caption[256] = {};
};

// Turns one encoded frame into the picture to show. Until the codec modules
// are bound, the buffer takes each frame as it comes.
struct IFrameDecoder {
    virtual ~IFrameDecoder() = default;
    // A new frame (one reference) to show, or null when there is none.
    virtual IFrame* DecodeFrame(IFrame* frame) = 0;
    // Drops the codec object: the stream starts again.
    virtual void Reset() = 0;
};

// The picture buffer a camera node owns: decoding plus an embedded
// CSimpleFrameBuffer2. Lives and dies with its camera node: QueryInterface,
// AddRef and Release are the node's.
class CEncodedFrameBuffer final : public ICameraBuffer {
public:
    // outer: the camera node (may be null in tests: AddRef and Release then
    // do nothing). decoder: null stores every frame as it comes.
    CEncodedFrameBuffer(IUnknown* outer, IFrameAllocator* allocator,
                        std::unique_ptr<IFrameDecoder> decoder = nullptr);
    ~CEncodedFrameBuffer() override = default;
    CEncodedFrameBuffer(const CEncodedFrameBuffer&) = delete;
    CEncodedFrameBuffer& operator=(const CEncodedFrameBuffer&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Decodes under the decode lock; a picture, when one comes out, is
    // stored after that lock is left. A decode that yields nothing leaves
    // the previous picture.
    void Decode(IFrame* frame);
    // Drops the decoder's codec object, then empties the picture.
    void Reset();

    void LockRead() override { m_buffer.LockRead(); }
    void Unlock() override { m_buffer.Unlock(); }
    INT64 GetTime() override { return m_buffer.GetTime(); }
    INT64 GetFrameCount() override { return m_buffer.GetFrameCount(); }
    const WCHAR* GetCaption() override { return m_buffer.GetCaption(); }
    const BITMAPINFOHEADER* GetLayout() override { return m_buffer.GetLayout(); }
    BYTE* GetPlaneY() override { return m_buffer.GetPlaneY(); }
    BYTE* GetPlaneU() override { return m_buffer.GetPlaneU(); }
    BYTE* GetPlaneV() override { return m_buffer.GetPlaneV(); }
    LONG GetStrideY() override { return m_buffer.GetStrideY(); }
    LONG GetStrideU() override { return m_buffer.GetStrideU(); }
    LONG GetStrideV() override { return m_buffer.GetStrideV(); }
    // Pictures of a camera are read through the planes under LockRead,
    // never as frames: no frame, result 0.
    BOOL GetFrame(IFrame** frame) override;
    BOOL CopyExtra(IBuffer* buffer) override { return m_buffer.CopyExtra(buffer); }
    BYTE* GetExtraData() override { return m_buffer.GetExtraData(); }
    LONG GetExtraSize() override { return m_buffer.GetExtraSize(); }
    LONG IsWatermarkVerified() override { return m_buffer.IsWatermarkVerified(); }

    IFrameAllocator* GetAllocator() const { return m_pAllocator; }
    // The current picture's frame with a reference added, or null: for the
    // display's own readers, which hand the planes on past their read lock
    // (an OpenGL window uploads them later) instead of copying them. The
    // frame's bytes are read-only once stored, and the reference keeps its
    // pool from handing it out again.
    IFrame* ReferPicture();

private:
    CCriticalSection m_decodeLock;
    IUnknown* m_pOuter;
    IFrameAllocator* m_pAllocator;
    std::unique_ptr<IFrameDecoder> m_pDecoder; // guarded by m_decodeLock
    CSimpleFrameBuffer2 m_buffer;
};
