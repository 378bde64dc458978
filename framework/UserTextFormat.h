#pragma once
// Fills the conversions of a user text with values. User texts come from
// language libraries that are not part of the program, so a text is never
// handed to printf as its format: a translation whose conversions differ
// from the English text's (a "%s" where the program passes a number, one
// conversion more or less) must still give a readable line, not read a
// number as a pointer.
//
// The conversions d, i, u, o, x, X, c and s, with flags, width, precision
// and the length letters h, l, ll, I64, take the values in order. A value of
// the other kind is shown as it stands (a number in decimal digits, a text
// as text); a conversion left without a value, and any other "%" sequence,
// stays as written; "%%" is "%". Widths and precisions above 1000 are cut
// to 1000.
//
// Any thread.

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

class CUserTextArg {
public:
    CUserTextArg(int value) : m_value(static_cast<long long>(value)) {}
    CUserTextArg(long value) : m_value(static_cast<long long>(value)) {}
    CUserTextArg(long long value) : m_value(value) {}
    CUserTextArg(unsigned value) : m_value(static_cast<long long>(value)) {}
    CUserTextArg(unsigned long value) : m_value(static_cast<long long>(value)) {}
    CUserTextArg(const char* text) : m_value(std::string(text ? text : "")) {}
    CUserTextArg(std::string text) : m_value(std::move(text)) {}
    CUserTextArg(std::string_view text) : m_value(std::string(text)) {}

    const std::variant<long long, std::string>& Value() const { return m_value; }

private:
    std::variant<long long, std::string> m_value;
};

std::string FormatUserText(std::string_view text, std::initializer_list<CUserTextArg> args);
