// Layouts as text, from which the build writes the installation's .kbd files.
//
//   type 102          key geometry: 101, 102 or 106
//   base us           start from the built-in United States tables
//   16 q Q @ --       scan index, then normal, Shift, AltGr, Shift+AltGr
//
// A level is one character, U+hhhh, "--" for none, or "dead:" before either
// for a dead key. Lines starting with '#' are comments; a row may stop early.
#pragma once

#include <string>
#include <string_view>

#include "tools/QeKeyboard/key_tables.h"

namespace qe {

// False with a message naming the line on a fault; `layout` is then partly set.
[[nodiscard]] bool parse_layout_text(std::string_view text, KeyboardLayout& layout, std::string& error);

}  // namespace qe
