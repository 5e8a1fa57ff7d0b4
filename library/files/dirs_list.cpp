// Directory listings with name patterns and a date filter.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <ctime>
#include <memory>
#include <vector>

#include "library/files/dirs.h"
#include "library/files/dirs_internal.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/text/text.h"

static_assert(sizeof(file_list_entry) == sizeof(file_list_entryA));
static_assert(offsetof(file_list_entry, name) == offsetof(file_list_entryA, name));
static_assert(offsetof(file_list_entry, second) == offsetof(file_list_entryA, second));
static_assert(offsetof(file_list_entry, time) == offsetof(file_list_entryA, time));

namespace qe {

namespace {

constexpr int kListStep = 100;

// A growing list of entries in the checked heap; frees itself unless released.
class EntryList {
 public:
  EntryList() = default;
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;
  ~EntryList() { qe_free_file_list(items_, count_); }

  [[nodiscard]] bool add(const file_list_entry& entry) {
    if (count_ == capacity_) {
      const long old_bytes = static_cast<long>(capacity_) * static_cast<long>(sizeof(file_list_entry));
      void* grown =
          qe_realloc(items_, old_bytes, old_bytes + kListStep * static_cast<long>(sizeof(file_list_entry)));
      if (!grown) return false;
      items_ = static_cast<file_list_entry*>(grown);
      capacity_ += kListStep;
    }
    items_[count_++] = entry;
    return true;
  }
  int count() const { return count_; }
  file_list_entry* release() {
    file_list_entry* out = items_;
    items_ = nullptr;
    count_ = capacity_ = 0;
    return out;
  }

 private:
  file_list_entry* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

std::u16string lower(const qe_wchar* text) {
  std::u16string out(text);
  for (auto& u : out) u = static_cast<char16_t>(tolowerW(u));
  return out;
}

void date_and_time(time_t when, int32_t* date, int32_t* time_word) {
  std::tm tm{};
  if (!localtime_r(&when, &tm)) {
    *date = 0;
    *time_word = 0;
    return;
  }
  *date = (tm.tm_year + 1900) * 65536 + (tm.tm_mon + 1) * 256 + tm.tm_mday;
  *time_word = tm.tm_hour * 256 + tm.tm_min;
}

// date or time -1: no filter; date >= 0: not earlier; date < 0: not later.
bool passes_date_filter(int32_t date, int32_t time_word, int filter_date, int filter_time) {
  if (filter_date == -1 || filter_time == -1) return true;
  if (filter_date >= 0)
    return date > filter_date || (date == filter_date && time_word >= filter_time);
  const int32_t limit_date = filter_date & 0x7fffffff, limit_time = filter_time & 0x7fffffff;
  return date < limit_date || (date == limit_date && time_word <= limit_time);
}

bool is_directory_at(int dir_fd, const dirent* d) {
  if (d->d_type == DT_DIR) return true;
  if (d->d_type != DT_UNKNOWN && d->d_type != DT_LNK) return false;
  struct stat st;
  return ::fstatat(dir_fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool is_dot_or_dotdot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Whether the directory `name` inside dir_fd holds a directory of its own.
bool has_subdirectories(int dir_fd, const char* name) {
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DirHandle dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* d = ::readdir(dir.get()))
    if (!is_dot_or_dotdot(d->d_name) && is_directory_at(fd, d)) return true;
  return false;
}

void clear_outputs(file_list_entry** directories, file_list_entry** files, int* directory_count, int* file_count) {
  if (directories) *directories = nullptr;
  if (files) *files = nullptr;
  if (directory_count) *directory_count = 0;
  if (file_count) *file_count = 0;
}

}  // namespace

}  // namespace qe

using namespace qe;

extern "C" {

QE_API void qe_free_file_list(void* list, int count) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(list))) return;
  auto* entries = static_cast<file_list_entry*>(list);
  for (int i = 0; i < count; ++i) {
    qe_free(entries[i].name);
    qe_free(entries[i].second);
  }
  qe_free(list);
}

