#pragma once
// The settings of the demo, written as the client writes them, below the
// client settings root of the current registry: one server "Demo server"
// in the address book (login "operator", no password: the demo server takes
// any login), the group "Demo" holding it, connected at start; language
// English, 24-hour clock, day-first dates, screen format 4x3. The address
// book and the groups there are replaced.

#include <string>
#include <vector>

void SeedDemoSettings(const std::string& host, const std::string& port);

// The same with one server per port ("Demo server", "Demo server 2", ...),
// all in the group "Demo"; with eventPort above 0 the outside event
// listener listens there, takes eventPassword, and shows the cameras of
// every server on an event without a pop-up or sound.
void SeedDemoSettings(const std::string& host, const std::vector<std::string>& ports, unsigned eventPort = 0,
                      const std::string& eventPassword = std::string());
