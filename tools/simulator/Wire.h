#pragma once
// Byte-level helpers of the server protocol as the simulator speaks it: every
// integer is little-endian, narrow texts are zero-padded ANSI bytes, wide texts
// UTF-16LE code units. Every message is an 8-byte header {i32 type, i32 body
// length} followed by the body.
//
// ByteWriter builds bodies; the free readers check bounds and read 0 past the
// end, so a short body from a peer never reads outside its buffer.
// MessageReader splits a received byte stream into messages. None of these
// classes is thread-safe; each belongs to the connection that uses it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zem::sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::int32_t kMaxMessageType = 10000;
inline constexpr std::int32_t kMaxBodyLength = 20000000;
inline constexpr std::size_t kHeaderSize = 8;

class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t v);
    ByteWriter& U16(std::uint16_t v);
    ByteWriter& U32(std::uint32_t v);
    ByteWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteWriter& U64(std::uint64_t v);
    ByteWriter& I64(std::int64_t v) { return U64(static_cast<std::uint64_t>(v)); }
    ByteWriter& F64(double v);
    ByteWriter& Zero(std::size_t n);
    ByteWriter& Raw(std::span<const std::uint8_t> bytes);
    ByteWriter& Raw(const void* data, std::size_t n);
    // Narrow text in a field of `width` bytes: at most width-1 bytes, then zeros.
    ByteWriter& Narrow(std::string_view ansi, std::size_t width);
    // Wide text in a field of `units` code units: at most units-1, then zeros.
    ByteWriter& Wide(std::u16string_view text, std::size_t units);
    // Wide text without terminator or padding (the tagged stream's strings).
    ByteWriter& WideRaw(std::u16string_view text);

    std::size_t Size() const { return m_bytes.size(); }
    Bytes& Data() { return m_bytes; }
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// Bounds-checked little-endian reads; any byte past the end reads as 0.
std::uint8_t ReadU8(std::span<const std::uint8_t> b, std::size_t off);
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t off);
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t off);
std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t off);
std::uint64_t ReadU64(std::span<const std::uint8_t> b, std::size_t off);
double ReadF64(std::span<const std::uint8_t> b, std::size_t off);
// Narrow text of a field: up to the first zero or the field's end.
std::string ReadNarrow(std::span<const std::uint8_t> b, std::size_t off, std::size_t width);
// Wide text of a field of `units` code units: up to the first zero unit.
std::u16string ReadWide(std::span<const std::uint8_t> b, std::size_t off, std::size_t units);

// One whole message: header and body.
Bytes Frame(std::int32_t type, std::span<const std::uint8_t> body);
// A header alone, with any values (for malformed messages).
Bytes Header(std::int32_t type, std::int32_t length);

struct Message {
    std::int32_t type = 0;
    Bytes body;
};

// Splits a byte stream into messages. Append what arrived, then call Next
// until it says NeedMore. A header outside 0..10,000 / 0..20,000,000 is
// Malformed: the connection must be closed, nothing more is read.
class MessageReader {
public:
    enum class Result { NeedMore, Ready, Malformed };

    void Append(const std::uint8_t* data, std::size_t n);
    Result Next(Message& out);
    std::size_t Buffered() const { return m_buf.size() - m_pos; }

private:
    Bytes m_buf;
    std::size_t m_pos = 0;
    bool m_broken = false;
};

// Lower-case hex of bytes ("%02x" each).
std::string Hex(std::span<const std::uint8_t> bytes);

} // namespace zem::sim
