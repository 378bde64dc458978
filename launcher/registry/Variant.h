#pragma once
// The automation values the launcher's registry classes take and hand out:
// a Variant that is empty, Null, a number, a currency amount, a date, a
// string, a Boolean, or an array; and the raised error that carries a
// number, a source and a description.
//
// Arrays keep the automation distinction between an array that was never
// allocated and one that is allocated with no elements (bounds 0 and -1):
// the registry classes hand out both, and callers test for them.
//
// Plain values; any thread.

#include "platform/base/Types.h"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zem::launcher {

// Automation Booleans are 16-bit: True is -1, False 0.
using VARIANT_BOOL = SHORT;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VbEmpty {
    bool operator==(const VbEmpty&) const = default;
};
struct VbNull {
    bool operator==(const VbNull&) const = default;
};
struct VbBoolean {
    bool value = false;
    bool operator==(const VbBoolean&) const = default;
};
// A currency amount: a 64-bit integer counting units of 1/10000.
struct VbCurrency {
    std::int64_t scaled = 0;
    bool operator==(const VbCurrency&) const = default;
};
// An automation date: days since 30 December 1899, the time as the fraction.
struct VbDate {
    double days = 0;
    bool operator==(const VbDate&) const = default;
};

template <class T>
class VbArray {
public:
    VbArray() = default; // not allocated
    explicit VbArray(std::vector<T> items, LONG lowerBound = 0)
        : m_allocated(true), m_lower(lowerBound), m_items(std::move(items))
    {
    }
    // Allocated with no elements: bounds 0 and -1.
    static VbArray Empty() { return VbArray(std::vector<T>{}); }

    bool IsAllocated() const { return m_allocated; }
    LONG LBound() const { return m_lower; }
    LONG UBound() const { return m_lower + static_cast<LONG>(m_items.size()) - 1; }
    size_t Count() const { return m_items.size(); }
    const std::vector<T>& Items() const { return m_items; }
    std::vector<T>& Items() { return m_items; }
    // By automation index, LBound to UBound.
    const T& At(LONG index) const { return m_items.at(static_cast<size_t>(index - m_lower)); }
    bool operator==(const VbArray&) const = default;

private:
    bool m_allocated = false;
    LONG m_lower = 0;
    std::vector<T> m_items;
};

using Variant = std::variant<VbEmpty, VbNull, SHORT, LONG, float, double, VbCurrency, VbDate, std::u16string,
                             VbBoolean, BYTE, VbArray<BYTE>, VbArray<std::u16string>, VbArray<LONG>, VbArray<double>>;

inline bool IsEmpty(const Variant& v) { return std::holds_alternative<VbEmpty>(v); }

// The value as text, the way the launcher's messages and comparisons show
// it: numbers in decimal, Booleans as "True"/"False", Empty and Null and
// arrays as nothing.
std::u16string VbText(const Variant& v);

// The dates of the registry's key times: a UTC calendar time to an
// automation date and back (whole seconds).
VbDate VbDateFromParts(int year, int month, int day, int hour, int minute, int second);

// An error raised by the launcher's classes.
class RaisedError : public std::exception {
public:
    RaisedError(LONG number, std::u16string source, std::u16string description);
    LONG Number() const { return m_number; }
    const std::u16string& Source() const { return m_source; }
    const std::u16string& Description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    LONG m_number;
    std::u16string m_source;
    std::u16string m_description;
    std::string m_what;
};

} // namespace zem::launcher
