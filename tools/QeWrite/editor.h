// The editor's state: the mirror of the text object, its cursor and modes, and
// the journal that undoes edits. Every mirror operation also keeps the text
// object in step where the object does not follow by itself.
#ifndef QE_TOOLS_QEWRITE_EDITOR_H
#define QE_TOOLS_QEWRITE_EDITOR_H

#include <cstdint>
#include <deque>

#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/line_table.h"

namespace qe::write {

enum class JournalKind : int32_t {
  line_deleted,
  word_deleted,
  line_replaced,
  block_deleted,
  block_moved_out,
  text_inserted,
  char_overwritten,
  char_deleted,
  cluster_deleted,
  lines_joined,
  lines_unindented,
  lines_indented,
};

// Lines and columns are 32-bit: the journal never leaves memory, and 16 bits
// would undo the wrong line in long files.
struct JournalEntry {
  JournalKind kind{};
  int32_t line = 0;
  int32_t column = 0;
  int32_t value = 0;
  Text text;
};

inline constexpr int kJournalSize = 400;
inline constexpr int kJournalDrop = 100;

// The server's text object the mirror follows; tree < 0 means none (requests are skipped).
struct TextObject {
  int tree = -1;
  int object = -1;
  int margin = -1;  // the margin object scrolled with the text, -1 without one
};

inline constexpr int kLineDistance = 2;
inline constexpr int kComplexLineDistance = 6;

struct Editor {
  LineTable table;
  TextObject target;
  Position cursor{-1, -1};  // -1: read again from the object before use
  int insert_mode = 1;
  bool complex_script = false;
  bool undo_running = false;
  ColourScheme colours;
  std::deque<JournalEntry> journal;
  // Called after every change of the journal (the undo controls follow it).
  void (*journal_changed)(Editor& editor, bool has_entries) = nullptr;
};

void editor_init(Editor& e);
void editor_finish(Editor& e);

// Mirror operations; each returns -1 for a line outside 0..count-1 or a negative
// column or count, else 0.
int insert_text(Editor& e, int32_t line, int32_t column, TextView text);
int line_break(Editor& e, int32_t line, int32_t column);
int delete_char(Editor& e, int32_t line, int32_t column);
// `send`: the object is not joining by itself, tell it.
int join_lines(Editor& e, int32_t line, int32_t column, bool send);
int delete_word_right(Editor& e, int32_t line, int32_t column);
int delete_line(Editor& e, int32_t line);
enum class RangeUse { internal, user_selection, move_out };
int delete_range(Editor& e, Position from, Position to, RangeUse use);
enum class BlockOp { copy, move };
// Copies or moves the selection [from, to) to `cursor`, in the mirror and the object.
int block_transfer(Editor& e, Position from, Position to, Position cursor, BlockOp op);
// Where a moved block goes once it is taken out of the mirror.
[[nodiscard]] Position move_target(Position from, Position to, Position cursor);
int unindent_lines(Editor& e, int32_t first, int32_t n);
int indent_lines(Editor& e, int32_t first, int32_t n);

enum class CursorKey { right, left, home, end, up, down, page_up, page_down };
// Follows the object's cursor locally before the key reaches the object.
void track_cursor(Editor& e, CursorKey key);

// The journal.
void record(Editor& e, JournalKind kind, int32_t line, int32_t column, int32_t value, Text text = {});
// Undoes the newest step; 0 when there was nothing to undo, 1 otherwise.
int undo(Editor& e);

// Requests to the text object (skipped without one).
void object_change(const Editor& e, int op, int a, int b, const qe_wchar* text);
void object_change_8bit(const Editor& e, int op, int a, int b, const char* text);
void object_key(const Editor& e, int32_t key);
// Inserts a text that may hold line breaks, a final one included.
void object_insert(const Editor& e, int32_t line, int32_t column, TextView text);
void object_set_cursor(const Editor& e, int32_t line, int32_t column);
// The margin object scrolls as the text (nothing without one).
void margin_follows(const Editor& e);
void object_set_insert_mode(const Editor& e, bool on);
void object_line_distance(const Editor& e);

}  // namespace qe::write

#endif
