/*
 * Implements frames as byte blocks with embedded plane and metadata records, frames that show
 * another frame's bytes, and readers that extract text or plane addresses from either kind. Planes
 * are kept as offsets from the start of the data, and GetFramePicture turns them into pointers.
 * CFrame remembers from which byte on its block is zero, and its two reset methods use and update
 * that mark to limit clearing. The readers test the data and the frame type before they trust the
 * records.
 */
#include "client/media/Frame.h"

#include "client/media/FrameList.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <new>

namespace {

// Blocks are aligned for the widest vector loads of the picture code.
constexpr std::align_val_t kBlockAlign{64};

// Hands out self without AddRef, because the plane and metadata records do not count references.
// Whoever keeps such a pointer must hold the frame itself.
HRESULT AnswerSelf(REFIID iid, const IID& own, IUnknown* self, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == own) {
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

} // namespace

bool IsKeyFrameType(LONG type)
{
    switch (type) {
    case 1: case 3: case 4: case 16: case 33: case 49: case 65:
        return true;
    default:
        return false;
    }
}

bool IsGroupEndType(LONG type)
{
    // These are all key types too. Types 1, 33 and 65 are key types that do not end a group.
    return type == 3 || type == 4 || type == 16 || type == 49;
}

// CFrameRaw -----------------------------------------------------------------

HRESULT CFrameRaw::QueryInterface(REFIID iid, void** out)
{
    return AnswerSelf(iid, IID_IFrameRaw, this, out);
}

void CFrameRaw::SetPlane(int index, LONG offset)
{
    // An index outside 0 to 2 is ignored here and reads as 0 in the getter, so it never reaches
    // past the three entries.
    if (index >= 0 && index <= 2)
        m_planes[index] = offset;
}

LONG CFrameRaw::GetPlane(int index)
{
    return index >= 0 && index <= 2 ? m_planes[index] : 0;
}

void CFrameRaw::SetStride(int index, LONG stride)
{
    if (index >= 0 && index <= 2)
        m_strides[index] = stride;
}

LONG CFrameRaw::GetStride(int index)
{
    return index >= 0 && index <= 2 ? m_strides[index] : 0;
}

BOOL CFrameRaw::CopyFrom(IFrameRaw* source)
{
    if (!source)
        return 0;
    // The values are read through the interface, so the source may be any implementation of
    // IFrameRaw.
    for (int i = 0; i < 3; ++i) {
        m_planes[i] = source->GetPlane(i);
        m_strides[i] = source->GetStride(i);
    }
    return 1;
}

void CFrameRaw::Reset()
{
    for (int i = 0; i < 3; ++i)
        m_planes[i] = m_strides[i] = 0;
}

// CFrameMeta ----------------------------------------------------------------

HRESULT CFrameMeta::QueryInterface(REFIID iid, void** out)
{
    return AnswerSelf(iid, IID_IFrameMeta, this, out);
}

void CFrameMeta::SetFormat(LONG codec, LONG type)
{
    // Text and decoded pictures carry no codec, whatever the caller passes.
    const bool noCodec = type == 3 || type == 4 || type == 16 || type == 49 || type == 65;
    // SetFormat(7, 16) stores codec 0 with type 16, while SetFormat(7, 33) keeps codec 7.
    m_codec = noCodec ? 0 : codec;
    m_type = type;
}

BOOL CFrameMeta::SetExtra(const void* data, LONG size)
{
    if (size < 0)
        size = 0;
    // When the data cannot be stored the size becomes 0, so readers find no extra data rather than
    // old or partial bytes.
    if (!m_extra.Assign(data, size)) {
        m_extra.SetSizeWithinCapacity(0);
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameMeta::CopyFrom(IFrameMeta* source)
{
    if (!source)
        return 0;
    // Without this early return SetExtra would assign the buffer from its own memory.
    if (source == this)
        return 1;
    SetWidth(source->GetWidth());
    SetHeight(source->GetHeight());
    SetSource(source->GetSource());
    SetTime(source->GetTime());
    SetFormat(source->GetCodec(), source->GetType());
    SetFlags(source->GetFlags());
    SetPictureFlags(source->GetPictureFlags());
    SetAux1(source->GetAux1());
    SetAux2(source->GetAux2());
    SetExtra(source->GetExtraData(), source->GetExtraSize());
    return 1;
}

void CFrameMeta::Reset()
{
    m_time = 0;
    m_width = m_height = m_source = m_codec = m_type = m_flags = 0;
    m_pictureFlags = 0;
    m_aux1 = m_aux2 = 0;
    m_extra.SetSizeWithinCapacity(0);
}

// CFrame --------------------------------------------------------------------

CFrame::CFrame(CFrameList* owner, DWORD capacity) : m_capacity(capacity), m_zeroFrom(capacity + kSpareBytes)
{
    // Leads from the link back to the frame. The address is stored as a CFrame pointer in a void
    // pointer, so it must be cast back to exactly CFrame.
    m_link.pSelf = this;
    SetOwner(owner);
    SetDeleteOnLastRelease(TRUE);
    const std::size_t bytes = static_cast<std::size_t>(capacity) + kSpareBytes;
    // nothrow turns a failed allocation into a null pointer, which IsValid reports and both reset
    // methods refuse.
    m_pData = static_cast<BYTE*>(::operator new(bytes, kBlockAlign, std::nothrow));
    // A new block holds whatever the heap last kept there, possibly an older
    // block's picture and the layout stamp a decoder left behind it. A taker
    // for overwrite may read what it finds before it writes (the FFmpeg
    // module compares a picture block's stamp to skip clearing its padding),
    // so every block starts zeroed: it reads as a block nobody used.
    if (m_pData)
        std::memset(m_pData, 0, bytes);
}

CFrame::~CFrame()
{
    // Memory from the aligned operator new has to go back through the aligned delete with the same
    // alignment.
    if (m_pData)
        ::operator delete(m_pData, kBlockAlign);
}

BOOL CFrame::Reset(DWORD size)
{
    // The spare bytes do not count as room: with a capacity of 1000 the block has 5096 bytes, yet
    // 1000 is accepted and 1001 refused.
    if (size > m_capacity || !m_pData)
        return 0;
    m_size = size;
    m_meta.Reset();
    m_raw.Reset();
    std::memset(m_pData, 0, BlockBytes());
    // The taker may write anywhere in the block.
    m_zeroFrom = BlockBytes();
    return 1;
}

BOOL CFrame::ResetForOverwrite(DWORD size)
{
    if (size > m_capacity || !m_pData)
        return 0;
    m_size = size;
    m_meta.Reset();
    m_raw.Reset();
    // The first size bytes are the taker's to write; clearing them would only
    // be overwritten (at 4CIF that was a 704 KB clear per decoded picture).
    if (size < m_zeroFrom)
        std::memset(m_pData + size, 0, m_zeroFrom - size);
    // Example with capacity 10000, a block of 14096 bytes: a first call with 6000 clears 6000 to
    // 14095. A next call with 4000 clears only 4000 to 5999. A following call with 9000 clears
    // nothing, and the mark moves up to 9000 because the taker may now fill everything below it.
    m_zeroFrom = size;
    return 1;
}

HRESULT CFrame::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IFrame, static_cast<IFrame*>(this)}});
}

