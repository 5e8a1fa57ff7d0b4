// What reaches the editor from outside: events turned into keys, the text of
// another task's message, and the file name as the user gave it.
#ifndef QE_TOOLS_QEWRITE_WRITE_INPUT_H
#define QE_TOOLS_QEWRITE_WRITE_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/events/events.h"

namespace qe::write {

inline constexpr int kEventKey = -26;
inline constexpr int kEventValue = -57;
inline constexpr int kEventClose = -8;
inline constexpr int kEventEnd = -7;
inline constexpr size_t kMessageText = 200;

// Where the editor's text object and cursor are, for keys sent as values.
struct TextPlace {
  int tree = 0;
  int object = 0;
  int32_t line = 0;
  int32_t column = 0;
};

// A value event carrying a character (0x3000000..0x3FFFFFF) becomes a key of
// the text object, a value of -8 a CLOSE; a cursor line with bit 15 set is
// unsigned. Returns the code the editor handles.
int pumped_event(int code, Qe_event& e, const TextPlace& place);

// The text of a message slot: at most kMessageText bytes, also without a terminator.
[[nodiscard]] std::string message_text(const char* bytes, size_t size);

struct SplitPath {
  std::string directory;
  std::string name;
  std::string path;
};
// Splits at the last slash or backslash; an empty name becomes "unnamed".
[[nodiscard]] SplitPath split_path(std::string_view given);

// The path with its name in the letter case of the directory's entry, taken
// only when the exact name does not exist, so another file is never picked.
// A path without a directory is looked up in `current`.
[[nodiscard]] std::string fix_letter_case(const std::string& path, const std::string& current);

}  // namespace qe::write

#endif
