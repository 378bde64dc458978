// The ini reader takes files that installers and technicians edit by hand:
// any bytes must parse, and every lookup must stay inside its buffer.
#include "platform/sys/PrivateProfile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto sections = zem::sys::ParseProfile(text);
    if (sections.empty())
        __builtin_trap();

    static const std::string path = "/tmp/fuzz_private_profile_" + std::to_string(getpid()) + ".ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // Small buffers exercise every truncation path.
    for (DWORD n : {0u, 1u, 2u, 3u, 7u, 64u}) {
        char buf[64 + 1];
        buf[n < 64 ? n : 64] = '\x5A';
        GetPrivateProfileSectionNamesA(buf, n, path.c_str());
        size_t sectionBudget = 16;
        for (const auto& s : sections) {
            if (sectionBudget-- == 0)
                break;
            GetPrivateProfileSectionA(s.name.c_str(), buf, n, path.c_str());
            GetPrivateProfileStringA(s.name.c_str(), nullptr, "dflt", buf, n, path.c_str());
            size_t keyBudget = 16;
            for (const auto& e : s.entries) {
                if (keyBudget-- == 0)
                    break;
                GetPrivateProfileStringA(s.name.c_str(), e.name.c_str(), " d ", buf, n, path.c_str());
                GetPrivateProfileIntA(s.name.c_str(), e.name.c_str(), -1, path.c_str());
            }
        }
        if (n < 64 && buf[n] != '\x5A')
            __builtin_trap(); // wrote past the size it was given
    }
    return 0;
}
