// The single-entry search of the original platform (FindFirstFileX,
// FindNextFileX, FindCloseX), walked over a file list of the directory.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/connection/last_error.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/files/files_internal.h"
#include "library/text/text.h"

static_assert(sizeof(qe_find_data) == 592);
static_assert(offsetof(qe_find_data, ftCreationTime) == 4 && offsetof(qe_find_data, ftLastAccessTime) == 12 &&
              offsetof(qe_find_data, ftLastWriteTime) == 20 && offsetof(qe_find_data, nFileSizeHigh) == 28 &&
              offsetof(qe_find_data, nFileSizeLow) == 32 && offsetof(qe_find_data, cFileName) == 44 &&
              offsetof(qe_find_data, cAlternateFileName) == 564);

namespace qe {
namespace {

struct Search {
  std::string dir;  // as the system calls take it
  std::vector<std::u16string> names;
  size_t next = 0;
};

// Handles are checked against this set: a program's stale or made-up handle
// is refused, never followed.
std::set<Search*>& open_searches() {
  static auto* searches = new std::set<Search*>;
  return *searches;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochOffset = 11644473600;

qe_find_time find_time(const timespec& t) {
  const int64_t seconds = static_cast<int64_t>(t.tv_sec) + kEpochOffset;
  const uint64_t ticks =
      seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * 10000000u + static_cast<uint64_t>(t.tv_nsec) / 100;
  return {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

std::u16string lower(std::u16string text) {
  for (auto& u : text) u = static_cast<char16_t>(tolowerW(u));
  return text;
}

bool matches(const std::u16string& name, const std::u16string& lowered_pattern) {
  return _cmpnamW(lower(name).c_str(), lowered_pattern.c_str(), static_cast<int>(lowered_pattern.size())) == 0;
}

// The entry's record; false when it has gone meanwhile or its name is too long.
bool fill(const Search& s, const std::u16string& name, qe_find_data* data) {
  const auto native = utf8_from_utf16(name);
  if (!native || name.size() >= sizeof data->cFileName / sizeof(qe_wchar)) return false;
  const std::string path = s.dir + "/" + *native;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
  std::memset(data, 0, sizeof *data);
  if (S_ISDIR(st.st_mode)) data->dwFileAttributes |= QE_FIND_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) data->dwFileAttributes |= QE_FIND_ATTRIBUTE_READONLY;
  if (!data->dwFileAttributes) data->dwFileAttributes = QE_FIND_ATTRIBUTE_NORMAL;
  data->ftCreationTime = data->ftLastWriteTime = find_time(st.st_mtim);
  data->ftLastAccessTime = find_time(st.st_atim);
  const auto size = static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<uint32_t>(size >> 32);
  data->nFileSizeLow = static_cast<uint32_t>(size);
  std::memcpy(data->cFileName, name.c_str(), (name.size() + 1) * sizeof(qe_wchar));
  return true;
}

bool next_entry(Search& s, qe_find_data* data) {
  while (s.next < s.names.size())
    if (fill(s, s.names[s.next++], data)) return true;
  return false;
}

// The names in `dir` that match: directories first, then files.
bool list_matches(const std::u16string& dir, const std::u16string& pattern, Search* s) {
  const std::u16string wanted = lower(pattern == u"*.*" ? u"*" : pattern);
  const qe_wchar* patterns[] = {wanted.c_str()};
  file_list_entry *dirs = nullptr, *files = nullptr;
  int dir_count = 0, file_count = 0;
  if (qe_get_file_listW(dir.c_str(), patterns, 1, -1, -1, &dirs, &files, &dir_count, &file_count, -1) != 1) {
    if (errno == ENOENT) qe_set_last_error(QE_ERR_PATH_NOT_FOUND);
    return false;
  }
  for (int i = 0; i < dir_count; ++i)
    if (matches(dirs[i].name, wanted)) s->names.emplace_back(dirs[i].name);
  for (int i = 0; i < file_count; ++i) s->names.emplace_back(files[i].name);
  qe_free_file_list(dirs, dir_count);
  qe_free_file_list(files, file_count);
  return true;
}

Search* open_search(void* handle) {
  auto* s = static_cast<Search*>(handle);
  if (open_searches().count(s)) return s;
  qe_set_last_error(QE_ERR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API void* FindFirstFileX(const qe_wchar* path, qe_find_data* data) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(path)) || !_qe_addr_check(reinterpret_cast<intptr_t>(data))) {
    fail(EFAULT);
    return QE_FIND_INVALID;
  }
  const std::u16string whole = path;
  const size_t cut = whole.find_last_of(u"/\\");
  const std::u16string pattern = cut == std::u16string::npos ? whole : whole.substr(cut + 1);
  const std::u16string dir = cut == std::u16string::npos ? u"." : cut == 0 ? u"/" : whole.substr(0, cut);
  if (pattern.empty()) {
    qe_set_last_error(QE_ERR_FILE_NOT_FOUND);
    return QE_FIND_INVALID;
  }
  auto search = std::make_unique<Search>();
  const auto native_dir = native_path(dir.c_str());
  if (!native_dir || !list_matches(dir, pattern, search.get())) return QE_FIND_INVALID;
  search->dir = *native_dir;
  if (!next_entry(*search, data)) {
    qe_set_last_error(QE_ERR_FILE_NOT_FOUND);
    return QE_FIND_INVALID;
  }
  open_searches().insert(search.get());
  return search.release();
}

QE_API int FindNextFileX(void* handle, qe_find_data* data) {
  Search* s = open_search(handle);
  if (!s) return 0;
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(data))) {
    fail(EFAULT);
    return 0;
  }
  if (next_entry(*s, data)) return 1;
  qe_set_last_error(QE_ERR_NO_MORE_FILES);
  return 0;
}

QE_API int FindCloseX(void* handle) {
  Search* s = open_search(handle);
  if (!s) return 0;
  open_searches().erase(s);
  delete s;
  return 1;
}

}  // extern "C"
