#pragma once
// PropertyBag: named text properties that travel as one byte array, its
// Contents. UniRegistry stores a bag as the REG_BINARY of its Contents and
// rebuilds one from them.
//
// Contents layout (little-endian): "ZPB1", the property count (32-bit), then
// per property the name's and the value's length in UTF-16 units (32-bit
// each) followed by their units. Setting Contents that do not follow it
// raises error 5 and leaves the bag as it was.
//
// Not thread-safe.

#include "launcher/registry/Variant.h"

#include <map>
#include <string>

namespace zem::launcher {

class PropertyBag {
public:
    // The value, or defaultValue when the bag has no property of that name
    // (names compare exactly).
    std::u16string ReadProperty(const std::u16string& name, const std::u16string& defaultValue = {}) const;
    void WriteProperty(const std::u16string& name, const std::u16string& value);
    size_t Count() const { return m_properties.size(); }

    VbArray<BYTE> Contents() const;
    void SetContents(const VbArray<BYTE>& contents);

private:
    std::map<std::u16string, std::u16string> m_properties;
};

} // namespace zem::launcher
