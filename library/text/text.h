/* The text layer: 8-bit <-> 16-bit conversion under the current encoding
 * (single-byte, a loaded code table, or UTF-8), code tables, 16-bit string
 * functions, the library's printf engine and the wildcard compare.
 *
 * 16-bit text is zero-terminated UTF-16 in qe_wchar units. The unicode_ and
 * wcs_ families are both 16-bit here; they stay separate names. Conversions
 * return the number of units or bytes written without the terminator; a null
 * destination returns 0 and a null or empty source writes an empty text.
 *
 * Inline codes survive every conversion: unit 0xFFFF + 3 units <-> byte 5 + 3
 * bytes, unit 4 + 7 units <-> byte 4 + 7 bytes.
 *
 * The encoding state and the temporary block are per process and unguarded:
 * use them from one thread. */
#ifndef QE_TEXT_H
#define QE_TEXT_H

#include <stdarg.h>

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* A loaded code table (opaque). */
typedef struct code_table code_table;

/* Flag of qe_set_encoding: the table holds multibyte characters. */
#define QE_ENABLE_MULTIBYTE 1
/* Flags word bit of a multibyte table. */
#define QE_CODETABLE_MULTIBYTE 0x100

/* ---- Encoding control ---- */

/* Sets UTF-8 mode to 0 or 1 (-1 only asks); returns the previous mode. */
QE_API int qe_set_utf8(int mode);
/* 1 when the name contains "utf-8", "UTF-8", "utf_8" or "UTF_8"; else 0. */
QE_API int qe_is_utf8(const char* name);
/* Selects UTF-8 mode or a code table by name (null or "" : single-byte).
 * The name must be a plain table name: one with a '/' is refused, since such
 * names come from file contents. Returns 1 when UTF-8 mode is on or a table
 * was loaded, else 0 (the previous table then stays). */
QE_API int qe_set_encoding(const char* name, int flags);
/* Loads "<installation>/Codetables/<name>.tbl", or the path itself when the
 * name contains '/'. Null when it cannot be opened or is malformed. */
QE_API code_table* qe_load_codetable(const char* name);
/* Frees a table; null is accepted. */
QE_API void qe_free_codetable(code_table* table);
/* One-character lookups; a null table means the current one. Codes below 128
 * and '\\' are returned unchanged; with no table at all, every code is.
 * Not found: the code itself below 256, else 0xFFFF. */
QE_API int qe_local_to_unicode(code_table* table, int code);
QE_API int qe_unicode_to_local(code_table* table, int code);
/* Length in bytes of the character that starts at text (current table). */
QE_API int qe_multibyte_len(const char* text);

/* ---- Conversions ---- */

/* 8-bit -> 16-bit; the same buffer may serve as source and destination. */
QE_API int ansi_to_unicode(const char* src, qe_wchar* dst);
QE_API int ansi_to_wcs(const char* src, qe_wchar* dst);
/* 16-bit -> 8-bit; dst needs 3 bytes per unit plus the terminator. */
QE_API int unicode_to_ansi(const qe_wchar* src, char* dst);
QE_API int wcs_to_ansi(const qe_wchar* src, char* dst);
/* Multibyte (UTF-8 or code table) -> 16-bit; -1 when the text ends inside a
 * UTF-8 sequence (dst then holds what was converted, terminated). */
QE_API int mb_to_unicode(const char* src, qe_wchar* dst);
QE_API int unicode_to_mb(const qe_wchar* src, char* dst);
QE_API int mb_to_wcs(const char* src, qe_wchar* dst);
QE_API int wcs_to_mb(const qe_wchar* src, char* dst);
/* As the multibyte forms, with UTF-8 mode on for the call. */
QE_API int wcs_to_utf8(const qe_wchar* src, char* dst);
QE_API int utf8_to_wcs(const char* src, qe_wchar* dst);
/* Unit copies between the two 16-bit forms; note the argument orders. */
QE_API int wcs_to_unicode(qe_wchar* dst, const qe_wchar* src);
QE_API int unicode_to_wcs(const qe_wchar* src, qe_wchar* dst);

/* ---- Allocating and temporary forms ----
 * A value that _qe_addr_check refuses (a small id) is returned unchanged.
 * alloc_ results are freed by the caller with qe_free. The temp_ results
 * share one block, valid until the next temp_ call. */
QE_API char* alloc_ansi_from_unicode(const qe_wchar* text);
QE_API char* alloc_ansi_from_wcs(const qe_wchar* text);
QE_API qe_wchar* alloc_wcs_from_ansi(const char* text);
QE_API qe_wchar* wcs_alloc_string(const qe_wchar* text);
QE_API char* qe_alloc_mb_filename_from_wcs(const qe_wchar* name);
QE_API qe_wchar* qe_alloc_wcs_filename_from_mb(const char* name);
QE_API char* temp_unicode_to_ansi(const qe_wchar* text);
QE_API char* temp_wcs_to_ansi(const qe_wchar* text);
QE_API qe_wchar* temp_ansi_to_wcs(const char* text);
/* A cleared block for n units plus the terminator. */
QE_API qe_wchar* qe_alloc_wcs(long n);

/* ---- 16-bit strings ---- */

QE_API int unicode_len(const qe_wchar* text);
/* Both return a pointer to the terminator written. */
QE_API qe_wchar* unicode_cpy(qe_wchar* dst, const qe_wchar* src);
QE_API qe_wchar* unicode_cat(qe_wchar* dst, const qe_wchar* src);
/* Copies at most n units and a terminator, except when the source is exactly
 * n units long (then no terminator). dst needs n + 1 units. Returns the
 * position after the last unit copied. */
QE_API qe_wchar* unicode_ncpy(qe_wchar* dst, const qe_wchar* src, int n);
/* Null-safe; 0 when equal. */
QE_API int unicode_cmp(const qe_wchar* a, const qe_wchar* b);
/* Byte comparison of 2n bytes. */
QE_API int unicode_ncmp(const qe_wchar* a, const qe_wchar* b, int n);
/* Units against bytes taken as signed: bytes 0x80..0xFF never match. */
QE_API int unicode_ansi_cmp(const qe_wchar* text, const char* ansi);
/* Decimal value of the leading blanks, signs and digits. */
QE_API long wcs_to_l(const qe_wchar* text);

/* ---- Formatting ----
 * The library's printf engine: kind 1 takes %s arguments as 8-bit texts, any
 * other kind as 16-bit texts. Length modifiers: h 16-bit, l (and ll) long,
 * Z int, L a double truncated to a 32-bit integer; %p prints a pointer in
 * hexadecimal, at least 8 digits. Returns the units written. */
QE_API int qe_vsprintf(qe_wchar* dst, int kind, const qe_wchar* format, va_list args);
/* Through a 1000-unit intermediate: longer output is cut at 1000 units. */
QE_API int unicode_sprintf(qe_wchar* dst, const qe_wchar* format, ...);
QE_API int wcsprintf(qe_wchar* dst, const qe_wchar* format, ...);
/* C library formatting of an 8-bit format, then widened in place. */
QE_API int unicode_ansi_sprintf(qe_wchar* dst, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/* ---- Wildcard compare ----
 * 0 when the name matches the first count units of the pattern ('*' any run,
 * '?' one character), else -1. Case-sensitive. */
QE_API int _cmpnamW(const qe_wchar* name, const qe_wchar* pattern, int count);
QE_API int _cmpnam(const char* name, const char* pattern, int count);

QE_END_DECLS

#endif
