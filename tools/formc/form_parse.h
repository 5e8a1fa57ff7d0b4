// Reading a form description: the text is checked whole (UTF-8, nesting,
// keys, numbers, references, files) before anything is built from it.
#pragma once
#include <string>
#include <vector>

#include "form_model.h"

namespace qe::formc {

struct ParseResult {
  bool ok = false;
  std::string error;  // "file:line:column: message"
  Form form;
};

// `file` names the description in messages and is the base of its relative
// file names; `text` is its content. A relative file name not found beside
// the description is looked for in the `search` folders, in their order.
ParseResult parse_form(const std::string& file, const std::string& text, const std::vector<std::string>& search = {});

// Reads the file and parses it; a file that cannot be read is an error too.
ParseResult parse_form_file(const std::string& file, const std::vector<std::string>& search = {});

// The type number of an object type name ("text", "button", ...), or of a
// number; -100 when it is neither.
int type_from_name(const std::string& word);
// The name the description uses for a type, or its number.
std::string type_name(int type);

}  // namespace qe::formc
