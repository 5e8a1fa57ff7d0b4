// Syntax colouring of C and C++ files: beside each plain line the editor keeps
// a copy with the text object's inline control sequences and sends only the
// coloured lines that changed.
#ifndef QE_TOOLS_QEWRITE_COLOURING_H
#define QE_TOOLS_QEWRITE_COLOURING_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/qe_types.h"

namespace qe::write {

struct Editor;

enum ColourClass : int { kCommentClass, kConstantClass, kReservedClass, kPreprocessorClass, kStringClass };

// Colour -1: the class is not coloured.
struct ClassLook {
  int colour = -1;
  int type = 0;
};

struct ColourScheme {
  bool on = false;
  std::array<ClassLook, 5> classes{{{2, 0}, {13, 0}, {12, 0}, {9, 0}, {1, 0}}};
  int font_type = 0;    // or-ed into every attribute
  int text_colour = 0;  // closes each coloured span
};

// Whether a file of this name is coloured.
[[nodiscard]] bool colouring_for_name(const qe_wchar* name);
// Switches colouring on or off for the text in the table (a data module never is).
void set_colouring(Editor& e, bool on);

[[nodiscard]] bool is_reserved_word(std::u16string_view word);
// Colours `line` starting in comment state `state` into `out`; the end state.
uint16_t colour_text(std::u16string_view line, uint16_t state, const ColourScheme& s, std::u16string& out);

// Colours one line from the previous line's comment state; `send` passes a changed one on.
int colour_line(Editor& e, int32_t line, uint16_t previous_state, bool send);
// Colours lines first .. first+count-1 and the following ones their change
// reaches; sends the changed coloured lines in runs.
int recolour(Editor& e, int32_t first, int32_t count);
// Colours every line and hands the lines to the object (qe_set_listW with flag 3).
int hand_over_lines(Editor& e);
// Forgets the stored coloured copy so that the next colouring sends the line.
void forget_coloured(Editor& e, int32_t line);
// The object was given lines first .. first+count-1 plain: recolours them and
// sends their coloured form (and the following lines the change reaches).
void resend_coloured(Editor& e, int32_t first, int32_t count);

}  // namespace qe::write

#endif
