/*
 * Copies, converts and splits strings into a result the caller supplies, where a null result
 * pointer makes the call do nothing, and parses IPv4 text.
 */
#include "framework/StringUtil.h"

#include "platform/base/CodePage.h"

#include <arpa/inet.h>

void CopyStringA(std::string* out, const std::string& in)
{
    if (out)
        *out = in;
}

void AnsiFromAnsi(std::string* out, const std::string& in)
{
    if (out)
        *out = in.c_str();
}

void AnsiFromWide(std::string* out, std::u16string_view in)
{
    if (out)
        *out = WideToAnsi(in);
}

void WideFromAnsi(std::u16string* out, std::string_view in)
{
    if (out)
        *out = AnsiToWide(in);
}

void SplitString(std::vector<std::string>* out, std::string_view text, char separator)
{
    if (!out)
        return;
    out->clear();
    size_t start = 0;
    // Each search resumes just after the last separator, so "a,,b," gives "a", "" and "b", with
    // nothing for the empty end.
    for (size_t sep = text.find(separator); sep != std::string_view::npos; sep = text.find(separator, start)) {
        out->emplace_back(text.substr(start, sep - start));
        start = sep + 1;
    }
    if (start < text.size())
        out->emplace_back(text.substr(start));
}

DWORD InetAddrFromString(const char* text)
{
    // Null is answered here because inet_addr reads through its argument.
    if (!text)
        return INADDR_NONE;
    return static_cast<DWORD>(inet_addr(text));
}
