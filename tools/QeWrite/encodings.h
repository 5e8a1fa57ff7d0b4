// The encodings a text can be read and written in, by the positions the
// dialogs exchange.
#ifndef QE_TOOLS_QEWRITE_ENCODINGS_H
#define QE_TOOLS_QEWRITE_ENCODINGS_H

#include <array>
#include <cstdint>
#include <string_view>

#include "library/qe_types.h"
#include "tools/QeWrite/text_file.h"

namespace qe::write {

struct EncodingEntry {
  int32_t text_number;    // in the language resource's text table
  int32_t icon;           // flag icon of the language resource, -1 none
  char name[16];          // as qe_set_encoding takes it
  qe_wchar display[68];   // shown in the lists
};
static_assert(sizeof(EncodingEntry) == 160);

inline constexpr int kEncodingCount = 18;
inline constexpr int kEncodingAscii = 0;
inline constexpr int kEncodingUnicode = 1;
inline constexpr int kEncodingUtf8 = 2;

[[nodiscard]] const std::array<EncodingEntry, kEncodingCount>& default_encodings();

// Position of a name; unknown names give 0.
[[nodiscard]] int find_encoding(std::string_view name);
// The position of the current format.
[[nodiscard]] int current_encoding(const TextFormat& format);
// Selects the encoding at `position` into `format`; a table that does not load
// leaves plain 8-bit text. False for a position outside the table.
bool select_encoding(TextFormat& format, int position);

}  // namespace qe::write

#endif
