// The property dialog of icon objects (tree 14): the picture from a file or
// the icon and vector-object pools, its text, font and enlargement.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kIconDialogTree = 14;

// 1 when ended with OK, else 0.
int treeed_icon_dialog(int tree, int object);

// An enlargement factor byte as the dialog reads it: below 1 is 1.
int read_icon_factor(int8_t stored);
// The pool and kind the pool dialog opens on for a picture entry: 2 for a
// built-in symbol, 4 for the vector-object pool, else 1.
int picture_pool_kind(int32_t pool, int32_t entry);

}  // namespace qe::treeed
