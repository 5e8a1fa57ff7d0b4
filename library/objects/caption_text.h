// A window caption that is a text, not a format: while the library's text
// formatting is on, a "%" in a file name or a page title would be read as a
// conversion without an argument; while it is off, "%s" would be shown.
#pragma once

#include <string>

#include "library/objects/texts.h"

namespace qe {

inline int set_caption_text(int tree, int object, const std::u16string& text) {
  if (qe_text_formatingW(u"%s")) return qe_set_captionW(tree, object, u"%s", text.c_str());
  return qe_set_captionW(tree, object, text.c_str());
}

inline int set_caption_text(int tree, int object, const std::string& text) {
  if (qe_text_formatingA("%s")) return qe_set_captionA(tree, object, "%s", text.c_str());
  return qe_set_captionA(tree, object, text.c_str());
}

}  // namespace qe
