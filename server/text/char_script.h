// Script classes of characters, as language codes, with the vote that tells the
// East Asian scripts apart.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

inline constexpr int kClassJapanese = 5;
inline constexpr int kClassTraditional = 6;
inline constexpr int kClassSimplified = 7;
inline constexpr int kClassKorean = 8;

// Kind 0: the class of a whole text (-2: no class common to it, -1: nothing to
// count); kind 1: of the word around text[at] (-1: none); kind 2: of text[at].
int char_script(const qe_wchar* first, int at, int kind);

// For the duration of drawing or measuring a text its whole-text class is set;
// a nested scope keeps the outer one.
class WholeTextClass {
 public:
  explicit WholeTextClass(const qe_wchar* text);
  ~WholeTextClass();
  WholeTextClass(const WholeTextClass&) = delete;
  WholeTextClass& operator=(const WholeTextClass&) = delete;

 private:
  bool owner_;
};

// Tests: forget the loaded cjk.tbl and the remembered classes.
void reset_char_script_state();

}  // namespace qe
