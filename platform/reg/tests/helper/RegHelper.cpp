// Second process of the registry tests. Uses the hives of ZEM_REGISTRY_DIR.
//   set KEY NAME TEXT   writes a REG_SZ under HKEY_CURRENT_USER ("HKLM\\KEY":
//                       HKEY_LOCAL_MACHINE); a refusal prints "error N"
//   dword KEY NAME N    writes a REG_DWORD there (the end-to-end runs seed
//                       the launcher's settings with these two)
//   get KEY NAME        prints the REG_SZ, exit 1 when missing ("error N")
//   burst KEY COUNT [PREFIX]  writes COUNT values PREFIX0.., printing each index once committed
#include "platform/reg/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// "HKLM\\rest" names a key of the machine hive, anything else the user's.
HKEY RootOf(const char** key)
{
    if (std::strncmp(*key, "HKLM\\", 5) == 0) {
        *key += 5;
        return HKEY_LOCAL_MACHINE;
    }
    return HKEY_CURRENT_USER;
}

int Fail(int code, LSTATUS e)
{
    std::printf("error %ld", static_cast<long>(e));
    return code;
}

int Set(const char* key, const char* name, const char* text)
{
    HKEY h = nullptr;
    const HKEY root = RootOf(&key);
    if (const LSTATUS e = RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
        return Fail(2, e);
    const LSTATUS e = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(h);
    return e ? Fail(3, e) : 0;
}

int SetDword(const char* key, const char* name, DWORD value)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
        return 2;
    const LSTATUS e = RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
    return e ? 3 : 0;
}

int Get(const char* key, const char* name)
{
    HKEY h = nullptr;
    const HKEY root = RootOf(&key);
    if (const LSTATUS e = RegOpenKeyExA(root, key, 0, KEY_READ, &h))
        return Fail(1, e);
    char buf[4096] = {};
    DWORD size = sizeof(buf) - 1, type = 0;
    const LSTATUS e = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (e)
        return Fail(1, e);
    std::fputs(buf, stdout);
    return 0;
}

int Burst(const char* key, long count, const std::string& prefix)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr))
        return 2;
    for (long i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        const DWORD value = static_cast<DWORD>(i * 7 + 1);
        if (RegSetValueExA(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4))
            return 3;
        // Reported only after the write returned: the parent counts on every
        // reported index being in the database.
        const std::string line = std::to_string(i) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 4;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "set" && argc == 5)
        return Set(argv[2], argv[3], argv[4]);
    if (cmd == "dword" && argc == 5)
        return SetDword(argv[2], argv[3], static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)));
    if (cmd == "get" && argc == 4)
        return Get(argv[2], argv[3]);
    if (cmd == "burst" && (argc == 4 || argc == 5))
        return Burst(argv[2], std::strtol(argv[3], nullptr, 10), argc == 5 ? argv[4] : "v");
    std::fprintf(stderr, "usage: set KEY NAME TEXT | dword KEY NAME N | get KEY NAME | burst KEY COUNT [PREFIX]\n");
    return 64;
}
