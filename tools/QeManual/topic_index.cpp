#include "tools/QeManual/topic_index.h"

#include <sys/stat.h>

#include <algorithm>

#include "library/Sarvint9.h"

namespace qe::manual {
namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at, bool swapped) {
  const uint32_t le = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  return swapped ? __builtin_bswap32(le) : le;
}
uint16_t get16(const std::vector<uint8_t>& b, size_t at, bool swapped) {
  const uint16_t le = uint16_t(b[at] | b[at + 1] << 8);
  return swapped ? uint16_t(le >> 8 | le << 8) : le;
}

bool read_whole(const std::string& path, std::vector<uint8_t>* out) {
  if (path.empty()) return false;
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return false;
  const long size = qe_get_size(id);
  out->assign(size_t(std::max(0L, size)), 0);
  const bool ok = size >= 0 && (size == 0 || qe_read(id, out->data(), int(size)) == size);
  qe_close(id);
  return ok;
}

bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int id = qe_creatA(path.c_str(), 1536);
  if (id < 0) return false;
  const bool ok = qe_write(id, bytes.data(), int(bytes.size())) == int(bytes.size());
  qe_close(id);
  return ok;
}

void make_dirs(const std::string& dir) {
  for (size_t at = 1; at != std::string::npos && at <= dir.size(); at = dir.find('/', at + 1))
    mkdir(dir.substr(0, at).c_str(), 0700);
  mkdir(dir.c_str(), 0700);
}

std::string dir_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int64_t file_size(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// A character count of P.hlp: 16-bit units for UTF-16 text, else bytes.
int64_t characters_of(const std::string& hlp, int64_t size) {
  std::vector<uint8_t> mark;
  const int id = qe_openA(hlp.c_str(), QE_FILE_READ);
  if (id < 0) return size;
  uint8_t b[2] = {};
  const int n = qe_read(id, b, 2);
  qe_close(id);
  const bool wide = n == 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
  return wide ? size / 2 : size;
}

}  // namespace

std::vector<uint8_t> zuo_bytes(int32_t stamp, const std::vector<int32_t>& positions) {
  std::vector<uint8_t> b;
  b.reserve(4 * (positions.size() + 1));
  put32(b, uint32_t(stamp));
  for (int32_t p : positions) put32(b, uint32_t(p));
  return b;
}

std::vector<uint8_t> que_bytes(const std::vector<std::vector<uint16_t>>& references) {
  std::vector<uint8_t> b;
  for (const auto& r : references) put16(b, uint16_t(r.size()));
  for (const auto& r : references)
    for (uint16_t i : r) put16(b, i);
  return b;
}

bool parse_topic_index(const std::vector<uint8_t>& zuo, const std::vector<uint8_t>* que, size_t count,
                       int64_t hlp_size, int64_t hlp_characters, TopicIndex* out) {
  if (zuo.size() != 4 * (count + 1)) return false;
  // The byte order is the one in which the stamp is the size of P.hlp.
  bool swapped = false;
  if (int64_t(get32(zuo, 0, false)) != hlp_size) {
    if (int64_t(get32(zuo, 0, true)) != hlp_size) return false;
    swapped = true;
  }
  TopicIndex index;
  index.positions.resize(count);
  index.references.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const int32_t p = int32_t(get32(zuo, 4 * (i + 1), swapped));
    if (p < -1 || p > hlp_characters) return false;
    index.positions[i] = p;
  }
  if (que) {
    if (que->size() < 2 * count) return false;
    size_t at = 2 * count;
    for (size_t i = 0; i < count; ++i) {
      const size_t n = get16(*que, 2 * i, swapped);
      if (n == 0) continue;
      if (at + 2 * n > que->size()) return false;
      for (size_t k = 0; k < n; ++k, at += 2) {
        const uint16_t ref = get16(*que, at, swapped);
        if (ref >= count) return false;
        index.references[i].push_back(ref);
      }
    }
  }
  *out = std::move(index);
  return true;
}

