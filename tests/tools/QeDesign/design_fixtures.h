// Designs for the editor's tests: icon symbols with a marker, old versions.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/resources/design_edit.h"
#include "library/resources/design_file.h"

namespace qe::test {

// A 766-byte icon of 16 colours whose pixel bytes all hold `marker`.
inline std::vector<uint8_t> marked_icon(uint8_t marker) {
  std::vector<uint8_t> icon(QE_DESIGN_ICON_SIZE, marker);
  qe_design_default_icon_header(icon.data());
  return icon;
}

// A heap copy of the built-in design with `count` marked icons (marker 100 + index).
inline qe_design* icon_design(int count) {
  qe_design* d = qe_design_create_default();
  for (qe_design_symbol& s : d->symbols) {
    if (s.data) qe_free(s.data);
    s = {};
  }
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> icon = marked_icon(uint8_t(100 + i));
    d->symbols[i].data = static_cast<uint8_t*>(qe_alloc(-long(icon.size())));
    std::memcpy(d->symbols[i].data, icon.data(), icon.size());
    d->symbols[i].size = int32_t(icon.size());
  }
  d->symbol_count = count;
  return d;
}

}  // namespace qe::test
