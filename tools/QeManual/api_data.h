// The API book's data: the names list and its first-character table, the
// constants of the library's C header, the section keywords, the word scan
// and the line formatter that turns a topic's lines (and help pages' lines)
// into text with inline sequences and links between names.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools/QeManual/help_text.h"

namespace qe::manual {

struct ApiNames {
  std::vector<Text> names;            // sorted, letter case ignored below 255
  std::array<bool, 256> first = {};   // characters that begin a name
  bool empty() const { return names.empty(); }
  // The index of the name, or -1.
  int find(const Text& name) const;
};

// The names of P.con's lines (empty lines stay empty names), sorted.
ApiNames make_api_names(const std::vector<Text>& lines);
// Letter case ignored for characters below 255.
bool api_name_before(const Text& a, const Text& b);

// The names loaded for the current book (none: help pages mark nothing).
ApiNames& current_api();
const std::vector<Text>& api_names();

// The constants of the header's "#define" lines, then the six fixed pairs.
using Constants = std::vector<std::pair<Text, Text>>;
Constants parse_constants(const Text& header);
// The header of the installation ("DEFS/Sarvint9.h", else "INCLUDE/Sarvint9.h");
// `path` gets the one read, or "" without one.
Constants load_constants(const std::string& install_dir, std::string* path);
// The header path as the constant dialog shows it: upper-cased, backslashes.
std::string shown_header_path(const std::string& path);
// The value of a constant, or nullptr.
const Text* constant_value(const Constants& constants, const Text& name);

// A line that is exactly a section keyword (or one of the book's keywords).
bool is_section_keyword(const Text& line, const std::vector<Text>& book_keywords);

// The start of the next word at or after `start`, its end in `*end`; -1 when
// there is none.
int word_scan(const Text& line, size_t start, size_t* end);

// Display modes of the API viewer.
enum : int { kModeNames = 1, kModeTopic = 2, kModeGroups = 3 };

class LineFormatter {
 public:
  const ApiNames* names = nullptr;
  std::vector<Text> keywords;  // the book's "KEYWORD:" entries
  int mode = kModeTopic;
  int body_type = 56;
  int text_colour = 0;
  int resource = -1;  // for icon sequences

  // Formats line `line` of a topic `topic` (nullptr for help pages) at
  // display index `index`; `whole` when the line is a whole source line;
  // `column` lines up the text after "()" and tabs.
  Text format(const Text& line, const Text* topic, int index, bool whole, bool column);
  bool prototype_open() const { return prototype_; }
  void reset() { prototype_ = false; }
  // Only the names of the line become links (a line of a help page).
  Text linked(const Text& line, const Text* topic, bool whole, bool column) const;

 private:
  Text heading(const Text& line) const;
  Text quoted(const Text& line) const;
  Text prototype_line(const Text& line, bool first) const;
  int family() const { return body_type & ~7; }
  bool prototype_ = false;
};

// The program's formatter (names of current_api()).
LineFormatter& current_formatter();
// Formats a help page's line in place: the API names in it become links; a
// line that already holds a link stays as it is.
void format_line(Text& line, const Text& topic, int display_index, bool whole_line, bool column);

}  // namespace qe::manual
