// The API book's text files read line by line: byte-order marks, 8-bit text
// through the code page, UTF-8, a part of a file by character position, and
// the position of every line for the topic index. Help files come from
// outside; a file is only ever read, never rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeManual/help_text.h"

namespace qe::manual {

struct TextLines {
  std::vector<Text> lines;
  // Per line: the character position of the line end before it (0 for the
  // file's first line). Characters are the file's units: bytes for 8-bit and
  // UTF-8 text, 16-bit units for UTF-16, the byte-order mark included.
  std::vector<int64_t> positions;
  int64_t characters = 0;  // the file's length in characters
};

// Reads `path` (opened as a help file with its own ".hlp", ".con", ".zuo" or
// ".cla"). With `first` between 1 and the file's length, reading starts at
// character `first` and takes `count` characters (-1: to the end); otherwise
// the whole file. False when the file cannot be opened or read.
bool read_text_lines(const std::string& path, int64_t first, int64_t count, TextLines* out);
inline bool read_text_lines(const std::string& path, TextLines* out) { return read_text_lines(path, 0, -1, out); }

// The extension read_text_lines opens a path with.
std::string reader_extension(const std::string& path);

}  // namespace qe::manual
