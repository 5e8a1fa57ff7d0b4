// Reading the file manager's ArchiveList into a script model. The text comes
// from another program (or a user's hands): every number is bounded, lines
// without a name or with NUL bytes are passed over.
#include "tools/QeArchive/archive_list.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "library/files/dirs.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

constexpr long kListMax = 64L << 20;  // a list larger than this is no drop

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// A decimal number with an optional sign; out of range, or no number: fallback.
long long number(std::string_view s, long long low, long long high, long long fallback) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return fallback;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > high + 1LL) return fallback;  // also stops before overflowing
  }
  v = negative ? -v : v;
  return v < low || v > high ? fallback : v;
}

// The next line of text from *at, without its LF or CR LF; false at the end.
bool next_line(std::string_view text, size_t* at, std::string_view* line) {
  if (*at >= text.size()) return false;
  const size_t lf = text.find('\n', *at);
  const size_t end = lf == std::string_view::npos ? text.size() : lf;
  *line = text.substr(*at, end - *at);
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  *at = lf == std::string_view::npos ? text.size() : lf + 1;
  return true;
}

std::string join(const std::string& dir, std::string_view name) {
  return dir.empty() ? std::string(name) : dir + "/" + std::string(name);
}

bool read_list_file(const std::string& path, std::string* text) {
  const int file = qe_openA(path.c_str(), QE_FILE_READ);
  if (file < 0) return false;
  char piece[qez::kPiece];
  for (int n; (n = qe_read(file, piece, sizeof piece)) > 0 && long(text->size()) < kListMax;)
    text->append(piece, size_t(n));
  qe_close(file);
  return long(text->size()) <= kListMax;
}

// Where the list's row points: the archive, and the directory inside it.
struct Target {
  int archive = 0;
  std::string directory;
};

Target target_of(ScriptModel& m, long long row) {
  const std::vector<RowRef> rows = model_rows(m);
  Target t;
  // A row beyond the model means the last archive, at its root.
  if (row < 0 || row >= (long long)rows.size()) {
    t.archive = int(m.archives.size()) - 1;
    return t;
  }
  const RowRef r = rows[size_t(row)];
  t.archive = r.archive;
  if (r.entry < 0) return t;
  archive_entry& e = m.archives[size_t(r.archive)].entries.entries[size_t(r.entry)];
  if (is_directory(e)) {
    e.view_flags |= kViewExpanded;
    t.directory = e.path ? e.path : "";
  } else {
    t.directory = e.dest_dir ? e.dest_dir : "";
  }
  return t;
}

}  // namespace

std::vector<RowRef> model_rows(const ScriptModel& m) {
  std::vector<RowRef> rows;
  for (int a = 0; a < int(m.archives.size()); ++a) {
    rows.push_back({a, -1});
    const archive_rec& rec = m.archives[size_t(a)];
    if (!(rec.flags & kArchiveShown)) continue;
    for (int i = 0; i < int(rec.entries.entries.size()); ++i)
      if (rec.entries.entries[size_t(i)].view_flags & kViewShown) rows.push_back({a, i});
  }
  return rows;
}

