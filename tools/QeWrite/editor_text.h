// Whole texts into the editor: a loaded file replaces the text, an inserted
// file goes in at a position.
#ifndef QE_TOOLS_QEWRITE_EDITOR_TEXT_H
#define QE_TOOLS_QEWRITE_EDITOR_TEXT_H

#include <string_view>
#include <vector>

#include "tools/QeWrite/editor.h"

namespace qe::write {

// The text of a file inserted into another: 16-bit with a mark in either byte
// order, else plain 8-bit text.
[[nodiscard]] Text inserted_file_text(std::string_view bytes);

// Inserts a file's bytes at `at`, in the mirror and the object; the read runs in insert mode.
int insert_file(Editor& e, Position at, std::string_view bytes);

// A loaded text replaces the mirror; there is nothing left to undo.
void replace_text(Editor& e, const std::vector<Text>& lines);

}  // namespace qe::write

#endif
