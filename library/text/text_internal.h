// Internals of the text layer shared by its sources and by the library.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "library/text/text.h"
#include "library/trace/trace.h"

// Functions of neighbouring modules that the text layer calls. Until their
// owners declare them, standin_text.cpp provides them.
extern "C" {
// Text-formatting flags of the connection: a request outside 0..3 only reads them.
QE_API int qe_set_text_formating(int request);
}

namespace qe {

// Bit 1 of the text-formatting flags: 8-bit texts carry no inline codes.
inline constexpr int kRawText8 = 2;

// True when the locale (LC_ALL, LC_CTYPE, LANG: the first one set) names the
// UTF-8 codeset; connecting switches UTF-8 mode on by it.
[[nodiscard]] bool locale_wants_utf8();

// The current code table, or null.
[[nodiscard]] code_table* current_code_table();
// UTF-8 mode is on, or the current table is a multibyte one.
[[nodiscard]] bool multibyte_active();

// In-place lower-casing of an 8-bit text: bytes for which isupper holds get 32 added.
void lower_in_place(char* text);

// The printf engine writing at most `capacity` units plus a terminator
// (capacity + 1 units of room); returns the units produced, also those cut.
int format_units(qe_wchar* dst, size_t capacity, int kind, const qe_wchar* format, va_list args);

}  // namespace qe
