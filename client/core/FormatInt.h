#pragma once
// The decimal text of a signed 32-bit number ("%d"), as the address book's
// stored forms and many settings texts write numbers.

#include <string>

void FormatInt(std::string& out, int value);
std::string FormatInt(int value);

// The decimal value of a text the way the stored forms read numbers back:
// leading blanks and one sign allowed, digits up to the first non-digit, 0
// when there are none. Values beyond 32 bits saturate.
int ParseIntText(const std::string& text);
