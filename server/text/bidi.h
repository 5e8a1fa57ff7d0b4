// Bidirectional ordering: texts are stored in logical order and converted into
// drawing order (left to right) before a line is drawn, measured or wrapped.
#ifndef QE_SERVER_TEXT_BIDI_H
#define QE_SERVER_TEXT_BIDI_H

#include <cstdint>

#include "library/qe_types.h"
#include "server/text/script_tables.h"

namespace qe {

// Flags of to_display_order.
inline constexpr int kShapeArabic = 1;    // join Arabic letters after reordering
inline constexpr int kRefuseIndic = 2;    // result 0 for texts holding Devanagari or Bengali

// Deepest explicit embedding level.
inline constexpr int kMaxEmbeddingLevel = 61;

// Ends a line inside a text handed to the reordering.
inline constexpr char16_t kBidiLineSeparator = 0x0015;

[[nodiscard]] BidiClass bidi_class(char16_t code);

// Embedding and implicit levels of the first paragraph of text[0..n) (up to and
// including the first U+2029), before the line rules: levels[i] for each of its
// units. `classes` (n bytes) and `positions` (n entries) are work space. Returns
// the paragraph's length and its base level, or -1 when a consistency check failed.
int bidi_resolve_levels(const qe_wchar* text, int n, uint8_t* levels, uint8_t* classes, int* positions,
                        int* base_level);

// Converts `text` into display order. Returns the number of units of the converted
// part, or 0 when the text needs no conversion or it failed (draw the logical text).
// The converted text (and, when asked for, the identity position map, one entry per
// unit) are allocated from the checked heap and freed by the caller with qe_free;
// without `converted` a reordered text replaces `text` in place.
int to_display_order(qe_wchar* text, qe_wchar** converted, int** map, int flags);

// Display index of a logical caret index: the index itself, but the position just
// after a reordered part is at the left, 0.
int logical_to_visual_pos(const qe_wchar* text, int index);

// The heap to_display_order allocates from (its results too); nulls restore
// qe_alloc and qe_free. Lets tests fail an allocation of their choosing and fuzzing
// see every block's bounds.
using DisplayOrderAlloc = void* (*)(long bytes);
using DisplayOrderFree = void (*)(void* block);
void set_display_order_heap(DisplayOrderAlloc alloc, DisplayOrderFree release);

}  // namespace qe

#endif
