// The encoding list the settings dialog and the file selector show: the
// display names of the language resource, the 8-bit encodings sorted by them.
#ifndef QE_TOOLS_QEWRITE_ENCODING_LIST_H
#define QE_TOOLS_QEWRITE_ENCODING_LIST_H

#include <string>
#include <vector>

#include "tools/QeWrite/line_table.h"

namespace qe::write {

inline constexpr int kSettingsTree = 15;
inline constexpr int kEncodingListObject = 18;
inline constexpr qe_wchar kNoIconMarker = 0x10;

struct EncodingList {
  std::vector<Text> texts;     // marker or inline icon, a space, the display name
  std::vector<int> positions;  // the encoding table position of each text
};

// The display names from <install>/RSC/QeLanguage (loaded once, kept until freed):
// positions 0 to 2 first, the others sorted by name. False, and `list` left
// as it was, when the resource cannot be loaded. The current resource stays.
bool build_encoding_list(const std::string& install, EncodingList& list);

// Frees the language resource; the next list loads it again.
void free_language_resource();

// The list into the settings dialog of the current resource, `current`
// (an encoding position) selected.
void show_encoding_list(const EncodingList& list, int current);

// The list index of an encoding position, and back; -1 and 0 when not there.
[[nodiscard]] int list_index(const EncodingList& list, int position);
[[nodiscard]] int list_position(const EncodingList& list, int index);

}  // namespace qe::write

#endif