int archive_list_read(ScriptModel& m, const std::string& list_file, const std::string& list_text) {
  std::string owned;
  if (!list_file.empty() && !read_list_file(list_file, &owned)) return 0;
  std::string_view text = list_file.empty() ? std::string_view(list_text) : std::string_view(owned);
  // Names beyond 8 bits come as UTF-8 with a byte-order mark; Linux names are UTF-8 already.
  if (starts_with(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t at = 0;
  std::string_view line;
  if (m.archives.empty() || !next_line(text, &at, &line) || !starts_with(line, "Destination:")) return 0;
  line.remove_prefix(12);
  const long long row = number(line.substr(0, line.find(',')), LLONG_MIN / 10, LLONG_MAX / 10, -1);
  if (!next_line(text, &at, &line) || !starts_with(line, "Source:")) return 0;
  line.remove_prefix(7);
  const std::string_view source = line.substr(0, line.find(','));
  const bool complete_paths = source == " ";
  const std::string source_dir(source);
  if (source_dir.find('\0') != std::string::npos) return 0;

  const Target t = target_of(m, row);
  archive_rec& a = m.archives[size_t(t.archive)];
  a.flags |= kArchiveShown;
  int added = 0;
  while (next_line(text, &at, &line)) {
    const size_t comma = line.find(',');
    if (comma == 0 || comma == std::string_view::npos || line.find('\0') != std::string_view::npos) continue;
    const std::string_view name = line.substr(0, comma);
    std::vector<long long> v;
    for (size_t from = comma + 1; v.size() < 4;) {
      const size_t next = line.find(',', from);
      v.push_back(number(line.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from),
                         INT32_MIN, INT32_MAX, 0));
      if (next == std::string_view::npos) break;
      from = next + 1;
    }
    v.resize(4, 0);
    // A complete path lands by its last element: the archive holds no absolute paths.
    const std::string destination = join(t.directory, complete_paths ? qez::last_element(std::string(name)) : name);
    const size_t slash = destination.rfind('/');
    archive_entry e{};
    e.size = int32_t(v[0]), e.mode = int32_t(v[1]), e.date = int32_t(v[2]), e.time = int32_t(v[3]);
    if (is_directory(e)) {
      e.path = e.dest_dir = a.entries.keep(destination);
      e.origin = 1;
      e.size = 0;
    } else {
      e.path = a.entries.keep(complete_paths ? std::string(name) : join(source_dir, name));
      e.dest_dir = slash == std::string::npos ? nullptr : a.entries.keep(destination.substr(0, slash));
      e.dest_name = a.entries.keep(slash == std::string::npos ? destination : destination.substr(slash + 1));
    }
    e.view_flags = kViewShown | kViewChanged;
    a.entries.entries.push_back(e);
    ++added;
  }
  if (!added) return 0;
  script_order(a);
  // The rows show the archive's entries, the dropped ones among them.
  for (archive_entry& e : a.entries.entries) e.view_flags |= kViewShown | (is_directory(e) ? kViewExpanded : 0);
  m.changed = true;
  return added;
}

std::string new_directory_list(int row, const std::string& name) {
  return "Destination:" + std::to_string(row) + ",dummy\nSource: \n" + name + ",0," +
         std::to_string(kModeNewDirectory) + ",0,0\n";
}

std::string chosen_file_list(int row, const std::string& path) { return chosen_files_list(row, {path}); }

std::string chosen_files_list(int row, const std::vector<std::string>& paths) {
  std::string lines;
  for (const std::string& path : paths) {
    int32_t size = 0;
    int mode = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, is_dir = 0;
    if (path.find_first_of(",\n\r") != std::string::npos ||
        qe_getstatA(path.c_str(), &size, &mode, nullptr, nullptr, &year, &month, &day, &hour, &minute, &is_dir) != 0)
      continue;
    lines += path + "," + std::to_string(size) + "," + std::to_string(is_dir ? mode | kModeDirectory : mode) + "," +
             std::to_string(year << 16 | month << 8 | day) + "," + std::to_string(hour << 8 | minute) + "\n";
  }
  // One list for all: the destination row stays the one chosen.
  return lines.empty() ? "" : "Destination:" + std::to_string(row) + ",dummy\nSource: \n" + lines;
}

std::string archive_list_path() {
  char user[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(user) < 0) return "";
  std::string path = user;
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path + "/TMP/ArchiveList";
}

int archive_list_take(ScriptModel& m, bool script_shown) {
  const std::string path = archive_list_path();
  if (path.empty()) return 0;
  const int added = script_shown ? archive_list_read(m, path, "") : 0;
  qe_unlinkA(path.c_str());
  return added;
}

}  // namespace qe
