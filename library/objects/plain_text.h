// Object texts, help texts and message boxes that are texts, not formats.
// A program formats its values itself (printed) and sets the result through
// these: with the library's formatting off a "%s" would be shown as it
// stands, with it on a "%" in a file name would be read as a conversion.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "library/objects/dialogs.h"
#include "library/objects/texts.h"

namespace qe {

// The C library's printf of format and arguments, whole.
inline std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string printed(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    out.resize(size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(size_t(n));
  }
  va_end(again);
  return out;
}

inline int set_text_as_is(int tree, int object, const std::string& text, int line = 0) {
  if (qe_text_formatingA("%s")) return qe_set_textA(tree, object, "%s", line, text.c_str());
  return qe_set_textA(tree, object, text.c_str(), line);
}

inline int set_text_as_is(int tree, int object, const std::u16string& text, int line = 0) {
  if (qe_text_formatingW(u"%s")) return qe_set_textW(tree, object, u"%s", line, text.c_str());
  return qe_set_textW(tree, object, text.c_str(), line);
}

inline int set_help_as_is(int tree, int object, const std::string& text) {
  if (qe_text_formatingA("%s")) return qe_set_obj_helpA(tree, object, "%s", text.c_str());
  return qe_set_obj_helpA(tree, object, text.c_str());
}

inline int dialogbox_as_is(const std::string& text, int symbol, int b1, int b2, int b3) {
  if (qe_text_formatingA("%s")) return qe_dialogboxA("%s", symbol, b1, b2, b3, text.c_str());
  return qe_dialogboxA(text.c_str(), symbol, b1, b2, b3);
}

}  // namespace qe
