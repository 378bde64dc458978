/*
 * Keeps a growable byte block with one position and offers it as a plain buffer, a COM stream and
 * a stream of tagged items. The two stream forms share m_position, so a tagged read continues
 * where a Seek or Write left off, and reading back what was just written needs a Seek first. An
 * item is a tag byte, a 4-byte length and the payload, and items must be read in the order they
 * were written. Load and Save use another stream's items and leave this buffer's own position
 * alone.
 */
#include "framework/Buffer.h"

#include "framework/ComPtr.h"
#include "framework/StringW.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Growth doubles, so a run of small writes costs amortised constant time.
constexpr LONG kMinReserve = 512;

// Brings a 64-bit sum into 0 to INT32_MAX, so that it fits the LONG sizes and positions.
LONG ClampToLong(long long v)
{
    return static_cast<LONG>(std::clamp<long long>(v, 0, INT32_MAX));
}

} // namespace

// --- CBaseBuffer ---

bool CBaseBuffer::Reserve(LONG n)
{
    if (n <= m_capacity)
        return true;
    // Zeroed, so bytes a write skips over never expose old heap content.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[static_cast<size_t>(n)]());
    // The old block is still in place here, so a failed allocation leaves contents and capacity as
    // they were.
    if (!block)
        return false;
    if (m_size > 0)
        std::memcpy(block.get(), m_pData.get(), static_cast<size_t>(m_size));
    m_pData = std::move(block);
    m_capacity = n;
    return true;
}

// Without force, a size that fits the capacity only changes m_size: the block stays, and growing
// back shows its earlier bytes again. Otherwise a block of exactly n bytes is made, the common
// part copied and the rest left zero.
void CBaseBuffer::Resize(LONG n, bool force)
{
    if (n < 0)
        n = 0;
    if (n == m_size)
        return;
    if (!force && n <= m_capacity) {
        m_size = n;
        return;
    }
    std::unique_ptr<BYTE[]> block;
    if (n > 0) {
        block.reset(new (std::nothrow) BYTE[static_cast<size_t>(n)]());
        // There is no return value, so failure is made visible by emptying the buffer; callers
        // such as Write and Load compare the size afterwards.
        if (!block) {
            Free();
            return;
        }
        const LONG keep = std::min(m_size, n);
        if (keep > 0)
            std::memcpy(block.get(), m_pData.get(), static_cast<size_t>(keep));
    }
    m_pData = std::move(block);
    m_capacity = n;
    m_size = n;
}

// A failed Reserve returns before m_size changes, so the old contents stay. A null source sets the
// size without copying anything.
bool CBaseBuffer::Assign(const void* source, LONG n)
{
    if (n < 0 || !Reserve(n))
        return false;
    m_size = n;
    if (source && n > 0 && source != m_pData.get())
        std::memmove(m_pData.get(), source, static_cast<size_t>(n));
    return true;
}

void CBaseBuffer::Free()
{
    m_pData.reset();
    m_size = 0;
    m_capacity = 0;
}

// --- IBuffer ---

BOOL CBuffer::IsEqual(IBuffer* other)
{
    if (!other)
        return FALSE;
    const LONG size = other->GetSize();
    if (size != m_buffer.Size())
        return FALSE;
    // Answered before memcmp, because an empty buffer may have no block and its data pointer may
    // be null.
    if (size == 0)
        return TRUE;
    return std::memcmp(other->GetData(), m_buffer.Data(), static_cast<size_t>(size)) == 0;
}

// A null source empties the buffer but keeps its block for reuse.
void CBuffer::CopyFrom(IBuffer* source)
{
    if (!source) {
        m_buffer.Resize(0, false);
        return;
    }
    if (source == static_cast<IBuffer*>(this))
        return;
    m_buffer.Assign(source->GetData(), source->GetSize());
}

void CBuffer::SetSize(LONG size)
{
    m_buffer.Resize(size, false);
}

LONG CBuffer::GetSize()
{
    return m_buffer.Size();
}

