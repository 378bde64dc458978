/*
 * Converts integers, doubles and texts to wire bytes and back, and cuts a received stream into
 * messages. Wider integers are built by shifting single bytes, and the numeric readers all rest on
 * ReadU8, so the host's byte order does not matter. Frame, Header and MessageReader share one
 * header layout: type at offset 0, body length at offset 4. A MessageReader is fed through Append
 * and drained through Next; after one bad header it ignores new data and keeps answering
 * Malformed.
 */
#include "tools/simulator/Wire.h"

#include <algorithm>
#include <cstring>

namespace zem::sim {

ByteWriter& ByteWriter::U8(std::uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::U16(std::uint16_t v)
{
    // Low byte first: 0x1234 is appended as 34 12.
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

ByteWriter& ByteWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::U64(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::F64(double v)
{
    // Copying the bit pattern with memcpy avoids the undefined behaviour of reading a double
    // through an integer pointer.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U64(bits);
}

ByteWriter& ByteWriter::Zero(std::size_t n)
{
    m_bytes.insert(m_bytes.end(), n, 0);
    return *this;
}

ByteWriter& ByteWriter::Raw(std::span<const std::uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::Raw(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return *this;
}

ByteWriter& ByteWriter::Narrow(std::string_view ansi, std::size_t width)
{
    // With width 0 the subtraction below would wrap to a huge number and the text would be copied
    // uncut.
    if (width == 0)
        return *this;
    const std::size_t n = std::min(ansi.size(), width - 1);
    Raw(ansi.data(), n);
    return Zero(width - n);
}

ByteWriter& ByteWriter::Wide(std::u16string_view text, std::size_t units)
{
    if (units == 0)
        return *this;
    const std::size_t n = std::min(text.size(), units - 1);
    for (std::size_t i = 0; i < n; ++i)
        U16(text[i]);
    // Zero counts bytes, not units: three letters in a field of 5 units are 6 bytes of text and 4
    // zeros.
    return Zero(2 * (units - n));
}

ByteWriter& ByteWriter::WideRaw(std::u16string_view text)
{
    for (char16_t c : text)
        U16(c);
    return *this;
}

std::uint8_t ReadU8(std::span<const std::uint8_t> b, std::size_t off)
{
    // A number that runs past the end keeps the bytes that exist: 01 02 read as a U32 gives
    // 0x0201.
    return off < b.size() ? b[off] : 0;
}

std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t off)
{
    return static_cast<std::uint16_t>(ReadU8(b, off) | (ReadU8(b, off + 1) << 8));
}

std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t off)
{
    std::uint32_t v = 0;
    // Runs from the highest byte down, so that the byte at off ends up lowest.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | ReadU8(b, off + i);
    return v;
}

std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t off)
{
    return static_cast<std::int32_t>(ReadU32(b, off));
}

std::uint64_t ReadU64(std::span<const std::uint8_t> b, std::size_t off)
{
    return (static_cast<std::uint64_t>(ReadU32(b, off + 4)) << 32) | ReadU32(b, off);
}

double ReadF64(std::span<const std::uint8_t> b, std::size_t off)
{
    const std::uint64_t bits = ReadU64(b, off);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string ReadNarrow(std::span<const std::uint8_t> b, std::size_t off, std::size_t width)
{
    std::string s;
    for (std::size_t i = 0; i < width && off + i < b.size(); ++i) {
        const auto c = b[off + i];
        if (c == 0)
            break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

std::u16string ReadWide(std::span<const std::uint8_t> b, std::size_t off, std::size_t units)
{
    std::u16string s;
    // Both bytes of a unit must lie inside the buffer, so an odd last byte is dropped: 5 bytes
    // give at most two units.
    for (std::size_t i = 0; i < units && off + 2 * i + 1 < b.size(); ++i) {
        const char16_t c = ReadU16(b, off + 2 * i);
        if (c == 0)
            break;
        s.push_back(c);
    }
    return s;
}

Bytes Frame(std::int32_t type, std::span<const std::uint8_t> body)
{
    ByteWriter w;
    // The length field counts the body alone, without the 8 header bytes.
    w.I32(type).I32(static_cast<std::int32_t>(body.size())).Raw(body);
    return w.Take();
}

Bytes Header(std::int32_t type, std::int32_t length)
{
    ByteWriter w;
    w.I32(type).I32(length);
    return w.Take();
}

void MessageReader::Append(const std::uint8_t* data, std::size_t n)
{
    if (m_broken)
        return;
    // Compact once the consumed prefix dominates, so a long-lived connection
    // does not grow its buffer without bound.
    if (m_pos > 65536 && m_pos * 2 > m_buf.size()) {
        // Only the unread tail is moved, and it is shorter than the prefix removed: at position
        // 70000 of 100000, 30000 bytes move.
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    m_buf.insert(m_buf.end(), data, data + n);
}

MessageReader::Result MessageReader::Next(Message& out)
{
    if (m_broken)
        return Result::Malformed;
    const std::span<const std::uint8_t> rest(m_buf.data() + m_pos, m_buf.size() - m_pos);
    if (rest.size() < kHeaderSize)
        return Result::NeedMore;
    const std::int32_t type = ReadI32(rest, 0);
    const std::int32_t length = ReadI32(rest, 4);
    // Checked before waiting for the body, so a bad length never keeps the reader waiting, and the
    // casts below only see lengths from 0 up.
    if (type < 0 || type > kMaxMessageType || length < 0 || length > kMaxBodyLength) {
        m_broken = true;
        return Result::Malformed;
    }
    // m_pos stays put, so the next call reads the same header again once more bytes have arrived.
    if (rest.size() < kHeaderSize + static_cast<std::size_t>(length))
        return Result::NeedMore;
    out.type = type;
    // The body is copied, so out stays valid when a later Append moves or reallocates the buffer.
    out.body.assign(rest.begin() + kHeaderSize, rest.begin() + kHeaderSize + length);
    m_pos += kHeaderSize + static_cast<std::size_t>(length);
    return Result::Ready;
}

std::string Hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

} // namespace zem::sim