// CFrameRef -----------------------------------------------------------------

CFrameRef::CFrameRef(CFrameListRef* owner)
{
    m_link.pSelf = this;
    SetOwner(owner);
    SetDeleteOnLastRelease(TRUE);
}

CFrameRef::~CFrameRef()
{
    Detach();
}

BOOL CFrameRef::Attach(IFrame* source)
{
    if (m_pFrame || !source)
        return 0;
    source->AddRef();
    m_pFrame = source;
    // These are copies: later changes to this object's planes or metadata leave the source's
    // records as they are. The offsets stay valid because GetData returns the source's own
    // address.
    m_meta.CopyFrom(source->GetMeta());
    m_raw.CopyFrom(source->GetRaw());
    return 1;
}

void CFrameRef::Detach()
{
    if (IFrame* frame = m_pFrame) {
        // The pointer is cleared before Release, so a repeated Detach, such as the destructor's
        // after the pool's, finds nothing and the reference is given up once.
        m_pFrame = nullptr;
        frame->Release();
    }
}

BYTE* CFrameRef::GetData()
{
    // With nothing attached the data is null and the size 0, which the readers below treat as a
    // frame without data.
    return m_pFrame ? m_pFrame->GetData() : nullptr;
}

DWORD CFrameRef::GetSize()
{
    return m_pFrame ? m_pFrame->GetSize() : 0;
}

