// Complex scripts: character classes, clusters, Indic syllable shaping and Arabic
// joining. Pure functions on zero-terminated UTF-16 texts.
#ifndef QE_SERVER_TEXT_SCRIPTS_H
#define QE_SERVER_TEXT_SCRIPTS_H

#include "library/files/dirs.h"
#include "library/qe_types.h"
#include "server/text/script_tables.h"

namespace qe {

// An Indic consonant takes at most this many units before its cluster is cut; a
// dependent sign with its modifier and a closing ZWJ or ZWNJ may add three more.
inline constexpr int kClusterUnitLimit = 98;
// Units a copy buffer of cluster_length needs (the longest cluster and its terminator).
inline constexpr int kClusterBufferUnits = kClusterUnitLimit + 4;
// Units an output buffer of indic_shape needs: a shaped cluster never grows
// beyond the five sign lists, an unshaped one is copied as it is.
inline constexpr int kShapeBufferUnits = kClusterBufferUnits;

inline constexpr char16_t kZwnj = 0x200C;
inline constexpr char16_t kZwj = 0x200D;

// Index of the range of `table` holding `code`, else -1. `search_size` comes from
// qe_calculate_binary_search_size(count).
[[nodiscard]] int find_char_range(const CharRange* table, int count, int search_size, char16_t code);
[[nodiscard]] bool is_punctuation_char(char16_t code);
[[nodiscard]] bool is_combining_char(char16_t code);

[[nodiscard]] bool is_indic_consonant(char16_t code);
[[nodiscard]] bool is_indic_dependent_sign(char16_t code);
[[nodiscard]] bool is_virama(char16_t code);

// Length in units of the cluster starting at `text` (0 for null or an empty text).
// With `copy` (kClusterBufferUnits units) the cluster is copied there, zero-terminated.
int cluster_length(const qe_wchar* text, qe_wchar* copy);

// Shapes one zero-terminated cluster into `output` (kShapeBufferUnits units, may be
// the cluster itself) and returns the number of glyph codes written. A cluster
// beyond the capacities of the shaper is copied unshaped.
int indic_shape(const qe_wchar* cluster, qe_wchar* output);

// The conjunct glyph for the units at `window` (C1, virama, C2 and for a Bengali
// reph two more), or 0. A glyph in U+E300..U+E3FF stands for five units, any other
// for three. Reads stop at a terminator.
[[nodiscard]] qe_wchar indic_conjunct(const qe_wchar* window);

// Joins the Arabic letters of a visual-order text; `output` holds at least as many
// units as the text and its terminator. Returns the units written (terminator excluded).
int arabic_shape(const qe_wchar* text, qe_wchar* output);

// The letter whose final, initial or medial form `code` is, else 0.
[[nodiscard]] qe_wchar arabic_base_of_form(qe_wchar code);

}  // namespace qe

#endif
