/*
 * Expands the conversions of a text one by one, using printf only with formats built here.
 * FormatUserText copies plain characters, lets ParseSpec take a conversion apart, and passes the
 * parts with the next value to Fill. Fill picks the printf type from the kind of value held, not
 * from the letters in the text, so format and argument agree.
 */
#include "framework/UserTextFormat.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMaxWidth = 1000;

// One conversion as written: "%", flags, width, precision, length, letter.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
    size_t end = 0; // one past the conversion letter
};

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

int ReadNumber(std::string_view text, size_t& i)
{
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Growth stops once the value passes 1000, so a long run of digits cannot overflow the
        // int; the rest is still consumed. "12345" stops at 1234 and returns 1000.
        if (value <= kMaxWidth)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    return value > kMaxWidth ? kMaxWidth : value;
}

// The conversion starting at text[start] ('%'); false when it is none of
// the ones filled from values.
bool ParseSpec(std::string_view text, size_t start, Spec& spec)
{
    size_t i = start + 1;
    while (i < text.size() && IsFlag(text[i]) && spec.flags.size() < 5)
        spec.flags += text[i++];
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        spec.width = ReadNumber(text, i);
    // A "." without digits gives precision 0, as in printf; -1 means that none was written.
    if (i < text.size() && text[i] == '.') {
        ++i;
        spec.precision = ReadNumber(text, i);
    }
    // Length letters are skipped and not stored, since BuildFormat adds the length that fits the
    // value: "%-5.2I64d" becomes "%-5.2lld".
    if (text.substr(i, 3) == "I64")
        i += 3;
    else
        while (i < text.size() && (text[i] == 'h' || text[i] == 'l'))
            ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    if (c != 'd' && c != 'i' && c != 'u' && c != 'o' && c != 'x' && c != 'X' && c != 'c' && c != 's')
        return false;
    spec.conversion = c;
    spec.end = i + 1;
    return true;
}

// The printf format that the program builds itself from the parsed parts.
std::string BuildFormat(const Spec& spec, const char* length, char conversion)
{
    std::string format = "%" + spec.flags;
    if (spec.width >= 0)
        format += std::to_string(spec.width);
    if (spec.precision >= 0)
        format += "." + std::to_string(spec.precision);
    return format + length + conversion;
}

template <typename Value>
std::string Print(const std::string& format, Value value)
{
    // The first call only measures; the buffer needs one more byte for the terminating zero.
    const int size = std::snprintf(nullptr, 0, format.c_str(), value);
    if (size <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string Fill(const Spec& spec, const CUserTextArg& arg)
{
    if (const auto* number = std::get_if<long long>(&arg.Value())) {
        switch (spec.conversion) {
        case 'd':
        case 'i':
            return Print(BuildFormat(spec, "ll", 'd'), *number);
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            return Print(BuildFormat(spec, "ll", spec.conversion), static_cast<unsigned long long>(*number));
        case 'c':
            // Only the low byte counts: 321 prints as character 65, "A".
            return Print(BuildFormat(spec, "", 'c'), static_cast<int>(static_cast<unsigned char>(*number)));
        default: // s: the number as text
            return Print(BuildFormat(spec, "", 's'), std::to_string(*number).c_str());
        }
    }
    // The number case has returned on every path, so the variant holds a string here and get
    // cannot throw.
    const std::string& text = std::get<std::string>(arg.Value());
    // Any conversion shows a text as text; the width still applies, and the
    // precision only to an "s".
    Spec plain = spec;
    // Left alignment is the one flag that has a meaning for "s".
    plain.flags.clear();
    for (char flag : spec.flags)
        if (flag == '-')
            plain.flags += flag;
    // With the text "hello", "%.3d" shows all of it and "%.3s" shows "hel".
    if (spec.conversion != 's')
        plain.precision = -1;
    return Print(BuildFormat(plain, "", 's'), text.c_str());
}

} // namespace

std::string FormatUserText(std::string_view text, std::initializer_list<CUserTextArg> args)
{
    std::string out;
    const CUserTextArg* next = args.begin();
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Spec spec;
        // A sequence that cannot be parsed uses up no value: "%q %d" with 7 gives "%q 7". Only the
        // "%" is copied here, and the characters after it follow as plain text.
        if (next == args.end() || !ParseSpec(text, i, spec)) {
            out += text[i++];
            continue;
        }
        // The filled text goes straight to the output and is not scanned again, so a "%" inside a
        // value stays a plain character. Values left over at the end are ignored.
        out += Fill(spec, *next++);
        i = spec.end;
    }
    return out;
}