DWORD CFrameRef::GetCapacity()
{
    return m_pFrame ? m_pFrame->GetCapacity() : 0;
}

HRESULT CFrameRef::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IFrame, static_cast<IFrame*>(this)}});
}

// Readers -------------------------------------------------------------------

namespace {

bool IsPictureWithData(IFrame* frame)
{
    // The order matters: the metadata is asked for only once the frame and its data are known to
    // exist.
    return frame && frame->GetData() && frame->GetMeta()->GetType() == kFrameTypePicture;
}

} // namespace

bool GetFrameText(IFrame* frame, char (&text)[256])
{
    // Emptied first, so every early return leaves a terminated, empty string.
    text[0] = 0;
    if (!frame || !frame->GetData() || frame->GetSize() != kTextFrameSize)
        return false;
    const LONG type = frame->GetMeta()->GetType();
    if (type != kFrameTypeText && type != kFrameTypeTextFlag)
        return false;
    const BYTE* record = frame->GetData();
    // The text must end inside its 100 bytes; a record without a terminator
    // is damaged and shows nothing.
    if (record[kTextFrameSize - 1] != 0)
        return false;
    // The text follows the first 4 bytes of the record. The copied bytes 4 to 103 end with the
    // zero just checked, so the result is terminated.
    std::memcpy(text, record + 4, kTextFrameChars);
    return true;
}

bool GetFrameTextW(IFrame* frame, WCHAR (&text)[256])
{
    text[0] = 0;
    char narrow[256];
    if (!GetFrameText(frame, narrow))
        return false;
    const std::u16string wide = AnsiToWide(narrow);
    // One of the 256 places is kept for the terminator: at the cap of 255 it goes to index 255.
    const std::size_t n = wide.size() < 255 ? wide.size() : 255;
    std::memcpy(text, wide.data(), n * sizeof(WCHAR));
    text[n] = 0;
    return true;
}

CPlanePointers GetFramePicture(IFrame* frame)
{
    CPlanePointers p;
    if (!IsPictureWithData(frame))
        return p;
    BYTE* data = frame->GetData();
    IFrameRaw* raw = frame->GetRaw();
    // The pointers lead into the frame's block and hold no reference, so the caller must keep the
    // frame for as long as it uses them.
    p.pY = data + raw->GetPlane(0);
    p.pU = data + raw->GetPlane(1);
    p.pV = data + raw->GetPlane(2);
    p.strideY = raw->GetStride(0);
    p.strideU = raw->GetStride(1);
    p.strideV = raw->GetStride(2);
    return p;
}

BOOL GetFramePlanes(IFrame* frame, BYTE** y, BYTE** u, BYTE** v)
{
    // Each output may be null. Those given are written even when the result is 0, so they never
    // keep an old address.
    const CPlanePointers p = GetFramePicture(frame);
    if (y)
        *y = p.pY;
    if (u)
        *u = p.pU;
    if (v)
        *v = p.pV;
    return IsPictureWithData(frame) ? 1 : 0;
}

BOOL GetFrameStrides(IFrame* frame, LONG* y, LONG* u, LONG* v)
{
    const CPlanePointers p = GetFramePicture(frame);
    if (y)
        *y = p.strideY;
    if (u)
        *u = p.strideU;
    if (v)
        *v = p.strideV;
    // Strides of 0 may also belong to a picture whose strides were not set, so the result comes
    // from testing the frame and not from the values.
    return IsPictureWithData(frame) ? 1 : 0;
}
