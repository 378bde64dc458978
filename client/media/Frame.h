#pragma once
// Frames: the unit in which pictures and text items move through the client.
// A frame is a reference-counted block of bytes with up to three picture
// planes described inside it (CFrameRaw) and a metadata record (CFrameMeta).
// Frames cross threads only by reference; the last Release hands a pooled
// frame back to its pool (FrameList.h) instead of freeing it.
//
// The interfaces (IFrame, IFrameRaw, IFrameMeta) and the frame types and
// flags are in framework/interfaces/FrameInterface.h, which the outside codec
// and module libraries include too; their ids and slot order are fixed.
//
// Threads: the reference counts are atomic. A frame's bytes, planes and
// metadata are written only by the thread that took it from a pool, before it
// is handed on; every later holder treats them as read-only (the one
// exception is the release mark that the frame sequencer writes under its
// lock).
//
// Plane order: index 0 is luma (Y), index 1 Cb (U), index 2 Cr (V), whatever
// the source of the picture (see docs/video-path.md).

#include "framework/Buffer.h"
#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "framework/interfaces/FrameInterface.h"
#include "platform/base/Types.h"
#include "platform/sync/Interlocked.h"

// Types that show without the frames before them.
bool IsKeyFrameType(LONG type);
// Types after which a delta frame needs a new key type first.
bool IsGroupEndType(LONG type);

// The planes of a frame, embedded in it: its reference count is the frame's.
class CFrameRaw final : public IFrameRaw {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    void SetPlane(int index, LONG offset) override;
    LONG GetPlane(int index) override;
    void SetStride(int index, LONG stride) override;
    LONG GetStride(int index) override;
    BOOL CopyFrom(IFrameRaw* source) override;

    void Reset();

private:
    LONG m_planes[3] = {};
    LONG m_strides[3] = {};
};

// The metadata record of a frame, embedded in it.
class CFrameMeta final : public IFrameMeta {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    void SetWidth(LONG width) override { m_width = width; }
    void SetHeight(LONG height) override { m_height = height; }
    void SetSource(LONG source) override { m_source = source; }
    void SetTime(INT64 time) override { m_time = time; }
    void SetFormat(LONG codec, LONG type) override;
    void SetFlags(LONG flags) override { m_flags = flags; }
    void SetPictureFlags(BYTE flags) override { m_pictureFlags = flags; }
    void SetAux1(LONG value) override { m_aux1 = value; }
    void SetAux2(LONG value) override { m_aux2 = value; }
    BOOL SetExtra(const void* data, LONG size) override;
    BYTE* GetExtraData() override { return m_extra.Data(); }
    LONG GetExtraSize() override { return m_extra.Size(); }
    INT64 GetTime() override { return m_time; }
    LONG GetSource() override { return m_source; }
    LONG GetCodec() override { return m_codec; }
    LONG GetType() override { return m_type; }
    LONG GetWidth() override { return m_width; }
    LONG GetHeight() override { return m_height; }
    LONG GetFlags() override { return m_flags; }
    BYTE GetPictureFlags() override { return m_pictureFlags; }
    LONG GetAux1() override { return m_aux1; }
    LONG GetAux2() override { return m_aux2; }
    BOOL CopyFrom(IFrameMeta* source) override;

    // Every field 0 and the extra data empty; the extra block is kept so
    // that a recycled frame does not allocate again.
    void Reset();

private:
    INT64 m_time = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_source = 0;
    LONG m_codec = 0;
    LONG m_type = 0;
    LONG m_flags = 0;
    BYTE m_pictureFlags = 0;
    LONG m_aux1 = 0;
    LONG m_aux2 = 0;
    CBaseBuffer m_extra;
};

class CFrameList;
class CFrameListRef;

// The link by which a free frame sits on its pool's free list.
struct CFrameLink {
    SLIST_ENTRY entry{};
    void* pSelf = nullptr;
};

// A frame that owns its block: capacity bytes plus 4096 spare bytes that
// readers working in whole vectors may touch past the end. The block is
// allocated once and kept for the life of the object.
class CFrame final : public TComImpl<IFrame> {
public:
    // Spare bytes behind the capacity.
    static constexpr DWORD kSpareBytes = 4096;

