/*
 * Turns automation values into text, builds automation dates from calendar parts, and composes the
 * message of a raised error. VbText hands the Variant to TextVisitor, whose overloads lean on the
 * small helpers in the unnamed namespace. Dates come from subtracting two day counts, so the epoch
 * DaysFromCivil counts from cancels out. No state is kept between calls.
 */
#include "launcher/registry/Variant.h"

#include "platform/base/CodePage.h"

#include <charconv>
#include <cstdlib>

namespace zem::launcher {

namespace {

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <class F>
std::u16string Shortest(F v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v);
    // to_chars writes no terminating zero, so the length comes from r.ptr.
    return Ascii(std::string(buf, r.ptr));
}

std::u16string CurrencyText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    // Leading zeros are restored before trailing ones go: 10050 gives "1" and "50", padded to
    // "0050", cut to "005", shown as "1.005".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return Ascii((negative ? "-" : "") + text);
}

// Days from 1 March of year 0 style civil arithmetic (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // January and February count with the year before, which puts the leap day last.
    y -= m <= 2;
    // Rounds down for negative years too: year -1 falls in era -1, so yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on 1 March: 30 December gives 275 + 30 - 1 = 304.
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

// Local classes cannot have member templates, so the visitor lives here.
struct TextVisitor {
    std::u16string operator()(const VbEmpty&) const { return {}; }
    std::u16string operator()(const VbNull&) const { return {}; }
    std::u16string operator()(SHORT x) const { return Ascii(std::to_string(x)); }
    std::u16string operator()(LONG x) const { return Ascii(std::to_string(x)); }
    std::u16string operator()(float x) const { return Shortest(x); }
    std::u16string operator()(double x) const { return Shortest(x); }
    std::u16string operator()(const VbCurrency& x) const { return CurrencyText(x.scaled); }
    std::u16string operator()(const VbDate& x) const { return Shortest(x.days); }
    std::u16string operator()(const std::u16string& x) const { return x; }
    std::u16string operator()(const VbBoolean& x) const { return x.value ? u"True" : u"False"; }
    std::u16string operator()(BYTE x) const { return Ascii(std::to_string(x)); }
    template <class T>
    std::u16string operator()(const VbArray<T>&) const
    {
        return {};
    }
};

std::u16string VbText(const Variant& v) { return std::visit(TextVisitor{}, v); }

VbDate VbDateFromParts(int year, int month, int day, int hour, int minute, int second)
{
    // Day 0 of automation dates is 30 December 1899.
    const std::int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
    // Noon gives 0.5.
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    return VbDate{static_cast<double>(days) + time};
}

// The message reads the members, since the parameters are already moved from; m_what must
// therefore stay declared after them.
RaisedError::RaisedError(LONG number, std::u16string source, std::u16string description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
      m_what(WideToUtf8(m_source) + ": " + WideToUtf8(m_description) + " (" + std::to_string(number) + ")")
{
}

} // namespace zem::launcher
