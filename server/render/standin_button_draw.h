// Stand-ins of the button drawing that later work brings: the button drawer
// and the system symbol table. Each call is kept so tests see what was asked.
#pragma once
#include <cstdint>
#include <vector>

#include "library/qe_types.h"
#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// One entry per system symbol; the fourth word is the symbol's image (none
// until the symbols are loaded).
inline constexpr int kSystemSymbols = 32;
extern int32_t system_symbols[kSystemSymbols][4];

struct ButtonDrawCall {
  int32_t object;  // the object's number
  int32_t kind;    // 1 with an image, 2 a text button
  QeRect rect;
  const void* image;
  int32_t colour, flags;
  uint32_t handle, attr;
};
std::vector<ButtonDrawCall>& button_draw_calls();

// A button with its frame, image or text: noted, nothing drawn.
void draw_button_obj(obj_rec* obj, int32_t kind, const QeRect& r, const frame_style* frame, const void* image,
                     const qe_wchar* text, int32_t colour, int32_t flags, uint32_t handle, uint32_t attr);

}  // namespace qe
