/*
 * Reads and writes the fields of an e-map file in a memory buffer, with one position shared by
 * both directions. Reads pass through Take, which checks the remaining bytes and clears the ok
 * flag on a shortage; writes grow the buffer as needed. LoadFile and SaveFile move the whole
 * buffer and ignore the position, so a reused stream needs Reset before loading, and not after it,
 * since Reset also empties the buffer.
 */
#include "client/emap/EMapStream.h"

#include "framework/FileHandle.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/sys/SafeFile.h"

#include <algorithm>
#include <cstring>

namespace EMAP {

void CEMapStream::Reset()
{
    m_bOk = TRUE;
    m_nPos = 0;
    m_nDepth = 0;
    m_bytes.clear();
}

// Checks only; the caller advances the position after copying.
bool CEMapStream::Take(int count)
{
    if (!m_bOk)
        return false;
    // Compares with the bytes left instead of adding to the position, so a huge count cannot
    // overflow. At position 8 of 10, a count of 4 fails and the position stays 8.
    if (count < 0 || count > GetSize() - m_nPos) {
        m_bOk = FALSE;
        return false;
    }
    return true;
}

void CEMapStream::ReadByte(BYTE* out)
{
    if (!Take(1))
        return;
    *out = m_bytes[static_cast<size_t>(m_nPos)];
    m_nPos += 1;
}

void CEMapStream::ReadBytes(void* out, int count)
{
    // A zero count returns before the check and leaves the flag alone.
    if (count == 0 || !Take(count))
        return;
    std::memcpy(out, m_bytes.data() + m_nPos, static_cast<size_t>(count));
    m_nPos += count;
}

void CEMapStream::ReadGuid(GUID* out)
{
    BYTE raw[16];
    if (!Take(16))
        return;
    ReadBytes(raw, 16);
    std::memcpy(out, raw, 16);
}

void CEMapStream::ReadU32(DWORD* out)
{
    if (!Take(4))
        return;
    *out = static_cast<DWORD>(GetLe(m_bytes.data() + m_nPos, 4));
    m_nPos += 4;
}

void CEMapStream::ReadIntClamped(int* value, int min, int max)
{
    DWORD raw = 0;
    // If the read fails, the caller's value stays and is still clamped. A stored 0xFFFFFFFF
    // becomes -1 and ends up as min when min is 0. min must not exceed max, as std::clamp
    // requires.
    if (Take(4)) {
        ReadU32(&raw);
        *value = static_cast<int>(raw);
    }
    *value = std::clamp(*value, min, max);
}

BOOL CEMapStream::ExpectByte(BYTE expected)
{
    BYTE b = 0;
    if (!Take(1))
        return FALSE;
    ReadByte(&b);
    if (b != expected) {
        m_bOk = FALSE;
        return FALSE;
    }
    return TRUE;
}

void CEMapStream::ReadString(std::string* out)
{
    if (!ExpectByte(1))
        return;
    BYTE count = 0;
    // If the length byte is absent, count stays 0, but the cleared flag makes the next Take fail,
    // so out is not assigned.
    ReadByte(&count);
    // The count is in UTF-16 units of two bytes, so 255 units need 510 bytes.
    if (!Take(2 * count))
        return;
    std::u16string wide(count, u'\0');
    for (int i = 0; i < count; ++i)
        wide[static_cast<size_t>(i)] = static_cast<char16_t>(GetLe(m_bytes.data() + m_nPos + 2 * i, 2));
    m_nPos += 2 * count;
    *out = WideToAnsi(wide);
}

void CEMapStream::WriteBytes(const void* data, int count)
{
    if (!m_bOk || count <= 0)
        return;
    const size_t end = static_cast<size_t>(m_nPos) + static_cast<size_t>(count);
    // Grows only past the end, so after a Seek back a write replaces bytes in place and the size
    // stays.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_nPos, data, static_cast<size_t>(count));
    m_nPos += count;
}

void CEMapStream::WriteByte(BYTE value)
{
    WriteBytes(&value, 1);
}

void CEMapStream::WriteU32(DWORD value)
{
    BYTE raw[4];
    PutLe(raw, value, 4);
    WriteBytes(raw, 4);
}

void CEMapStream::WriteGuid(const GUID& guid)
{
    WriteBytes(&guid, 16);
}

void CEMapStream::WriteString(const std::string& text)
{
    std::u16string wide = AnsiToWide(text);
    if (wide.size() > 255) {
        // The length is one byte; the cut never leaves half a surrogate pair.
        size_t keep = 255;
        // If unit 254 is a high surrogate, its partner was cut off, so 254 units remain.
        if (wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF)
            --keep;
        wide.resize(keep);
    }
    // Empty text still writes two bytes, 1 and 0, which ReadString accepts.
    WriteByte(1);
    WriteByte(static_cast<BYTE>(wide.size()));
    for (char16_t unit : wide) {
        BYTE raw[2];
        PutLe(raw, unit, 2);
        WriteBytes(raw, 2);
    }
}

void CEMapStream::Seek(int position)
{
    // A position equal to the size is valid and lets writing continue at the end.
    if (position < 0 || position > GetSize()) {
        m_bOk = FALSE;
        return;
    }
    if (m_bOk)
        m_nPos = position;
}

BOOL CEMapStream::EnterNode()
{
    if (!m_bOk)
        return FALSE;
    // Tested before counting: level 64 succeeds, level 65 fails. A failed call does not raise the
    // depth, so it must not be paired with LeaveNode.
    if (m_nDepth >= kMaxDepth) {
        m_bOk = FALSE;
        return FALSE;
    }
    ++m_nDepth;
    return TRUE;
}

BOOL CEMapStream::LoadFile(const std::string& path)
{
    CFileHandle file;
    if (!file.OpenRead(path.c_str()))
        return FALSE;
    const INT64 size = file.GetSize();
    // Checked before allocating; the limit also keeps the size within the int that GetSize
    // returns.
    if (size < 0 || size > kMaxFileSize)
        return FALSE;
    // Read into a local buffer first, so a failed read leaves the previous contents intact.
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (size > 0 && !file.Read(bytes.data(), bytes.size()))
        return FALSE;
    m_bytes = std::move(bytes);
    return TRUE;
}

BOOL CEMapStream::SaveFile(const std::string& path) const
{
    // Never truncated in place: a crash, a kill or a full disk in the middle
    // of a save, or a second client saving the same file, must leave a
    // reader the old map or the new one, whole.
    return WriteFileReplacing(path, m_bytes.data(), m_bytes.size()) ? TRUE : FALSE;
}

} // namespace EMAP