BYTE* CBuffer::GetData()
{
    return m_buffer.Data();
}

// --- IStream ---

HRESULT CBuffer::Read(void* destination, ULONG count, ULONG* read)
{
    if (!destination)
        return E_POINTER;
    // When Remaining is zero or below, nothing is copied and *read becomes 0. A short read still
    // returns S_OK, so callers must look at *read.
    const LONG n = static_cast<LONG>(std::min<long long>(count, Remaining()));
    if (n > 0) {
        std::memcpy(destination, m_buffer.Data() + m_position, static_cast<size_t>(n));
        m_position += n;
    }
    if (read)
        *read = static_cast<ULONG>(std::max<LONG>(n, 0));
    return S_OK;
}

HRESULT CBuffer::Write(const void* source, ULONG count, ULONG* written)
{
    if (!source)
        return E_POINTER;
    if (count != 0) {
        // Summed in 64 bits, since position plus count can exceed the LONG range.
        const long long end = static_cast<long long>(m_position) + count;
        if (end > INT32_MAX)
            return STG_E_INVALIDFUNCTION;
        // Grown by doubling like the tagged writer, so a run of small
        // writes does not copy the block each time.
        if (end > m_buffer.Capacity())
            m_buffer.Reserve(ClampToLong(std::max<long long>({end, kMinReserve, 2LL * m_buffer.Size()})));
        // Only enlarges, so overwriting bytes in the middle keeps the tail. If the Reserve above
        // failed, this tries again with the exact size.
        if (end > m_buffer.Size())
            m_buffer.Resize(static_cast<LONG>(end), false);
        if (m_buffer.Size() < end)
            return E_OUTOFMEMORY;
        std::memcpy(m_buffer.Data() + m_position, source, count);
        m_position = static_cast<LONG>(end);
    }
    if (written)
        *written = count;
    return S_OK;
}

HRESULT CBuffer::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    // The move count is read as a signed 32-bit number: positions in a
    // buffer are 32-bit (LONG), and a move of -1 must stay -1.
    const long long delta = static_cast<LONG>(static_cast<DWORD>(move.QuadPart & 0xFFFFFFFFu));
    long long base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = m_position;
        break;
    case STREAM_SEEK_END:
        base = m_buffer.Size();
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // Clamped to 0 and INT32_MAX but not to the size: moving by -20 from position 5 gives 0, and a
    // position beyond the end is accepted.
    m_position = ClampToLong(base + delta);
    if (newPosition)
        newPosition->QuadPart = static_cast<ULONGLONG>(m_position);
    return S_OK;
}

HRESULT CBuffer::SetSize(ULARGE_INTEGER newSize)
{
    m_buffer.Resize(static_cast<LONG>(static_cast<DWORD>(newSize.QuadPart & 0xFFFFFFFFu)), false);
    return S_OK;
}

HRESULT CBuffer::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT CBuffer::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBuffer::Revert()
{
    return E_NOTIMPL;
}

HRESULT CBuffer::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBuffer::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBuffer::Stat(STATSTG* record, DWORD)
{
    if (!record)
        return E_POINTER;
    // Fills in the size alone; the other STATSTG fields keep what the caller put there.
    record->cbSize.QuadPart = static_cast<ULONGLONG>(m_buffer.Size());
    return S_OK;
}

