// The help page language: reading help files, inline sequences, line levels,
// tags, page commands and the cover keys. Help files come from outside: every
// scan is bounded by the text's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qe::manual {

using Text = std::u16string;

constexpr char16_t kHalfSpace = 0x303F;  // drawn as a blank half the font height wide
constexpr char16_t kControl = 0xFFFF;    // control sequence: type, colour, height follow
constexpr char16_t kIconMark = 4;        // icon sequence: seven codes follow
constexpr size_t kControlLength = 4;
constexpr size_t kIconLength = 8;
constexpr size_t kMaxKeywords = 100;
constexpr int kIconPool = 253;

// Length of the inline sequence at `at` (0 when none starts there); a
// sequence cut by the text's end counts up to the end.
size_t inline_length(const Text& text, size_t at);
// A control sequence of a font type with its attribute bits, a text colour
// and a height (below 8: unchanged); the background is left as it is.
Text control_sequence(int type, int colour, int height);
// An icon sequence for an icon of the resource's icon pool.
Text icon_sequence(int resource, int icon);
// The icon number of the icon sequence at `at`, or -1.
int icon_of(const Text& text, size_t at);
// The font type of the control sequence at `at`.
int control_type(const Text& text, size_t at);
// The font height of the control sequence at `at`, or -1 when it keeps the height.
int control_height(const Text& text, size_t at);
// The text without its inline sequences.
Text plain(const Text& text);

bool is_line_end(char16_t c);
bool is_blank(char16_t c);  // blank or tab

// Help file bytes as 16-bit text: a byte order mark selects UTF-16 in either
// order (the mark is dropped), anything else is 8-bit text.
Text decode_help_bytes(const std::vector<uint8_t>& bytes);
// Opens a help file: the name with the extension, without its last
// directory, with "EN" for its last directory, and without the directory
// before the file name. The file id of the first that opens and is not empty,
// or -1.
int open_help_file(const std::string& name, const std::string& extension);
// The path open_help_file opens, or "" when none.
std::string find_help_file(const std::string& name, const std::string& extension);
// Reads a help text whole (the name's own extension, else ".hlp").
bool read_help_text(const std::string& name, Text* out);

// Line levels: 0 body text, 1..5 headings, 8 keyword lines, 9 tags only.
// `line` is one line without its end. With `fix`, a heading's number is
// followed by a single blank, in place.
int line_level(Text& line, const std::vector<Text>& keywords, bool fix);
inline int line_level(const Text& line, const std::vector<Text>& keywords) {
  Text copy = line;
  return line_level(copy, keywords, false);
}
// The line that starts at `at` (up to CR, LF or the end).
Text line_at(const Text& text, size_t at);
// Where the next line after `at` starts (CR LF counted once).
size_t next_line(const Text& text, size_t at);

// Tags: 1 "<b>", 2 "</b>", 3 "<a href=", 4 "</a>", 5 "<a name=".
struct Tag {
  int kind = 0;
  size_t end = 0;  // just after the '>' (or the text's end)
  Text href, target, name, index;
};
// The tag at `at` (text[at] == '<'), or false for ordinary text.
bool parse_tag(const Text& text, size_t at, Tag* tag);

// Page commands after a '|'.
enum class Command { none, bitmap, font, text, point, caption, keyword, hyperlink, bookname, color };
struct PageCommand {
  Command kind = Command::none;
  Text body;       // from after the '|' to the end (at most kMaxCommand)
  size_t end = 0;  // after the consumed ending character
};
constexpr size_t kMaxCommand = 1024;
bool parse_command(const Text& text, size_t at, PageCommand* command);
bool contains(const Text& text, const char* word);
size_t find(const Text& text, const char* word, size_t from = 0);

// The cover keys of a cover text.
struct CoverKeys {
  Text caption, bookname;
  std::vector<Text> keywords;
};
CoverKeys parse_cover_keys(const Text& text);

Text to_text(const std::string& s);  // 8-bit (Latin-1) to 16-bit
std::string to_utf8(const Text& s);

}  // namespace qe::manual
