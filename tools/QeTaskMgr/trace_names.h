// Names and times in the decoded lines of the API monitor.
#pragma once
#include <cstdint>
#include <string>

namespace qe::taskmgr {

std::u16string event_name(int32_t code);
std::u16string key_name(int32_t code);
std::u16string pool_name(int32_t pool);
std::u16string change_mode_name(int32_t mode);
std::u16string bitmap_kind_name(int32_t kind);
// The server's error text of error number e; empty outside the table.
std::u16string error_text(int32_t e);
// Number of names key_name knows.
int key_name_count();

// Time of `value` ticks: form 0 (hundredths of ticks as milliseconds, with
// hours), negative forms (minutes within the hour), others with milliseconds
// and, with a divider above 1, its remainder.
std::string format_trace_time(int32_t value, int32_t form, int32_t divider);
// The ticks of a time text as format_trace_time writes it.
int32_t parse_time_text(const char16_t* text);

std::u16string widen(const std::string& s);

}  // namespace qe::taskmgr
