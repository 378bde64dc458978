#pragma once
// Filling a text of the program's resources with values.

#include <initializer_list>
#include <string>

// Formats a text of the program's resources (a language library may have
// replaced it) with the given values: each %d, %i, %u or %s (with an
// optional zero flag and a width of up to two digits, which pad the value)
// takes the next value, "%%" is a
// percent sign, and a conversion without a value left, or of another kind,
// stays as it stands. The text is never handed to printf: a translation
// that names other conversions than the program's own text cannot read
// past the values.
std::string FormatTextValues(const std::string& format, std::initializer_list<std::string> values);
