// The API book's topic index: for every name the position of its topic in
// P.hlp (P.zuo) and, for the names without a topic, the names whose topic
// text mentions them (P.que). Built from P.hlp when missing or out of date;
// written into the user directory, since an installation is not writable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeManual/text_reader.h"

namespace qe::manual {

// "()" and four blanks: the line that holds it and a name begins the name's topic.
inline const Text kTopicMarker = u"()    ";

struct TopicIndex {
  std::vector<int32_t> positions;                 // per name; -1 without a topic
  std::vector<std::vector<uint16_t>> references;  // per name; empty for names with a topic
};

// The file images, little-endian.
std::vector<uint8_t> zuo_bytes(int32_t stamp, const std::vector<int32_t>& positions);
std::vector<uint8_t> que_bytes(const std::vector<std::vector<uint16_t>>& references);

// Reads a file pair for `count` names. P.zuo is valid at exactly 4 × (count + 1)
// bytes with the stamp equal to `hlp_size` in either byte order (the other
// order swaps both files) and every position inside `hlp_characters`; P.que,
// when given, must hold its counts and indices whole. False when not valid.
bool parse_topic_index(const std::vector<uint8_t>& zuo, const std::vector<uint8_t>* que, size_t count,
                       int64_t hlp_size, int64_t hlp_characters, TopicIndex* out);

// Builds the index from P.hlp's lines (with their positions) for the sorted names.
TopicIndex build_topic_index(const TextLines& hlp, const std::vector<Text>& names);

enum class IndexResult { loaded, built, failed };

// Loads the index of the book at `book_path` (P, without extension) for the
// sorted names: first from `user_base` (.zuo and .que appended), then beside
// P.hlp; else builds it from P.hlp and writes it to `user_base`. `failed`
// when P.hlp cannot be read.
IndexResult load_topic_index(const std::string& book_path, const std::string& user_base,
                             const std::vector<Text>& names, TopicIndex* out);

// Where a book's index files go in the user directory: below
// "Help/<book>/<language>/", the book's own file name.
std::string user_index_base(const std::string& user_dir, const std::string& book_path);

// A topic's section of P.hlp, read with one seek: from the line end before
// the topic up to the next name's position that is not smaller.
class TopicSections {
 public:
  TopicSections(std::string book_path, const std::vector<Text>* names, const TopicIndex* index)
      : path_(std::move(book_path)), names_(names), index_(index) {}
  // The section of `name`: false with nothing loaded when the name has no
  // topic; `*error` set when P.hlp cannot be read.
  bool section(const Text& name, const std::vector<Text>** lines, bool* error);
  void clear() { loaded_name_.clear(), loaded_.lines.clear(); }

 private:
  std::string path_;
  const std::vector<Text>* names_;
  const TopicIndex* index_;
  Text loaded_name_;
  TextLines loaded_;
};

}  // namespace qe::manual
