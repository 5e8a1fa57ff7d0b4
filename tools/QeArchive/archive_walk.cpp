// The directory walk of command-line creation and scripts: entries for the
// files that match, directory entries for the subdirectories met, and, with
// an archive, the files' data.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/files/dirs.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive_internal.h"
#include "tools/QeArchive/script.h"

namespace qe {
namespace {

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The path below base ("" when it is base itself).
std::string relative_to(const std::string& path, const std::string& base) {
  std::string b = base;
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  if (b.empty() || b == ".") return path;
  if (path.compare(0, b.size(), b) == 0 && (path.size() == b.size() || path[b.size()] == '/'))
    return path.size() == b.size() ? "" : path.substr(b.size() + 1);
  return path;
}

int32_t date_word(int year, int month, int day) { return year << 16 | month << 8 | day; }
int32_t time_word(int hour, int minute) { return hour << 8 | minute; }

struct Status {
  int32_t size = 0;
  int mode = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, is_dir = 0;
  bool read(const std::string& path) {
    return qe_getstatA(path.c_str(), &size, &mode, nullptr, nullptr, &year, &month, &day, &hour, &minute,
                       &is_dir) == 0;
  }
};

void add(ArchiveTable& table, const std::string& name, int32_t size, int32_t mode, int32_t date, int32_t time,
         int32_t origin, int32_t stored) {
  archive_entry e{};
  e.path = table.keep(name);
  e.size = size, e.mode = mode, e.date = date, e.time = time, e.origin = origin, e.stored_size = stored;
  table.entries.push_back(e);
}

struct Walk {
  ArchiveSettings& s;
  ArchiveWriter* writer;
  ArchiveTable& out;  // the writer's table when there is a writer
  const std::vector<std::string>& patterns;
  const std::string& base;
  int added = 0;

  // One file: stored when there is an archive, then its entry.
  void file(const std::string& dir, const std::string& name, int32_t size, int32_t mode, int32_t date,
            int32_t time, int flags) {
    const std::string source = join(dir, name);
    std::error_code ec;
    if (!s.skip_file.empty() && std::filesystem::equivalent(source, s.skip_file, ec)) return;
    long stored = 0;
    if (writer) {
      const bool quiet = s.quiet_walk;
      if (!quiet)
        s.interface().print(dir.empty() || dir == "." ? "Add: " + name + " " : "Add: " + dir + "/" + name + " ");
      stored = archive_store_file(*writer, source, size, &mode, -1);
      if (stored < 0) stored = 0;
      const bool compressing = !s.no_compress && !(writer->archive && writer->archive->compression_off());
      char tail[32] = "\n";
      if (compressing && size != 0) std::snprintf(tail, sizeof tail, "(%ld%%)\n", stored * 100 / size);
      if (!quiet) s.interface().print(tail);
    }
    add(out, flags & kWalkPrefix ? source : name, size, mode, date, time, 0,
        int32_t(stored));
    ++added;
  }

  void run(const std::string& dir, int flags, bool* missing) {
    if (flags & kWalkOneFile || (patterns.size() == 1 && !has_wildcard(patterns[0]) && !(flags & kWalkRecurse))) {
      const bool one = flags & kWalkOneFile;
      const std::string path = one ? dir : join(dir, patterns[0]);
      Status st;
      if (!st.read(path) || st.is_dir) {
        if (missing) *missing = true;
        return;
      }
      const size_t slash = path.find_last_of('/');
      const std::string parent = !one ? dir : slash == std::string::npos ? "" : path.substr(0, slash);
      file(parent, one ? qez::last_element(path) : patterns[0], st.size, st.mode, date_word(st.year, st.month, st.day),
           time_word(st.hour, st.minute), flags);
      return;
    }
    std::vector<const char*> pats;
    for (const auto& p : patterns) pats.push_back(p.c_str());
    file_list_entryA *dirs = nullptr, *files = nullptr;
    int nd = 0, nf = 0;
    const std::string listed = dir.empty() ? "." : dir;
    if (qe_get_file_listA(listed.c_str(), pats.data(), int(pats.size()), -1, -1, flags & kWalkRecurse ? &dirs : nullptr,
                          &files, &nd, &nf, -1) != 1)
      return;
    if (!dirs) nd = 0;
    // The directory's own order differs between file systems; names keep it stable.
    auto by_name = [](const void* a, const void* b) {
      return std::strcmp(static_cast<const file_list_entryA*>(a)->name, static_cast<const file_list_entryA*>(b)->name);
    };
    if (nf > 1) qe_sort(files, nf, int(sizeof *files), by_name);
    if (nd > 1) qe_sort(dirs, nd, int(sizeof *dirs), by_name);
    const std::string name = qez::last_element(dir);
    Status own;
    if ((flags & kWalkOwnEntry) && !s.base_given && !name.empty() && name[0] != '.' && (nf > 0 || nd > 0) &&
        own.read(dir))
      add(out, relative_to(dir, base), 0, own.mode | kModeDirectory,
          date_word(own.year, own.month, own.day), time_word(own.hour, own.minute), 0, 0);
    for (int i = 0; i < nf; ++i) file(dir, files[i].name, files[i].size, files[i].mode, files[i].date, files[i].time, flags);
    for (int i = 0; i < nd; ++i) {
      const std::string sub = join(dir, dirs[i].name);
      // A link to a directory may lead back up the tree: it is not followed.
      std::error_code ec;
      if (std::filesystem::is_symlink(std::filesystem::symlink_status(sub, ec))) continue;
      add(out, relative_to(sub, base), 0, dirs[i].mode | kModeDirectory, dirs[i].date,
          dirs[i].time, 1, 0);
      run(sub, flags & ~kWalkOwnEntry, nullptr);
    }
    qe_free_file_list(files, nf);
    qe_free_file_list(dirs, nd);
  }
};

}  // namespace

int archive_walk(ArchiveSettings& s, ArchiveWriter* writer, ArchiveTable& table, const std::string& directory,
                 const std::vector<std::string>& patterns, int flags, const std::string& base, bool* missing) {
  // A name with a NUL byte names nothing the file system has.
  bool nul = directory.find('\0') != std::string::npos;
  for (const std::string& p : patterns) nul = nul || p.find('\0') != std::string::npos;
  if (nul) {
    if (missing) *missing = true;
    return 0;
  }
  Walk walk{s, writer, writer ? writer->table : table, patterns, base};
  walk.run(directory, flags, missing);
  return walk.added;
}

}  // namespace qe
