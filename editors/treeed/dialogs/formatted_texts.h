// Text formatting on for the lifetime of the guard: the editor runs with it
// off, and its questions name a window or a file with %s.
#pragma once
#include "library/text/text_internal.h"

namespace qe::treeed {

class FormattedTexts {
 public:
  FormattedTexts() : was_on_((qe_set_text_formating(-1) & 1) != 0) { qe_set_text_formating(1); }
  ~FormattedTexts() {
    if (!was_on_) qe_set_text_formating(0);
  }
  FormattedTexts(const FormattedTexts&) = delete;
  FormattedTexts& operator=(const FormattedTexts&) = delete;

 private:
  bool was_on_;
};

}  // namespace qe::treeed
