#pragma once
// The settings of the demo, written as the client writes them, below the
// client settings root of the current registry: one server "Demo server"
// in the address book (login "operator", no password: the demo server takes
// any login), the group "Demo" holding it, connected at start; language
// English, 24-hour clock, day-first dates, screen format 4x3. The address
// book and the groups there are replaced.

#include <string>

void SeedDemoSettings(const std::string& host, const std::string& port);
