// The resource text files: ".txt" (translatable texts under keys), ".def"
// (tree and object names) and ".hin" (dialogue text); their decoding, keyed
// matching, header box and writers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// A text file's bytes as UTF-16 beginning with 0xFEFF: byte-order marks
// (either order), UTF-8 with its mark, an "Encoding:" entry inside the header
// box naming "utf-8" or a code table, else one unit per byte. Room for a
// terminator behind `units`; free with qe_free. Null without memory.
char16_t* decode_text_buffer(const uint8_t* data, int32_t size, int32_t* units);

// "%c%06ld" (letter and number), or with an entry "%c%06ld/%ld".
std::string format_text_key(char letter, long number, long entry = -1);

// The eight 80-character lines of the header box, each with CR LF, as UTF-16
// little-endian bytes behind a byte-order mark.
void write_header_box(std::vector<uint8_t>& out, const char* file_name, const char* title, long edition,
                      long format);
// A line of UTF-16 text with CR LF (LF alone when `lf_only`).
void write_text_line(std::vector<uint8_t>& out, const char16_t* text, size_t length, bool lf_only = false);

// Matches the keyed lines of a decoded .txt text (LF lines) to the texts of
// the current resource's trees, pools and tables; the header words give the
// counts. 0; -1 with error 29 when the file has no key line. Counts that
// differ from the header leave error 8 in the error word.
int32_t assign_keyed_texts(const char16_t* text, int32_t units, const int32_t* header);
// Names from a .def text (LF lines): tree slots, then object-name slots.
// 0; -1 with the error word set when lines are missing.
int32_t read_def_names(const char* text, int32_t length);
// Every slot gets "%s_%ld" with `prefix` and its number.
void make_default_names(char** table, int32_t count, const char* prefix);

// The three writers for the current resource; `path` without extension.
[[nodiscard]] bool write_def_file(const std::string& path);
[[nodiscard]] bool write_txt_file(const std::string& path, long format, long edition);
[[nodiscard]] bool write_hin_file(const std::string& path, long format, long edition, const char* own_name);

// Path helpers: '\' to '/'; the last ';'-separated item; a trailing ".rsc"
// (after the last '/') cut.
std::string path_to_slashes(std::string path);
std::string last_list_item(const std::string& list);
std::string strip_rsc_ext(std::string path);

}  // namespace qe