TopicIndex build_topic_index(const TextLines& hlp, const std::vector<Text>& names) {
  const size_t n = names.size(), lines = hlp.lines.size();
  TopicIndex index;
  index.positions.assign(n, -1);
  index.references.assign(n, {});
  std::vector<bool> marked(lines);
  for (size_t l = 0; l < lines; ++l) marked[l] = hlp.lines[l].find(kTopicMarker) != Text::npos;
  std::vector<Text> collected(n);
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    const Text& name = names[i];
    if (name.empty()) continue;
    // The name must stand before the marker: a topic line whose description
    // mentions another name is not that name's topic.
    const Text heading = name + kTopicMarker;
    auto is_topic = [&](size_t l) {
      const Text& line = hlp.lines[l];
      return marked[l] && !line.empty() && line[0] == name[0] && line.find(heading) != Text::npos;
    };
    size_t hit = lines;
    for (size_t l = from; l < lines && hit == lines; ++l)
      if (is_topic(l)) hit = l;
    for (size_t l = 0; l < from && hit == lines; ++l)
      if (is_topic(l)) hit = l;
    if (hit == lines) continue;
    from = hit;
    index.positions[i] = int32_t(hlp.positions[hit]);
    // The topic's text up to the next marker line; a topic that runs to the
    // end of the file has none.
    size_t end = hit + 1;
    while (end < lines && !marked[end]) ++end;
    if (end == lines) continue;
    for (size_t l = hit; l < end; ++l) collected[i] += hlp.lines[l];
  }
  for (size_t j = 0; j < n; ++j) {
    if (index.positions[j] >= 0 || names[j].empty() || names[j].find(kTopicMarker) != Text::npos) continue;
    for (size_t l = 0; l < n && l <= 0xFFFF; ++l)
      if (!collected[l].empty() && collected[l].find(names[j]) != Text::npos) index.references[j].push_back(uint16_t(l));
  }
  return index;
}

std::string user_index_base(const std::string& user_dir, const std::string& book_path) {
  const size_t slash = book_path.find_last_of('/');
  const std::string file = slash == std::string::npos ? book_path : book_path.substr(slash + 1);
  const std::string lang_dir = dir_of(book_path);
  const size_t lang_slash = lang_dir.find_last_of('/');
  const std::string language = lang_slash == std::string::npos ? lang_dir : lang_dir.substr(lang_slash + 1);
  const std::string book_dir = dir_of(lang_dir);
  const size_t book_slash = book_dir.find_last_of('/');
  const std::string book = book_slash == std::string::npos ? book_dir : book_dir.substr(book_slash + 1);
  return user_dir + "/Help/" + (book.empty() ? file : book) + "/" + (language.empty() ? "EN" : language) + "/" + file;
}

IndexResult load_topic_index(const std::string& book_path, const std::string& user_base,
                             const std::vector<Text>& names, TopicIndex* out) {
  const std::string hlp = find_help_file(book_path, ".hlp");
  const int64_t size = hlp.empty() ? -1 : file_size(hlp);
  if (size < 0) return IndexResult::failed;
  const int64_t characters = characters_of(hlp, size);
  // The user directory's pair first, then the one beside P.hlp.
  const std::string places[2][2] = {{user_base + ".zuo", user_base + ".que"},
                                    {find_help_file(book_path, ".zuo"), book_path + ".que"}};
  for (const auto& place : places) {
    std::vector<uint8_t> zuo, que;
    if (!read_whole(place[0], &zuo)) continue;
    const bool has_que = read_whole(place[1], &que);
    if (parse_topic_index(zuo, has_que ? &que : nullptr, names.size(), size, characters, out))
      return IndexResult::loaded;
  }
  TextLines lines;
  if (!read_text_lines(hlp, &lines)) return IndexResult::failed;
  *out = build_topic_index(lines, names);
  make_dirs(dir_of(user_base));
  if (write_whole(user_base + ".zuo", zuo_bytes(int32_t(size), out->positions)))
    write_whole(user_base + ".que", que_bytes(out->references));
  return IndexResult::built;
}

bool TopicSections::section(const Text& name, const std::vector<Text>** lines, bool* error) {
  *error = false;
  if (!loaded_name_.empty() && !name.empty() && loaded_name_.find(name) != Text::npos) {
    *lines = &loaded_.lines;
    return true;
  }
  clear();
  const auto& names = *names_;
  const auto it = std::find(names.begin(), names.end(), name);
  if (name.empty() || it == names.end()) return false;
  const size_t i = size_t(it - names.begin());
  if (i >= index_->positions.size() || index_->positions[i] < 0) return false;
  const int64_t at = index_->positions[i];
  int64_t length = -1;
  for (size_t k = i + 1; k < index_->positions.size(); ++k)
    if (index_->positions[k] >= at) {
      length = index_->positions[k] - at;
      break;
    }
  if (length < 1) length = -1;
  if (!read_text_lines(path_ + ".hlp", at, length, &loaded_)) {
    *error = true;
    return false;
  }
  loaded_name_ = name;
  *lines = &loaded_.lines;
  return true;
}

}  // namespace qe::manual
