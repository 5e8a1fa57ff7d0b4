// QeList's command line: hex-coded arguments, the options and the command
// built from "-e"'s words.
#pragma once
#include <string>
#include <vector>

namespace qe {

// "feff" followed by four hex digits per UTF-16 unit; other characters in a
// group count as 0 and a short last group is read as far as it goes. Any
// other argument comes back as its 8-bit text, widened.
std::u16string decode_list_argument(const std::string& arg);
std::string narrow_utf8(const std::u16string& text);

struct ListCommand {
  std::string command;
  std::string caption;
  bool make_mode = false;
};

// Joins the words; make gets " -j 4" when more words follow, the caption
// names make's target and leaves "-f" out.
ListCommand build_list_command(const std::vector<std::string>& words);

enum class ListMode { Plain, Grep, FileFind };

struct ListOptions {
  bool usage = false;
  std::string path;  // argument 1
  ListCommand command;
  std::string caption;  // from "-m="
  ListMode mode = ListMode::Plain;
  std::string module;
  std::string search;
  std::string directory;
};

// Reads the arguments after the program name, in order.
ListOptions parse_list_options(const std::vector<std::string>& args);

// The window's caption; `language` 0 gives the German words.
std::string list_caption(const ListOptions& options, int language);

}  // namespace qe
