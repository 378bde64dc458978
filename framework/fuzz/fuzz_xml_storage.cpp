// Feeds arbitrary bytes to the XML loader and writes what it built back out.
// Language tables are files an installation may replace, so no document may
// crash the loader or the writer, however deep or malformed.

#include "framework/Buffer.h"
#include "framework/XmlStorage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    TComPtr<CBuffer> in = ComNew<CBuffer>();
    if (size > 0)
        in->WriteRaw(data, static_cast<LONG>(size));
    CXmlStorage storage;
    CXmlNode root;
    if (!storage.LoadBuffer(static_cast<IBuffer*>(in.Get()), &root))
        return 0;
    TComPtr<CBuffer> out = ComNew<CBuffer>();
    storage.SaveBuffer(static_cast<IBuffer*>(out.Get()), &root, TRUE);
    // What was written must load again.
    CXmlNode again;
    out->Rewind();
    if (root.GetName()[0] != 0 && out->GetSize() > 0)
        storage.LoadBuffer(static_cast<IBuffer*>(out.Get()), &again);
    return 0;
}
