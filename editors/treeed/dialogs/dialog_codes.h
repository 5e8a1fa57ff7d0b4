// The packed codes the property dialogs read from and write into an object
// record: the 9-bit design code and the 16-bit font code.
#pragma once
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe::treeed {

// `design` with bit 0 of ext_data[7] as bit 8.
int32_t design_code(const Object& o);
void set_design_code(Object& o, int32_t code);
// The design of a kind and variant; `fallback` when both are -1.
int32_t compose_design(int32_t kind, int32_t variant, int32_t fallback);

// `font_type` with ext_data[1] as high byte; the default font 248 and -1
// come without it.
int32_t font_code(const Object& o);
void set_font_code(Object& o, int32_t code);

}  // namespace qe::treeed