    // owner: the pool the frame returns to on its last Release, or null for a
    // frame that is destroyed then. Count 0. Check IsValid: the block may not
    // have been allocated.
    CFrame(CFrameList* owner, DWORD capacity);
    ~CFrame() override;

    bool IsValid() const { return m_pData != nullptr; }

    // 0 when size exceeds the capacity (nothing changes); otherwise the size
    // is stored, planes and metadata are reset, the whole block (spare bytes
    // included) is zeroed, and the result is 1.
    BOOL Reset(DWORD size);
    // The same for a taker that writes every byte of the first size bytes and
    // none past them (a decoded picture, a copied packet): the block ends up
    // as after Reset and those writes, but only the bytes past size that may
    // not be zero are cleared. A block whose last use was a plain Reset is
    // cleared past size to its end; one whose last use was this call only
    // between the new size and the old one. The first size bytes keep what
    // the last taker left there: zero in a new block, never the heap's
    // leftovers.
    BOOL ResetForOverwrite(DWORD size);

    BYTE* GetData() override { return m_pData; }
    DWORD GetSize() override { return m_size; }
    DWORD GetCapacity() override { return m_capacity; }
    IFrameRaw* GetRaw() override { return &m_raw; }
    IFrameMeta* GetMeta() override { return &m_meta; }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    CFrameLink m_link;

private:
    DWORD BlockBytes() const { return m_capacity + kSpareBytes; }

    DWORD m_size = 0;
    DWORD m_capacity;
    // Every byte of the block from here on is zero; the block's end when
    // nothing is known (a new block, or a taker that could write anywhere).
    DWORD m_zeroFrom;
    BYTE* m_pData = nullptr;
    CFrameRaw m_raw;
    CFrameMeta m_meta;
};

// A frame that shows another frame's bytes under planes and metadata of its
// own. Holds one reference on the frame it shows.
class CFrameRef final : public TComImpl<IFrame> {
public:
    // owner: the pool the object returns to on its last Release, or null.
    explicit CFrameRef(CFrameListRef* owner);
    ~CFrameRef() override;

    // Only when nothing is attached and source is not null: keeps source,
    // copies its metadata and planes, returns 1. Otherwise 0, no change.
    BOOL Attach(IFrame* source);
    // Releases the frame shown (the pool calls it on the last Release).
    void Detach();

    BYTE* GetData() override;
    DWORD GetSize() override;
    DWORD GetCapacity() override;
    IFrameRaw* GetRaw() override { return &m_raw; }
    IFrameMeta* GetMeta() override { return &m_meta; }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    CFrameLink m_link;

private:
    CFrameRaw m_raw;
    CFrameMeta m_meta;
    IFrame* m_pFrame = nullptr; // one reference
};

// Plane addresses and strides of a planar picture.
struct CPlanePointers {
    BYTE* pY = nullptr;
    BYTE* pU = nullptr;
    BYTE* pV = nullptr;
    LONG strideY = 0;
    LONG strideU = 0;
    LONG strideV = 0;
};

// Readers over any IFrame; a null frame is allowed everywhere.
//
// The text of a 104-byte text frame (types 3 and 4) whose text is
// zero-terminated within its 100 bytes; otherwise false and an empty text.
bool GetFrameText(IFrame* frame, char (&text)[256]);
// The same text converted from the system code page to UTF-16.
bool GetFrameTextW(IFrame* frame, WCHAR (&text)[256]);
// Planes of a type-16 frame with data; all zero for anything else.
CPlanePointers GetFramePicture(IFrame* frame);
// 1 and the plane addresses for a type-16 frame with data; else zeros and 0.
BOOL GetFramePlanes(IFrame* frame, BYTE** y, BYTE** u, BYTE** v);
// 1 and the strides for a type-16 frame with data; else zeros and 0.
BOOL GetFrameStrides(IFrame* frame, LONG* y, LONG* u, LONG* v);
