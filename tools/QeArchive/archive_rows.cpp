// Row texts of the archiver's tree list and their batches.
#include "tools/QeArchive/archive_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "library/objects/popups.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

// The directory an entry lies in: a script file's destination directory,
// else the directory part of its path.
std::string parent_of(const archive_entry& e) {
  if (!is_directory(e) && e.dest_name) return e.dest_dir ? e.dest_dir : "";
  const std::string path = e.path ? e.path : "";
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Root entries lie one level below their archive.
int depth_of(const archive_entry& e) {
  const std::string parent = parent_of(e);
  if (parent.empty()) return 1;
  return 2 + int(std::count(parent.begin(), parent.end(), '/'));
}

std::string date_time(const archive_entry& e) {
  char text[48];
  std::snprintf(text, sizeof text, "%4ld/%02ld/%02ld %02ld:%02ld", long(e.date >> 16), long((e.date >> 8) & 0xff),
                long(e.date & 0xff), long((e.time >> 8) & 0xff), long(e.time & 0xff));
  return text;
}

constexpr char kLastExpanded = 23, kLastCollapsed = 22, kLast = 21, kBranchExpanded = 20, kBranchCollapsed = 19,
               kBranch = 18;
// The tree glyphs a row may begin with.
constexpr char kTreeGlyphs[] = "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f";

}  // namespace

std::string archive_row(const archive_rec& a, const std::string& icon, const std::string& built) {
  return (icon.empty() ? "" : icon + " ") + a.name + built;
}

std::string file_row(const archive_entry& e, ViewKind kind, const std::string& icon) {
  const std::string when = date_time(e);
  if (kind == ViewKind::script)
    return icon + (e.dest_name ? e.dest_name : "") + "\t" + std::to_string(e.size) + "\t\t" + when + "\t" +
           (e.path ? e.path : "");
  const long ratio = e.size ? long(int64_t(e.stored_size) * 100 / e.size) : 100;
  return icon + qez::last_element(e.path ? e.path : "") + "\t" + std::to_string(e.size) + "\t" +
         std::to_string(ratio) + "\t" + when;
}

std::vector<std::string> list_rows(const ScriptModel& m, ViewKind kind, const RowIcons& icons,
                                   const std::vector<std::string>& built) {
  std::vector<std::string> rows;
  std::vector<bool> expanded, collapsed;
  for (size_t a = 0; a < m.archives.size(); ++a) {
    const archive_rec& rec = m.archives[a];
    rows.push_back(archive_row(rec, icons.archive, a < built.size() ? built[a] : ""));
    expanded.push_back(false);
    collapsed.push_back(false);
    if (!(rec.flags & kArchiveShown)) continue;
    // Directories with entries below them: a collapsed one shows its plus box.
    std::unordered_set<std::string> parents;
    for (const archive_entry& e : rec.entries.entries) parents.insert(parent_of(e));
    for (const archive_entry& e : rec.entries.entries) {
      if (!(e.view_flags & kViewShown)) continue;
      const std::string indent(size_t(depth_of(e)), ' ');
      const bool dir = is_directory(e);
      const std::string& icon = (e.view_flags & kViewDone) ? icons.done : icons.file;
      rows.push_back(indent + (dir ? icons.directory + " " + qez::last_element(e.path ? e.path : "")
                                   : file_row(e, kind, icon)));
      const bool has_entries = dir && parents.count(e.path ? e.path : "");
      expanded.push_back(has_entries && (e.view_flags & kViewExpanded));
      collapsed.push_back(has_entries && !(e.view_flags & kViewExpanded));
    }
  }
  std::vector<char*> lines;
  for (std::string& r : rows) lines.push_back(r.data());
  qe_make_tree_structA(lines.data(), int(lines.size()));
  qe_make_tree_struct_plusA(lines.data(), int(lines.size()));
  // An expanded directory takes the second glyph of its pair; a collapsed
  // one, whose entries are not in the rows, the first.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!expanded[i] && !collapsed[i]) continue;
    const size_t n = std::min(rows[i].find_first_not_of(kTreeGlyphs), rows[i].size());
    if (n == 0) continue;
    char& c = rows[i][n - 1];
    if (c == kBranch || c == kBranchCollapsed || c == kBranchExpanded)
      c = expanded[i] ? kBranchExpanded : kBranchCollapsed;
    else if (c == kLast || c == kLastCollapsed || c == kLastExpanded)
      c = expanded[i] ? kLastExpanded : kLastCollapsed;
  }
  return rows;
}

int first_column_width(const std::vector<std::string>& rows) {
  size_t widest = 0;
  for (const std::string& r : rows) widest = std::max(widest, std::min(r.find('\t'), r.size()));
  return int(widest);
}

void RowBatch::add(RowChange kind, int row, std::string text) {
  if (!texts_.empty() && (kind != kind_ || row != first_ + int(texts_.size()) || texts_.size() >= kMaxPending))
    flush();
  if (texts_.empty()) kind_ = kind, first_ = row;
  texts_.push_back(std::move(text));
}

void RowBatch::flush() {
  if (texts_.empty()) return;
  send_(kind_, first_, texts_);
  texts_.clear();
}

}  // namespace qe
