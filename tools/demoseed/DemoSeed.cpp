// zem_demo_seed: writes the demo's settings (DemoSettings.h).
//
//   ZEM_REGISTRY_DIR=build/demo-registry zem_demo_seed [--host H] [--port P]
//
// Run it on a throw-away registry folder: it replaces the address book and
// the groups there.

#include "tools/demoseed/DemoSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    std::string port = "9000";
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 < argc && std::strcmp(argv[i], "--host") == 0) {
            host = argv[i + 1];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--port") == 0) {
            port = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: zem_demo_seed [--host H] [--port P]\n");
            return 2;
        }
    }
    if (!std::getenv("ZEM_REGISTRY_DIR")) {
        std::fprintf(stderr, "zem_demo_seed: set ZEM_REGISTRY_DIR to the demo's registry folder\n");
        return 2;
    }
    SeedDemoSettings(host, port);
    std::printf("zem_demo_seed: group \"Demo\" with %s:%s\n", host.c_str(), port.c_str());
    return 0;
}
