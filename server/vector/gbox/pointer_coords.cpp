// The pointer's picture coordinates shown in a linked text object.
#include <string>

#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/text_setters.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/value_format.h"

namespace qe {
namespace {

constexpr size_t kCoordsMax = 73;

std::string converted(const char16_t* format, double v) {
  const ValueFormat f = parse_value_format(format);
  return format_value(f.format, v * f.factor + f.offset);
}

}  // namespace

void show_pointer_coords(int32_t mode, int32_t linked, const char16_t* x_format, const char16_t* y_format,
                         double x, double y) {
  const int32_t number = linked & 0xffff;
  if (number == 0 || number == 0xffff) return;
  // A partial redraw must not change texts outside its clip.
  if (drawing_state().clip_limit_on) return;
  std::string text;
  if (mode == 0) text = " ";
  else if (mode == 1) text = converted(x_format, x);
  // Each part goes through its own format: a joined one could hold two conversions.
  else if (mode == 2) text = converted(x_format, x) + "; " + converted(y_format, y);
  else text = converted(x_format, x) + "; ";
  if (text.size() > kCoordsMax) text.resize(kCoordsMax);
  obj_rec* target = find_obj((linked >> 16) & 0xff, number);
  if (!target) return;
  std::u16string wide;
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  set_text(target, wide.c_str());
}

}  // namespace qe
