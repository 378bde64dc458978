// Stands in for every outside program the launcher starts, under their
// names (the tests copy it): it appends a line with its name and arguments
// to $ZEM_STUB_LOG, then
//   ZEM_STUB_MODE=exit (default)  ends at once;
//   ZEM_STUB_MODE=wait            runs until it is killed;
//   ZEM_STUB_MODE=window          publishes a window titled $ZEM_STUB_TITLE
//                                 and ends on its close request;
//   ZEM_STUB_MODE=x11window       shows an X11 window titled $ZEM_STUB_TITLE
//                                 and ends on its WM_DELETE_WINDOW request;
//   ZEM_STUB_MODE=file            ends when the file $ZEM_STUB_RELEASE exists
//                                 (or its folder is gone).
// ZEM_STUB_MODE_<name> (the program's name) sets the mode of that program
// alone. A window closed by request logs "<name> closed".
// It carries a version note, as the project's programs do.
#include "platform/sys/FileVersion.h"
#include "platform/sys/WindowBus.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

ZEM_VERSION_NOTE(ZEM_STUB_VERSION);

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Log(int argc, char** argv)
{
    const std::string path = Env("ZEM_STUB_LOG");
    if (path.empty())
        return;
    std::string line = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
    for (int i = 1; i < argc; ++i)
        line += std::string("|") + argv[i];
    line += "\n";
    // One write per line, appended: several stubs may log at once.
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

int RunX11Window(const std::string& title)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (const int error = xcb_connection_has_error(c)) {
        std::fprintf(stderr, "stub: no X display \"%s\" (%d)\n", Env("DISPLAY").c_str(), error);
        return 3;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 160, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(c, w);
    xcb_flush(c);
    bool closing = false;
    while (!closing) {
        xcb_generic_event_t* e = xcb_wait_for_event(c);
        if (!e)
            break; // the display went away: not a close request
        closing = (e->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                  reinterpret_cast<xcb_client_message_event_t*>(e)->type == protocols &&
                  reinterpret_cast<xcb_client_message_event_t*>(e)->data.data32[0] == deleteWindow;
        std::free(e);
    }
    xcb_disconnect(c);
    return closing ? 0 : 4;
}

} // namespace

int main(int argc, char** argv)
{
    Log(argc, argv);
    const char* name = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
    const std::string own = Env(("ZEM_STUB_MODE_" + std::string(name)).c_str());
    const std::string mode = own.empty() ? Env("ZEM_STUB_MODE") : own;
    if (mode == "wait") {
        for (;;)
            pause();
    }
    if (mode == "window") {
        auto window = CWindowEndpoint::Publish(Env("ZEM_STUB_TITLE"));
        if (!window)
            return 2;
        bool closed = false;
        while (!closed) {
            window->WaitForRequest(INFINITE);
            window->Pump([&](const WindowRequest& r) { closed = closed || r.kind == WindowRequest::Kind::Close; });
        }
        return 0;
    }
    if (mode == "x11window") {
        const int code = RunX11Window(Env("ZEM_STUB_TITLE"));
        if (code == 0) {
            char closed[] = "closed";
            char* line[] = {argv[0], closed};
            Log(2, line);
        }
        return code;
    }
    if (mode == "file") {
        // Also ends when the release file's folder is gone: the test that
        // started it has ended without releasing it.
        const std::string release = Env("ZEM_STUB_RELEASE");
        const std::string folder = release.substr(0, release.find_last_of('/') + 1) + ".";
        struct stat st{};
        while (::stat(release.c_str(), &st) != 0 && ::stat(folder.c_str(), &st) == 0)
            usleep(10000);
    }
    return 0;
}
