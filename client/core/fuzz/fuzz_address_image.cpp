// Registry values of the address book are outside input (other programs and
// people write them): any bytes must read as a record or be refused, never
// read past their end, and what reads must write and read back the same.

#include "client/core/Address1.h"
#include "client/core/AddressGroup.h"
#include "framework/Md5.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAddress1 record;
    if (record.LoadImage(data, size)) {
        std::vector<BYTE> image;
        record.SaveImage(image);
        CAddress1 again;
        if (!again.LoadImage(image.data(), image.size()))
            std::abort();
        if (again.m_name != record.m_name || again.m_password != MakePasswordDigestRecord(record.m_password) || again.m_id != record.m_id ||
            again.m_speed != record.m_speed || again.m_port != record.m_port || again.m_host != record.m_host)
            std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    CAddressGroup group;
    group.FromText(text);
    CAddressGroup back;
    back.FromText(group.ToText());
    if (back.ToText() != group.ToText())
        std::abort();
    CAddress1 fromText;
    fromText.FromText(text);
    return 0;
}
