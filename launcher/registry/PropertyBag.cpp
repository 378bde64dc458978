/*
 * Packs named UTF-16 texts into one byte array and unpacks such an array again. Contents writes
 * through PutU32 and PutText, and SetContents reads the same order back through Reader, so a
 * change on one side must be made on the other. The data come out in name order, because the
 * properties live in a sorted map.
 */
#include "launcher/registry/PropertyBag.h"

#include <cstring>

namespace zem::launcher {

namespace {

constexpr char kMagic[4] = {'Z', 'P', 'B', '1'};

void PutU32(std::vector<BYTE>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutText(std::vector<BYTE>& out, const std::u16string& s)
{
    for (char16_t c : s) {
        out.push_back(static_cast<BYTE>(c));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
}

// Reads the layout with every length checked against what is left.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& b) : m_b(b) {}
    bool U32(std::uint32_t* v)
    {
        // m_at never passes the size, so the subtraction cannot wrap.
        if (m_b.size() - m_at < 4)
            return false;
        *v = 0;
        // Lowest byte first: 2C 01 00 00 gives 300.
        for (int i = 0; i < 4; ++i)
            *v |= static_cast<std::uint32_t>(m_b[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool Text(std::uint32_t units, std::u16string* s)
    {
        // Dividing what is left avoids overflow in doubling units, and checking before the resize
        // keeps a damaged length from forcing a huge allocation.
        if ((m_b.size() - m_at) / 2 < units)
            return false;
        s->resize(units);
        for (std::uint32_t i = 0; i < units; ++i)
            (*s)[i] = static_cast<char16_t>(m_b[m_at + 2 * i] | (m_b[m_at + 2 * i + 1] << 8));
        m_at += 2 * static_cast<size_t>(units);
        return true;
    }
    // Must be the first read: it tests the start of the data and puts the position just behind the
    // mark.
    bool Magic()
    {
        if (m_b.size() < 4 || std::memcmp(m_b.data(), kMagic, 4) != 0)
            return false;
        m_at = 4;
        return true;
    }
    bool AtEnd() const { return m_at == m_b.size(); }

private:
    const std::vector<BYTE>& m_b;
    size_t m_at = 0;
};

} // namespace

std::u16string PropertyBag::ReadProperty(const std::u16string& name, const std::u16string& defaultValue) const
{
    const auto it = m_properties.find(name);
    return it == m_properties.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(const std::u16string& name, const std::u16string& value)
{
    m_properties[name] = value;
}

VbArray<BYTE> PropertyBag::Contents() const
{
    // One property "a" with value "bc" takes 22 bytes: 4 + 4, then 4 + 4 for the lengths, then 2 +
    // 4 of text.
    std::vector<BYTE> out(kMagic, kMagic + 4);
    PutU32(out, static_cast<std::uint32_t>(m_properties.size()));
    for (const auto& [name, value] : m_properties) {
        PutU32(out, static_cast<std::uint32_t>(name.size()));
        PutU32(out, static_cast<std::uint32_t>(value.size()));
        PutText(out, name);
        PutText(out, value);
    }
    return VbArray<BYTE>(std::move(out));
}

void PropertyBag::SetContents(const VbArray<BYTE>& contents)
{
    // Filled apart from the bag, so a failure halfway leaves m_properties untouched.
    std::map<std::u16string, std::u16string> properties;
    Reader r(contents.Items());
    std::uint32_t count = 0;
    bool ok = r.Magic() && r.U32(&count);
    // Stops at the first failed read, so an overstated count ends when the bytes run out. If a
    // name occurs twice, the later value wins.
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        std::uint32_t nameUnits = 0, valueUnits = 0;
        std::u16string name, value;
        ok = r.U32(&nameUnits) && r.U32(&valueUnits) && r.Text(nameUnits, &name) && r.Text(valueUnits, &value);
        if (ok)
            properties[name] = value;
    }
    if (!ok || !r.AtEnd())
        throw RaisedError(5, u"PropertyBag", u"The property bag's contents are damaged.");
    m_properties = std::move(properties);
}

} // namespace zem::launcher
