#include "tools/QeWrite/editor_text.h"

namespace qe::write {

Text inserted_file_text(std::string_view bytes) {
  Text out;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    const bool swapped = byte(0) == 0xFE;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(swapped ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i)));
    return out;
  }
  // Plain 8-bit text: each byte is its own code.
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

int insert_file(Editor& e, Position at, std::string_view bytes) {
  const Text text = inserted_file_text(bytes);
  if (at.line < 0 || at.line >= e.table.count || at.column < 0) return -1;
  const int mode = e.insert_mode;
  e.insert_mode = 1;
  object_insert(e, at.line, at.column, text);
  const int r = insert_text(e, at.line, at.column, text);
  e.insert_mode = mode;
  return r;
}

void replace_text(Editor& e, const std::vector<Text>& lines) {
  set_all_lines(e.table, lines);
  e.cursor = {-1, -1};
  e.journal.clear();
  if (e.journal_changed) e.journal_changed(e, false);
}

}  // namespace qe::write
