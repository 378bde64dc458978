#pragma once
// Window messages between the programs of the suite (client, archive tool,
// launcher, display program): a program publishes its main window under its
// title; another finds it by title and posts it a registered message, a
// bring-to-front request or a close request.
//
// Each published window is a Unix datagram socket in the user's runtime
// folder (RuntimeDir.h), beside a file holding its title. The folder is the
// user's own with mode 0700, so only the user's programs can post. Posts
// are fire-and-forget, like PostMessage; a window that is gone makes the
// post fail (and its stale files are removed).
//
// Titles compare case-insensitively, as FindWindow does. A registered
// message travels by its name: each program numbers registered messages on
// its own (RegisterWindowMessage of platform/msg), so the receiver is handed
// its own number for the name. Messages with fixed numbers (below 0xC000)
// travel as numbers.
//
// CWindowEndpoint: requests are queued by the kernel and taken out by Pump
// on whatever thread the owner chooses; Descriptor() becomes readable when
// one waits, for an event loop (a QSocketNotifier on the GUI thread).

#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct WindowRequest {
    enum class Kind : UINT { Message = 0, BringToFront = 1, Close = 2 };
    Kind kind = Kind::Message;
    UINT message = 0;        // this process's number of the message; 0x0010 (WM_CLOSE) for a close request
    std::string messageName; // the registered message's name, empty for a fixed number
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD senderProcessId = 0;
};

class CWindowEndpoint {
public:
    // Publishes a window title of this process; null when the runtime
    // folder or the socket cannot be made.
    static std::unique_ptr<CWindowEndpoint> Publish(const std::string& title);
    ~CWindowEndpoint();
    CWindowEndpoint(const CWindowEndpoint&) = delete;
    CWindowEndpoint& operator=(const CWindowEndpoint&) = delete;

    const std::string& Title() const { return m_title; }
    int Descriptor() const { return m_fd; }
    // Hands every waiting request to the handler; returns how many.
    int Pump(const std::function<void(const WindowRequest&)>& handler);
    // Waits up to milliseconds for a request to arrive (INFINITE allowed).
    bool WaitForRequest(DWORD milliseconds);

private:
    CWindowEndpoint(std::string title, std::string socketPath, std::string titlePath, int fd);
    std::string m_title;
    std::string m_socketPath;
    std::string m_titlePath;
    int m_fd;
};

// Whether a window of that title is published by a running program.
bool FindWindowByTitle(const std::string& title, DWORD* processId = nullptr);
// Post to every window of that title; false when there is none. A message
// number of 0xC000 or above is refused (ERROR_INVALID_PARAMETER): post
// registered messages by name.
bool PostMessageToWindow(const std::string& title, UINT message, WPARAM wParam, LPARAM lParam);
// Names of up to 255 bytes.
bool PostRegisteredMessageToWindow(const std::string& title, const std::string& messageName, WPARAM wParam,
                                   LPARAM lParam);
bool BringWindowToFront(const std::string& title);
bool CloseWindowByTitle(const std::string& title);
// Post a registered message to every published window of the user; returns
// how many got it.
int BroadcastRegisteredMessage(const std::string& messageName, WPARAM wParam, LPARAM lParam);
