// The text of a spin control: a printf format for one floating-point value,
// then the first and the second number, separated by ';'.
#pragma once
#include <string>

namespace qe::treeed {

// Characters of a number field that count; the rest is ignored.
inline constexpr size_t kSpinNumberChars = 79;

// Splits a spin text. No text at all gives "%.0f", 0 and 1; an empty number
// field gives 0 (first) or 1 (second). Numbers are read from the low byte of
// each character. The format comes back as written (empty stays empty).
void parse_spin_text(const char16_t* text, std::u16string* format, double* first, double* second);

// The format as the dialog shows and writes it: an empty one is "%g".
std::u16string shown_spin_format(const std::u16string& format);

// True when the format converts exactly one double (flags, a width and a
// precision of at most two digits, one of f e E g G) and holds no ';';
// "%%" may stand anywhere.
bool spin_format_ok(const std::u16string& format);

// A number as the dialog shows it ("%g").
std::u16string spin_number_text(double value);

}  // namespace qe::treeed
