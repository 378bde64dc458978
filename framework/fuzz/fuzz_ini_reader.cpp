// Feeds arbitrary text to the ini readers: as a ";"-separated pair list
// (branding texts) and as a whole ini file read by section, the way
// zure.ini, the display pattern files and the command-line defaults are
// read. No file may crash them.

#include "framework/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchFile()
{
    static const std::string path = "/tmp/fuzz_ini_reader_" + std::to_string(getpid()) + ".ini";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    CIniSection pairs;
    pairs.Parse(text);
    std::string value;
    pairs.GetString(value, "a", "d");
    pairs.GetInt("a", 0);

    if (FILE* f = std::fopen(ScratchFile().c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    CIniFile file(ScratchFile());
    std::vector<std::string> names;
    file.ReadSectionNames(names);
    CIniSection section;
    for (size_t i = 0; i < names.size() && i < 8; ++i)
        file.ReadSection(names[i], section);
    file.ReadSection("ZEMC", section);
    file.GetString(value, "ZEMC", "lang", "");
    std::remove(ScratchFile().c_str());
    return 0;
}
