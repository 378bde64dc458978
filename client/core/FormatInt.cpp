/*
 * Writes ints as decimal text and reads them back, limiting values that are too large instead of
 * reporting an error.
 */
#include "client/core/FormatInt.h"

#include <climits>
#include <cstdio>

void FormatInt(std::string& out, int value)
{
    // The longest text, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    out = text;
}

std::string FormatInt(int value)
{
    std::string out;
    FormatInt(out, value);
    return out;
}

int ParseIntText(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capped one above INT_MAX, so long digit runs cannot overflow value while "-2147483648"
        // still comes out exactly; a positive 2147483648 is limited to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
