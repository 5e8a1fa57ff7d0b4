// Value formats: "format;offset;factor" texts that show a number, as spin
// controls and graphic boxes' coordinate texts use them.
#pragma once
#include <string>

namespace qe {

struct ValueFormat {
  std::string format = "%.0f";
  double offset = 0;
  double factor = 1;
};

// Splits a 16-bit format text at ';'. Null gives the defaults; an empty offset
// or factor part keeps its default; an empty first part an empty format.
ValueFormat parse_value_format(const char16_t* text);

// `value` printed with the format. The format comes from files, so it drives
// printf only when it holds exactly one conversion (besides "%%") of kind e, f
// or g (given the value) or d, i with or without l (given the value truncated);
// any other format prints as "%.0f".
std::string format_value(const std::string& format, double value);

}  // namespace qe
