#pragma once
// CBuffer: the framework's growable byte buffer with one position, seen as a
// plain byte block (IBuffer), a Windows IStream, and the reader (IStreamR)
// and writer (IStreamW) of the tagged binary stream. Argument lists, nested
// buffers and the analytics events that servers send travel in that stream,
// so every reader checks an item against the bytes that remain and against
// its destination before it copies anything.
//
// The position is shared by reading and writing: a read consumes from it, a
// write writes at it, and both advance it. No lock: one thread at a time, or
// under the owner's lock.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "framework/Serializable.h"
#include "framework/Stream.h"

#include <memory>

struct IBuffer : IUnknown {
    // True when other holds the same bytes; two empty buffers are equal.
    virtual BOOL IsEqual(IBuffer* other) = 0;
    // Takes the source's size and bytes (a null source empties this buffer);
    // the position stays.
    virtual void CopyFrom(IBuffer* source) = 0;
    virtual void SetSize(LONG size) = 0;
    virtual LONG GetSize() = 0;
    // Null while nothing was ever allocated.
    virtual BYTE* GetData() = 0;
};

// A raw block: size bytes in use out of capacity allocated. The bytes between
// size and capacity are not content.
class CBaseBuffer {
public:
    CBaseBuffer() = default;
    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;
    virtual ~CBaseBuffer() = default;

    // Keeps the content; the capacity becomes at least n. False when the
    // block could not be allocated (the old block stays).
    bool Reserve(LONG n);
    // Without force a change within the capacity only moves the size; else a
    // block of exactly n bytes replaces the old one (new bytes zeroed). When
    // that allocation fails the buffer is left empty.
    void Resize(LONG n, bool force);
    // Reserve(n), size n, then n bytes from source when it is not null.
    bool Assign(const void* source, LONG n);
    void Free();

    LONG Size() const { return m_size; }
    LONG Capacity() const { return m_capacity; }
    BYTE* Data() const { return m_pData.get(); }
    // Only within the capacity.
    void SetSizeWithinCapacity(LONG n) { m_size = n; }

private:
    LONG m_size = 0;
    std::unique_ptr<BYTE[]> m_pData;
    LONG m_capacity = 0;
};

class CBuffer : public TComImpl<IBuffer, IStream, IStreamR, IStreamW, ISerializable> {
public:
    CBuffer() = default;

    // IBuffer
    BOOL IsEqual(IBuffer* other) override;
    void CopyFrom(IBuffer* source) override;
    void SetSize(LONG size) override;
    LONG GetSize() override;
    BYTE* GetData() override;

    // IStream
    HRESULT Read(void* destination, ULONG count, ULONG* read) override;
    HRESULT Write(const void* source, ULONG count, ULONG* written) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override;
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
    HRESULT Commit(DWORD) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT Stat(STATSTG* record, DWORD flags) override;
    HRESULT Clone(IStream** out) override;

    // IStreamR
    BOOL ReadBytes(void* destination, int capacity) override;
    BOOL ReadString(IStringW* target) override;
    BOOL ReadInt64(LONGLONG* out) override;
    BOOL ReadInt32(LONG* out) override;
    BOOL ReadGuid(GUID* out) override;

    // IStreamW
    void Reserve(int extra) override;
    BOOL WriteBytes(const void* source, int length) override;
    BOOL WriteString(IStringW* text) override;
    BOOL WriteGuid(const GUID* guid) override;
    BOOL WriteInt64(LONGLONG value) override;
    BOOL WriteInt32(LONG value) override;

    // ISerializable: two items, the size (tag 1) and the bytes (tag 5).
    const GUID* GetGuid() override;
    LONG Reserved(LONG value) override;
    BOOL Load(IStreamR* stream) override;
    BOOL Save(IStreamW* stream) override;

    ~CBuffer() override = default;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // For the socket layer: position back to 0, and bytes without a tag.
    void Rewind() { m_position = 0; }
    bool WriteRaw(const void* source, LONG length);

    LONG GetPosition() const { return m_position; }
    LONG GetCapacity() const { return m_buffer.Capacity(); }

private:
    // Reads an item's tag and length; false when the tag is not the expected
    // one or the header is cut short.
    bool ReadItemHeader(BYTE tag, LONG* length);
    // Reads one item of the expected tag whose payload must fit in capacity
    // bytes at destination.
    bool ReadFixedItem(BYTE tag, void* destination, LONG capacity);
    // Writes one part of an item at the position, growing the block.
    bool WritePart(const void* source, LONG width);
    bool WriteItem(BYTE tag, const void* payload, LONG length);
    LONG Remaining() const { return m_position < m_buffer.Size() ? m_buffer.Size() - m_position : 0; }

    LONG m_position = 0;
    CBaseBuffer m_buffer;
};
