// Keys into commands, and the rules of the editor that need no server: the
// two-key table, words and lines found for the cursor, the keys handed back.
#ifndef QE_TOOLS_QEWRITE_WRITE_KEYS_H
#define QE_TOOLS_QEWRITE_WRITE_KEYS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/QeWrite/line_table.h"

namespace qe::write {

inline constexpr int32_t kKeyLeft = 0x800008;
inline constexpr int32_t kKeyRight = 0x80000C;
inline constexpr int32_t kKeyUp = 0x80000B;
inline constexpr int32_t kKeyDown = 0x800016;
inline constexpr int32_t kKeyHome = 0x800001;
inline constexpr int32_t kKeyEnd = 0x800002;
inline constexpr int32_t kKeyPageUp = 0x800089;
inline constexpr int32_t kKeyPageDown = 0x8000B3;
inline constexpr int32_t kKeyInsert = 28;
inline constexpr int32_t kKeyDelete = 0x7F;
inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyReturn = 13;
inline constexpr int32_t kKeyF1 = 0x400001;
inline constexpr int32_t kKeyF3 = 0x400003;
inline constexpr int32_t kKeySave = 0x13;
inline constexpr int32_t kKeyCtrlInsert = 0x2001C;
inline constexpr int32_t kKeyShiftInsert = 0x4001C;
inline constexpr int32_t kKeyCtrlDelete = 0x2007F;
inline constexpr int32_t kKeyShiftDelete = 0x4007F;
inline constexpr int32_t kKeyCtrlUp = 0x82000B;
inline constexpr int32_t kKeyCtrlDown = 0x820016;
inline constexpr int32_t kKeyCtrlLeft = 0x820008;
inline constexpr int32_t kKeyCtrlRight = 0x82000C;
inline constexpr int32_t kRightButton = 0x8000FC;

inline constexpr int kCommandCount = 40;
inline constexpr int kTabLimit = 19;

struct KeyBinding {
  int32_t first = 0;
  int32_t second = 0;  // 0: a single key
};
using KeyTable = std::array<KeyBinding, kCommandCount>;

[[nodiscard]] KeyTable classic_key_table();

// Ctrl+C, Ctrl+V and Ctrl+X as the clipboard keys; others unchanged.
[[nodiscard]] int32_t translate_key(int32_t key);
[[nodiscard]] bool is_movement_key(int32_t key);

// The command of a single key; -1 when none. `two_key` tells that the key
// opens a pair and the next key decides.
[[nodiscard]] int single_key_command(const KeyTable& t, int32_t key, bool& two_key);
// The command of a pair; a lower-case letter stands for its control key. -1 when none.
[[nodiscard]] int pair_command(const KeyTable& t, int32_t first, int32_t second);

// The line nearest to `line` (0-based) whose text begins with `start`, blanks
// ignored in both, trying the line, then one up and one down in turn. Without
// a hit the line itself when it exists; nullopt when it does not.
[[nodiscard]] std::optional<int32_t> nearest_line(const std::vector<Text>& lines, int32_t line, TextView start);

// Word selection around `column` for double click and F1: [first, second).
[[nodiscard]] std::pair<int32_t, int32_t> word_around(TextView line, int32_t column);
// The manual's search word: the word, or its leading name characters when it runs to the line end.
[[nodiscard]] std::string help_word(TextView line, int32_t first, int32_t end);

// The keys a pending key becomes in the text object.
[[nodiscard]] std::vector<int32_t> pending_keys(int32_t key, int tab_handling, bool indent_lines, TextView line,
                                                int32_t column);

// A block bound after text went in at `at`, its end now at `end`. Text put in
// at a bound stays outside the block: a start bound moves, an end bound stays.
[[nodiscard]] Position moved_by_insertion(Position bound, Position at, Position end, bool start_bound);
// A block bound after the text from `from` to `to` was taken out.
[[nodiscard]] Position moved_by_removal(Position bound, Position from, Position to);

// The character table's next offset after `character` was chosen.
[[nodiscard]] inline long table_offset(long character) { return character / 128 * 128; }

}  // namespace qe::write

#endif