HRESULT CBuffer::Clone(IStream** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// --- Tagged stream: reading ---

bool CBuffer::ReadItemHeader(BYTE tag, LONG* length)
{
    if (m_position < 0 || Remaining() < 1)
        return false;
    const BYTE found = m_buffer.Data()[m_position];
    // Moves on before the tag is compared, so after a mismatch the position is not rewound and the
    // same item cannot be tried with another tag.
    ++m_position;
    if (found != tag)
        return false;
    if (Remaining() < 4)
        return false;
    // Copied with memcpy because the length can sit at an unaligned address. The byte order is the
    // machine's own, as in WriteItem.
    std::memcpy(length, m_buffer.Data() + m_position, 4);
    m_position += 4;
    return true;
}

bool CBuffer::ReadFixedItem(BYTE tag, void* destination, LONG capacity)
{
    LONG length = 0;
    if (!ReadItemHeader(tag, &length))
        return false;
    // An empty item succeeds and leaves the destination untouched, so callers give it a starting
    // value.
    if (length == 0)
        return true;
    // An item longer than its destination is refused, not cut: its bytes
    // come from a server and must never run past what they are read into.
    if (length < 0 || length > capacity || length > Remaining() || !destination)
        return false;
    // An item shorter than the capacity is accepted and fills only the leading bytes.
    std::memcpy(destination, m_buffer.Data() + m_position, static_cast<size_t>(length));
    m_position += length;
    return true;
}

BOOL CBuffer::ReadBytes(void* destination, int capacity)
{
    return ReadFixedItem(kTagBytes, destination, capacity);
}

BOOL CBuffer::ReadString(IStringW* target)
{
    LONG length = 0;
    if (!ReadItemHeader(kTagString, &length))
        return FALSE;
    if (length == 0) {
        // Gives SetData a valid address to go with the length of 0.
        static const BYTE kNothing = 0;
        return target ? target->SetData(&kNothing, 0) : FALSE;
    }
    if (length < 0 || length > Remaining() || !target)
        return FALSE;
    const BYTE* payload = m_buffer.Data() + m_position;
    m_position += length;
    return target->SetData(payload, length);
}

BOOL CBuffer::ReadInt64(LONGLONG* out)
{
    return ReadFixedItem(kTagInt64, out, sizeof(LONGLONG));
}

BOOL CBuffer::ReadInt32(LONG* out)
{
    return ReadFixedItem(kTagInt32, out, sizeof(LONG));
}

BOOL CBuffer::ReadGuid(GUID* out)
{
    return ReadFixedItem(kTagGuid, out, sizeof(GUID));
}

// --- Tagged stream: writing ---

bool CBuffer::WritePart(const void* source, LONG width)
{
    const long long end = static_cast<long long>(m_position) + width;
    if (end > INT32_MAX)
        return false;
    const LONG size = m_buffer.Size();
    // Writing inside existing bytes must not cut the tail: at position 4 of 20 bytes, a one-byte
    // write has end 5 but needed 20.
    const LONG needed = std::max(static_cast<LONG>(end), size);
    if (m_buffer.Capacity() < needed) {
        // The first small write reserves 512 bytes. With 600 bytes used and no spare room, 4 more
        // give the largest of 604, 512 and 1200, so 1200.
        const LONG grown = ClampToLong(std::max<long long>({needed, kMinReserve, 2LL * size}));
        if (!m_buffer.Reserve(grown))
            return false;
    }
    // Comes after the Reserve, which makes sure that needed fits the capacity.
    m_buffer.SetSizeWithinCapacity(needed);
    std::memcpy(m_buffer.Data() + m_position, source, static_cast<size_t>(width));
    m_position = static_cast<LONG>(end);
    return true;
}

bool CBuffer::WriteItem(BYTE tag, const void* payload, LONG length)
{
    if (length < 0)
        return false;
    // Tag and length take 5 bytes ahead of the payload, so a 32-bit integer occupies 9 bytes.
    if (!WritePart(&tag, 1) || !WritePart(&length, 4))
        return false;
    // Tested before the null check, so an empty buffer without a block can be written as a header
    // alone.
    if (length == 0)
        return true;
    if (!payload)
        return false;
    return WritePart(payload, length);
}

// Adds no item header, so the tagged readers can read these bytes only if they already form items.
bool CBuffer::WriteRaw(const void* source, LONG length)
{
    if (!source || length <= 0)
        return false;
    return WritePart(source, length);
}

// The extra is counted from the present capacity, not from the size. A failed reservation goes
// unreported; later writes try to grow by themselves.
void CBuffer::Reserve(int extra)
{
    if (extra > 0)
        m_buffer.Reserve(ClampToLong(static_cast<long long>(m_buffer.Capacity()) + extra));
}

BOOL CBuffer::WriteBytes(const void* source, int length)
{
    return WriteItem(kTagBytes, source, length);
}

BOOL CBuffer::WriteString(IStringW* text)
{
    if (!text)
        return FALSE;
    const WCHAR* s = text->GetString();
    size_t units = 0;
    while (s && s[units])
        ++units;
    // Keeps units * 2 within LONG. The terminator is not written, so "ab" has length 4, and a null
    // string becomes an empty item.
    if (units > INT32_MAX / 2)
        return FALSE;
    return WriteItem(kTagString, s, static_cast<LONG>(units * 2));
}

BOOL CBuffer::WriteGuid(const GUID* guid)
{
    return WriteItem(kTagGuid, guid, sizeof(GUID));
}

BOOL CBuffer::WriteInt64(LONGLONG value)
{
    return WriteItem(kTagInt64, &value, sizeof value);
}

BOOL CBuffer::WriteInt32(LONG value)
{
    return WriteItem(kTagInt32, &value, sizeof value);
}

// --- ISerializable ---

const GUID* CBuffer::GetGuid()
{
    return &IID_IBuffer;
}

LONG CBuffer::Reserved(LONG value)
{
    return m_buffer.Size() + 2 * value + 4;
}

namespace {

// Bytes left to read in a stream that can tell, or -1 when it cannot.
long long BytesLeftIn(IStreamR* stream)
{
    TComPtr<IStream> seekable = ComQuery<IStream>(stream, IID_IStream);
    if (!seekable)
        return -1;
    STATSTG stat{};
    ULARGE_INTEGER position{};
    // Seeking by 0 from the current position moves nothing and only reports where the stream
    // stands.
    if (FAILED(seekable->Stat(&stat, 0)) || FAILED(seekable->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position)))
        return -1;
    // Compared before subtracting because both values are unsigned: a position past the end would
    // wrap to a huge count.
    return position.QuadPart < stat.cbSize.QuadPart ? static_cast<long long>(stat.cbSize.QuadPart - position.QuadPart)
                                                    : 0;
}

} // namespace

