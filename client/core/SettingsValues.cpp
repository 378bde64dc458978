/*
 * Reads registry values into caller fields, assigning only after a successful read so that
 * defaults survive.
 */
#include "client/core/SettingsValues.h"

#include <cstring>
#include <vector>

bool ReadFirstFourBytes(CRegStorage& store, const char* name, int& out)
{
    if (!store.IsOpen())
        return false;
    std::vector<BYTE> buffer(CRegStorage::kMaxStringBytes);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD type = 0;
    // size goes in as the buffer's capacity and comes back as the value's length; type is not
    // checked.
    if (RegQueryValueExA(store.GetKey(), name, nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS || size < 4)
        return false;
    // Bytes are taken in machine order; longer values lose their tail.
    std::memcpy(&out, buffer.data(), 4);
    return true;
}

void ReadFlag(CRegStorage& store, const char* name, BOOL& field)
{
    BOOL value = FALSE;
    if (store.ReadBool(name, &value))
        field = value ? TRUE : FALSE;
}

void ReadPath(CRegStorage& store, const char* name, std::string& field)
{
    std::string value;
    if (store.ReadString(name, value))
        field = value;
}
