// Putting a script archive's entries in order: sorted by destination, equal
// destinations merged, and a directory entry before the files of every level
// of the destination tree.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/files/dirs.h"
#include "tools/QeArchive/script.h"

namespace qe {
namespace {

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

// A directory sorts by its path, a file by its destination directory.
const char* sort_text(const archive_entry& e) {
  const char* t = is_directory(e) ? e.path : e.dest_dir;
  return t ? t : "";
}

size_t slashes(const char* s) {
  size_t n = 0;
  for (; *s; ++s) n += *s == '/';
  return n;
}

int compare_names(const archive_entry& a, const archive_entry& b) {
  return std::strcmp(a.dest_name ? a.dest_name : "", b.dest_name ? b.dest_name : "");
}

int destination_order(const void* pa, const void* pb) {
  const archive_entry& a = *static_cast<const archive_entry*>(pa);
  const archive_entry& b = *static_cast<const archive_entry*>(pb);
  const char* x = sort_text(a);
  const char* y = sort_text(b);
  if (is_directory(a) && is_directory(b)) return strcasecmp(x, y);
  if (!*x || !*y) return *x ? 1 : *y ? -1 : compare_names(a, b);
  const size_t lx = std::strlen(x), ly = std::strlen(y);
  if (lx < ly && slashes(x) < slashes(y) && strncasecmp(x, y, lx) == 0) return -1;
  if (ly < lx && slashes(y) < slashes(x) && strncasecmp(x, y, ly) == 0) return 1;
  const int r = strcasecmp(x, y);
  return r ? r : compare_names(a, b);
}

bool same_destination(const archive_entry& a, const archive_entry& b) {
  auto eq = [](const char* p, const char* q) { return std::strcmp(p ? p : "", q ? q : "") == 0; };
  return eq(a.dest_dir, b.dest_dir) && eq(a.dest_name, b.dest_name);
}

// The levels of a directory path: "a", "a/b", "a/b/c".
std::vector<std::string> levels(const std::string& dir) {
  std::vector<std::string> out;
  for (size_t at = 0; at <= dir.size(); ++at)
    if (at == dir.size() || dir[at] == '/') {
      if (at > 0) out.push_back(dir.substr(0, at));
    }
  return out;
}

}  // namespace

void script_order(archive_rec& a) {
  auto& entries = a.entries.entries;
  if (entries.size() > 1) qe_sort(entries.data(), int(entries.size()), int(sizeof(archive_entry)), destination_order);
  // Neighbours with one destination are one entry: the later one stays.
  std::vector<archive_entry> merged;
  for (const archive_entry& e : entries) {
    if (!merged.empty() && !is_directory(e) && !is_directory(merged.back()) && same_destination(merged.back(), e)) {
      const uint16_t flags = merged.back().view_flags;
      merged.back() = e;
      if (flags & kViewShown) merged.back().view_flags = flags;
      continue;
    }
    merged.push_back(e);
  }
  // A directory made again keeps how the window showed it.
  std::map<std::string, uint16_t> shown;
  for (const archive_entry& e : merged)
    if (is_directory(e) && e.path) shown[e.path] |= e.view_flags;
  ArchiveTable rebuilt;
  std::vector<std::string> previous;
  for (const archive_entry& e : merged) {
    // Directories are made again from the destinations; an empty one (a new
    // directory of the window) keeps its own levels.
    const char* dir = is_directory(e) ? e.path : e.dest_dir;
    const std::vector<std::string> now = levels(dir ? dir : "");
    if (now != previous)
      for (const std::string& level : now)
        if (std::find(previous.begin(), previous.end(), level) == previous.end()) {
          archive_entry d{};
          d.path = d.dest_dir = rebuilt.keep(level);
          d.mode = kModeDirectory;
          d.origin = 1;
          if (const auto it = shown.find(level); it != shown.end()) d.view_flags = it->second;
          rebuilt.entries.push_back(d);
        }
    previous = now;
    if (!is_directory(e)) rebuilt.add_copy(e);
  }
  a.entries = std::move(rebuilt);
}

}  // namespace qe