BOOL CBuffer::Load(IStreamR* stream)
{
    if (!stream)
        return FALSE;
    // Starts at -1 so that an item of length 0, which a CBuffer stream accepts without storing a
    // value, is refused below.
    LONG size = -1;
    if (!stream->ReadInt32(&size) || size < 0)
        return FALSE;
    // The announced size is checked against what the stream still holds
    // (the tag-5 item's header and its bytes) before any allocation, so a
    // malformed size cannot make the buffer grab gigabytes.
    const long long left = BytesLeftIn(stream);
    // For an announced size of 100 the stream must still hold 105 bytes. When the count is unknown
    // (-1) the test is skipped.
    if (left >= 0 && size > left - 5)
        return FALSE;
    m_buffer.Resize(size, false);
    if (m_buffer.Size() != size)
        return FALSE;
    return stream->ReadBytes(m_buffer.Data(), size);
}

// The size goes out as an item of its own ahead of the bytes, so Load can prepare the block before
// it reads the payload.
BOOL CBuffer::Save(IStreamW* stream)
{
    if (!stream)
        return FALSE;
    const LONG size = m_buffer.Size();
    if (!stream->WriteInt32(size))
        return FALSE;
    return stream->WriteBytes(m_buffer.Data(), size);
}

// ISequentialStream is answered with the IStream pointer, since IStream derives from it.
HRESULT CBuffer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out,
                       {{IID_IBuffer, static_cast<IBuffer*>(this)},
                        {IID_IStream, static_cast<IStream*>(this)},
                        {IID_ISequentialStream, static_cast<IStream*>(this)},
                        {IID_IStreamR, static_cast<IStreamR*>(this)},
                        {IID_IStreamW, static_cast<IStreamW*>(this)},
                        {IID_ISerializable, static_cast<ISerializable*>(this)},
                        {IID_IGuid, static_cast<ISerializable*>(this)}});
}
