// Encodings of a resource's companion text files (.txt, .hin): detection,
// the conversion after the server has written them, and the list offered in
// file selections.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe::resed {

struct encoding_entry {
  int32_t text;               // text of the QeLanguage pool with the description
  int32_t icon;               // flag icon of the QeLanguage pool, -1 none
  char name[16];              // as handed to qe_set_encoding
  char16_t description[66];   // default, replaced by the localised text
};

constexpr int kEncodingCount = 18;

// The program-wide table; encoding_list_build reorders entries 3 ... 17.
encoding_entry* encoding_table();

// Name of the encoding of "<path>.<ending>" (a trailing ".rsc" dropped):
// "unicode", "utf-8", the word of its "Encoding:" line or "ascii"; "" when
// the file cannot be read.
std::string text_file_encoding(const std::string& path, const std::string& ending);

// Rewrites "<path>.<ending>" written by the server as UTF-16 in `encoding`.
// 1 rewritten, 0 left alone (already 8-bit, or UTF-16 kept), -1 when the file
// cannot be read or rewritten or has no header box (the old file stays whole).
int text_file_reencode(const std::string& path, const std::string& ending, const std::string& encoding);

struct encoding_list {
  std::vector<std::u16string> lines;  // one per table entry
  int preselect = 0;                  // last entry named like the given name
};
encoding_list encoding_list_build(const std::string& name);

// Hands the list to the next file selection as its extra selection.
void encoding_list_offer(const std::string& name);

// The name of entry `index` of the table, "" outside it.
std::string encoding_table_name(int index);

}  // namespace qe::resed
