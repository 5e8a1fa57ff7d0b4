// Selecting several files: the file manager answers "FSEL:" and the name of a
// list file (16-bit, the directory and then one name a line).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/desktop/file_selector.h"
#include "library/files/files.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"

namespace qe {
namespace {

constexpr size_t kAnswerUnits = 5000;

std::optional<std::u16string> read_list_file(const std::u16string& path) {
  const int id = qe_openW(path.c_str(), QE_FILE_READ);
  if (id < 0) return std::nullopt;
  const long size = qe_get_size(id);
  std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
  const bool whole = size >= 0 && (size == 0 || qe_read(id, bytes.data(), int(size)) == size);
  qe_close(id);
  if (!whole) return std::nullopt;
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += char16_t(bytes[i] | bytes[i + 1] << 8);
  return text;
}

std::vector<std::u16string> lines_of(const std::u16string& text) {
  std::vector<std::u16string> out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = std::min(text.find(u'\n', at), text.size());
    std::u16string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
    at = end + 1;
  }
  return out;
}

void put(qe_wchar* dst, const std::u16string& s) { std::copy(s.c_str(), s.c_str() + s.size() + 1, dst); }

// The chosen entries; the directory goes to `directory` when given.
std::optional<std::vector<std::u16string>> entries_of(const std::u16string& answer, qe_wchar* directory) {
  if (!answer.starts_with(u"FSEL:")) {
    if (!directory) return std::vector<std::u16string>{answer};
    const size_t slash = answer.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0) {
      put(directory, u"");
      return std::vector<std::u16string>{answer};
    }
    put(directory, answer.substr(0, slash));
    return std::vector<std::u16string>{answer.substr(slash + 1)};
  }
  const std::u16string file = answer.substr(5);
  const auto text = read_list_file(file);
  if (!text) return std::nullopt;
  qe_unlinkW(file.c_str());
  std::vector<std::u16string> lines = lines_of(*text);
  if (lines.empty()) return std::vector<std::u16string>{};
  const std::u16string dir = lines.front();
  lines.erase(lines.begin());
  if (directory) put(directory, dir.substr(0, kAnswerUnits - 1));
  else
    for (auto& name : lines) name = dir + u"/" + name;
  return lines;
}

template <typename C>
C** new_list(const std::vector<std::u16string>& entries) {
  auto** list = static_cast<C**>(qe_calloc(long(std::max<size_t>(entries.size(), 1)), sizeof(C*)));
  for (size_t i = 0; list && i < entries.size(); ++i) {
    auto* t = static_cast<C*>(qe_alloc(long(sizeof(C) * (entries[i].size() + 1))));
    if (!t) continue;
    // The 8-bit form takes the low byte of each unit.
    for (size_t k = 0; k < entries[i].size(); ++k) t[k] = C(entries[i][k]);
    list[i] = t;
  }
  return list;
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API qe_wchar** qe_fsel_multiW(const qe_wchar* config, const qe_wchar* start, const void* filters, int count,
                                 int flags, qe_wchar* directory, int* n) {
  if (n) *n = 0;
  std::vector<qe_wchar> answer(std::max<size_t>(kAnswerUnits, size_t(qe_sizeof_data()) / 2 + 1), 0);
  const int r = qe_fselW(config, start, filters, count, answer.data(), flags);
  if (r == -1 || r == 0) return nullptr;
  answer[kAnswerUnits - 1] = 0;
  const auto entries = entries_of(answer.data(), directory);
  if (!entries) return nullptr;
  if (n) *n = int(entries->size());
  return new_list<qe_wchar>(*entries);
}

QE_API char** qe_fsel_multiA(const char* config, const char* start, const void* filters, int count, int flags,
                             char* directory, int* n) {
  if (n) *n = 0;
  qe_wchar* config16 = config ? alloc_wcs_from_ansi(config) : nullptr;
  qe_wchar* start16 = start ? alloc_wcs_from_ansi(start) : nullptr;
  qe_wchar* single = nullptr;
  qe_wchar** array = nullptr;
  if (filters && count != 0) convert_list_from_ansi(filters, count == 1 ? -1 : count, &single, &array);
  std::vector<qe_wchar> dir(kAnswerUnits, 0);
  int got = 0;
  qe_wchar** wide = qe_fsel_multiW(config16, start16, count > 1 ? static_cast<const void*>(array) : single, count,
                                   flags, directory ? dir.data() : nullptr, &got);
  char** list = nullptr;
  if (wide) {
    std::vector<std::u16string> entries;
    for (int i = 0; i < got; ++i) entries.push_back(wide[i] ? wide[i] : u"");
    list = new_list<char>(entries);
    qe_free_list(wide, got);
    if (directory)
      for (size_t k = 0; k < kAnswerUnits; ++k)
        if (!(directory[k] = char(dir[k]))) break;
    if (n) *n = got;
  }
  qe_free(config16);
  qe_free(start16);
  qe_free(single);
  if (array) qe_free_list(array, count);
  return list;
}

}  // extern "C"
