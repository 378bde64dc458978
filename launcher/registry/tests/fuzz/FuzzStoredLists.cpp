// Stored lists and property bags come from the registry, which other
// programs write: any bytes must decode without reading past them. A bag
// that decodes encodes back to the same contents. (Lists cannot promise
// that: an element that is U+FFFF alone reads like an empty one.)
#include "launcher/registry/PropertyBag.h"
#include "launcher/registry/UniRegistry.h"

#include <cstring>
#include <cstdlib>

using namespace zem::launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<BYTE> bytes(data, data + size);
    if (size > 2) {
        const auto list = DecodeMultiString(bytes);
        const std::u16string units = EncodeMultiString(list);
        std::vector<BYTE> again(units.size() * 2);
        std::memcpy(again.data(), units.data(), again.size());
        (void)DecodeMultiString(again);
    }
    PropertyBag bag;
    try {
        bag.SetContents(VbArray<BYTE>(bytes));
        PropertyBag copy;
        copy.SetContents(bag.Contents());
        if (copy.Contents() != bag.Contents())
            std::abort();
    } catch (const RaisedError&) {
    }
    return 0;
}
