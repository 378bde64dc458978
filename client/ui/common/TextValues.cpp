/*
 * Copies a format text to the output and replaces its conversions with the given values in order.
 * The scan only reads ahead with j; i moves past a conversion once it has been filled. Values
 * arrive as strings, so the conversion letter matters only for zero padding.
 */
#include "client/ui/common/TextValues.h"

#include <cctype>

namespace {

constexpr size_t kMaxWidthDigits = 2;

// Pads text on the left (or with zeros) to the width.
std::string Pad(std::string value, size_t width, bool zeros)
{
    if (value.size() >= width)
        return value;
    const size_t fill = width - value.size();
    // Zeros go between the sign and the digits: "-12" at width 5 becomes "-0012".
    if (zeros && !value.empty() && value[0] == '-')
        return "-" + std::string(fill, '0') + value.substr(1);
    return std::string(fill, zeros ? '0' : ' ') + value;
}

} // namespace

std::string FormatTextValues(const std::string& format, std::initializer_list<std::string> values)
{
    std::string out;
    auto next = values.begin();
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[0][width]conversion
        size_t j = i + 1;
        const bool zeros = j < format.size() && format[j] == '0';
        size_t width = 0, digits = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
            // Further digits are counted but no longer added, so a long digit run cannot overflow
            // the width.
            width = digits < kMaxWidthDigits ? width * 10 + static_cast<size_t>(format[j] - '0') : width;
            ++digits;
            ++j;
        }
        const char kind = j < format.size() ? format[j] : '\0';
        // A width of more than two digits is no text of ours: left as it stands.
        const bool known =
            digits <= kMaxWidthDigits && (kind == 'd' || kind == 'i' || kind == 'u' || kind == 's');
        if (!known || next == values.end()) {
            // Only the percent sign is copied here; the following rounds copy the rest as ordinary
            // characters, and no value is used up.
            out += format[i++];
            continue;
        }
        // With %s the zero flag is dropped and the padding is spaces.
        out += Pad(*next++, width, zeros && kind != 's');
        i = j + 1;
    }
    return out;
}
