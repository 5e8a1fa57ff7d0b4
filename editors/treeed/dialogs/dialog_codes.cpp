#include "editors/treeed/dialogs/dialog_codes.h"

namespace qe::treeed {

int32_t design_code(const Object& o) { return o.design | (o.ext_data[7] & 1) << 8; }

void set_design_code(Object& o, int32_t c) {
  o.design = static_cast<uint8_t>(c & 0xFF);
  o.ext_data[7] = static_cast<uint8_t>((c & 0x70) == 0x70 ? 0 : (c >> 8) & 0x31);
}

int32_t compose_design(int32_t kind, int32_t variant, int32_t fallback) {
  if (kind == -1 && variant == -1) return fallback;
  int32_t code = ((kind & 7) | 8) << 4 | (variant & 0xF);
  if (kind > 7) code += (kind & ~7) << 5;
  return code;
}

int32_t font_code(const Object& o) {
  if (o.font_type == 0xFF) return -1;
  if (o.font_type == 248) return 248;
  return o.font_type | o.ext_data[1] << 8;
}

void set_font_code(Object& o, int32_t f) {
  const uint32_t u = static_cast<uint32_t>(f);
  // Pool fonts are multiples of 256 with a style in the low three bits.
  if ((u & 0xFF00) && !(u & 0xFFFF00F8u)) {
    o.font_type = static_cast<uint8_t>(u & 7);
    o.ext_data[1] = static_cast<uint8_t>(u >> 8);
  } else {
    o.font_type = static_cast<uint8_t>(u & 0xFF);
    o.ext_data[1] = 0;
  }
}

}  // namespace qe::treeed
