#pragma once
// The byte buffer the e-map file is read from and written into: a read/write
// position, typed little-endian fields and a sticky ok flag. Once a read
// fails (past the end, an unexpected byte) every further read and write does
// nothing, so a parser reads on and checks the flag once at the end.
//
// Strings are u8 1, u8 n, then n UTF-16LE units; narrow text is converted
// from and to the ANSI code page and cut at 255 units.
//
// Not thread-safe; one owner at a time.

#include "platform/base/Guid.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace EMAP {

class CEMapStream {
public:
    // The largest file LoadFile reads (the largest message a server may send).
    static constexpr INT64 kMaxFileSize = 20'000'000;
    // Plans nested deeper than this do not read.
    static constexpr int kMaxDepth = 64;

    void Reset();
    BOOL IsOk() const { return m_bOk; }
    void ClearError() { m_bOk = TRUE; }
    int GetPosition() const { return m_nPos; }
    int GetSize() const { return static_cast<int>(m_bytes.size()); }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }

    void ReadByte(BYTE* out);
    void ReadBytes(void* out, int count);
    void ReadGuid(GUID* out);
    void ReadU32(DWORD* out);
    // Reads a u32 into value (when there is one), then clamps value to
    // [min, max] in every case.
    void ReadIntClamped(int* value, int min, int max);
    BOOL ExpectByte(BYTE expected);
    // out is assigned only when the whole string was read.
    void ReadString(std::string* out);

    void WriteByte(BYTE value);
    void WriteU32(DWORD value);
    void WriteGuid(const GUID& guid);
    void WriteBytes(const void* data, int count);
    void WriteString(const std::string& text);

    // 0..size; anything else clears the ok flag.
    void Seek(int position);

    // The whole file replaces the buffer (position and flag unchanged); FALSE
    // when it cannot be opened or read, or is larger than kMaxFileSize.
    BOOL LoadFile(const std::string& path);
    // Replaces the file with the whole buffer through a new file beside it
    // (flushed, then renamed over it): the file on disk is the old one or the
    // new one, whole, whatever happens meanwhile. FALSE leaves it untouched.
    BOOL SaveFile(const std::string& path) const;

    // Nesting of plans while reading: Enter fails (and clears the ok flag)
    // beyond kMaxDepth.
    BOOL EnterNode();
    void LeaveNode() { --m_nDepth; }

private:
    bool Take(int count);

    BOOL m_bOk = TRUE;
    int m_nPos = 0;
    int m_nDepth = 0;
    std::vector<BYTE> m_bytes;
};

} // namespace EMAP
