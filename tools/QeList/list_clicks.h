// What a double click on a list line opens: file-find results, make messages
// and grep results, each as the argument vector of the program to start.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qe {

// File-find input: the trailing lines that begin with an inline icon (code 4)
// name the program for each kind of file; the others are "n:file" results.
struct FileFindList {
  std::vector<std::string> programs;  // icon + program, 8-bit
  std::vector<std::string> shown;     // icon of program n, TAB, file
};

FileFindList read_file_find(const std::vector<std::string>& lines, size_t icon_length);

// The program for a clicked result and the file as one argument of it;
// program line 0, or none matching the icon, means QeWrite.
std::vector<std::string> file_find_command(const FileFindList& list, const std::string& line,
                                           const std::string& directory, size_t icon_length);

struct SourceLine {
  std::string file;
  long line = 0;
};

// "x.c:12:..." names x.c and line 12; nothing without that form.
std::optional<SourceLine> make_message_source(const std::string& raw);
std::vector<std::string> editor_command(const SourceLine& s);

// A grep result line: a header line "<prefix>"file"..." starts each file, the
// lines below it begin with their line number. `search` goes to the editor.
std::optional<std::vector<std::string>> grep_command(const std::vector<std::string>& lines, size_t index,
                                                     size_t icon_length, const std::string& search);

}  // namespace qe