QE_API int qe_get_file_listW(const qe_wchar* path, const qe_wchar* const* patterns, int pattern_count, int date,
                             int time, file_list_entry** directories, file_list_entry** files,
                             int* directory_count, int* file_count, int subdir_check) {
  clear_outputs(directories, files, directory_count, file_count);
  auto native = native_path(path);
  if (!native) return -1;
  if (native->empty()) native->push_back('/');  // the empty path is the root

  std::vector<std::u16string> wanted;
  if (pattern_count > 0 && !_qe_addr_check(reinterpret_cast<intptr_t>(patterns))) return fail(EFAULT);
  for (int i = 0; i < pattern_count; ++i) {
    if (!_qe_addr_check(reinterpret_cast<intptr_t>(patterns[i]))) return fail(EFAULT);
    if (patterns[i][0]) wanted.push_back(lower(patterns[i]));
  }

  DirHandle dir(::opendir(native->c_str()));
  if (!dir) return fail(errno);
  const int dir_fd = ::dirfd(dir.get());
  // Looking into every directory of a network file system is slow: there
  // each directory is taken to hold some.
  bool assume_subdirs = false;
  if (subdir_check >= 0)
    if (auto resolved = resolved_path(*native))
      if (auto m = mount_of(read_mounts(), *resolved)) assume_subdirs = is_network_fs(m->type);

  EntryList dirs, plain;
  errno = 0;
  while (const dirent* d = ::readdir(dir.get())) {
    if (is_dot_or_dotdot(d->d_name)) continue;
    // A name that is no UTF-8 has no 16-bit form that would name this file.
    auto name = wide_from_native(d->d_name);
    if (!name) continue;
    struct stat st;
    if (::fstatat(dir_fd, d->d_name, &st, 0) != 0 && ::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    const bool is_dir = S_ISDIR(st.st_mode);
    file_list_entry e{};
    e.kind = is_dir ? QE_LIST_DIRECTORY : QE_LIST_FILE;
    e.mode = QE_FILE_READ | QE_FILE_WRITE;
    if (is_dir) e.mode |= QE_FILE_DIRECTORY;
    else if (st.st_mode & S_IXUSR) e.mode |= QE_FILE_EXECUTE;
    if (!(st.st_mode & S_IWUSR)) e.mode &= ~QE_FILE_WRITE;
    e.size = static_cast<int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
    date_and_time(st.st_mtime, &e.date, &e.time);

    if (is_dir) {
      if (subdir_check >= 0 && (assume_subdirs || has_subdirectories(dir_fd, d->d_name)))
        e.mode |= QE_FILE_HAS_SUBDIRS;
    } else {
      const std::u16string lowered = lower(name->c_str());
      bool matched = false;
      for (const auto& p : wanted)
        if (_cmpnamW(lowered.c_str(), p.c_str(), static_cast<int>(p.size())) == 0) {
          matched = true;
          break;
        }
      if (!matched || !passes_date_filter(e.date, e.time, date, time)) continue;
    }
    e.name = wcs_alloc_string(name->c_str());
    if (!e.name || !(is_dir ? dirs : plain).add(e)) {
      qe_free(e.name);
      return fail(ENOMEM);
    }
  }

  if (directory_count) *directory_count = dirs.count();
  if (file_count) *file_count = plain.count();
  if (directories) *directories = dirs.release();
  if (files) *files = plain.release();
  return 1;
}

QE_API int qe_get_file_listA(const char* path, const char* const* patterns, int pattern_count, int date,
                             int time, file_list_entryA** directories, file_list_entryA** files,
                             int* directory_count, int* file_count, int subdir_check) {
  auto* wide_dirs = reinterpret_cast<file_list_entry**>(directories);
  auto* wide_files = reinterpret_cast<file_list_entry**>(files);
  clear_outputs(wide_dirs, wide_files, directory_count, file_count);
  auto wide = wide_path(path);
  if (!wide) return -1;
  std::vector<std::u16string> texts;
  if (pattern_count > 0 && !_qe_addr_check(reinterpret_cast<intptr_t>(patterns))) return fail(EFAULT);
  for (int i = 0; i < pattern_count; ++i) {
    auto p = wide_path(patterns[i]);
    if (!p) return -1;
    texts.push_back(std::move(*p));
  }
  std::vector<const qe_wchar*> wide_patterns;
  for (const auto& t : texts) wide_patterns.push_back(t.c_str());

  int counts[2] = {0, 0};
  file_list_entry* lists[2] = {nullptr, nullptr};
  if (qe_get_file_listW(wide->c_str(), wide_patterns.data(), static_cast<int>(wide_patterns.size()), date, time,
                        wide_dirs ? &lists[0] : nullptr, wide_files ? &lists[1] : nullptr, &counts[0], &counts[1],
                        subdir_check) != 1)
    return -1;
  // The 8-bit texts get blocks of their own: in UTF-8 a text may need more
  // bytes than its 16-bit form had.
  bool failed = false;
  for (int l = 0; l < 2; ++l)
    for (int i = 0; i < counts[l] && lists[l]; ++i) {
      file_list_entry& e = lists[l][i];
      char* narrow = failed ? nullptr : qe_alloc_mb_filename_from_wcs(e.name);
      qe_free(e.name);
      e.name = reinterpret_cast<qe_wchar*>(narrow);
      failed = failed || !narrow;
    }
  if (failed) {
    qe_free_file_list(lists[0], counts[0]);
    qe_free_file_list(lists[1], counts[1]);
    return fail(ENOMEM);
  }
  if (directories) *directories = reinterpret_cast<file_list_entryA*>(lists[0]);
  if (files) *files = reinterpret_cast<file_list_entryA*>(lists[1]);
  if (directory_count) *directory_count = counts[0];
  if (file_count) *file_count = counts[1];
  return 1;
}

}  // extern "C"
