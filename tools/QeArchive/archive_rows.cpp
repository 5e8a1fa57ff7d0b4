// Row texts of the archiver's tree list and their batches.
#include "tools/QeArchive/archive_rows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "library/objects/popups.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

// Root entries lie one level below their archive.
int depth_of(const archive_entry& e) {
  const char* p = is_directory(e) ? e.path : e.dest_dir;
  if (!p || !*p) return 1;
  int n = is_directory(e) ? 1 : 2;
  for (; *p; ++p) n += *p == '/';
  return n;
}

std::string date_time(const archive_entry& e) {
  char text[48];
  std::snprintf(text, sizeof text, "%4ld/%02ld/%02ld %02ld:%02ld", long(e.date >> 16), long((e.date >> 8) & 0xff),
                long(e.date & 0xff), long((e.time >> 8) & 0xff), long(e.time & 0xff));
  return text;
}

constexpr char kLastExpanded = 23, kLastCollapsed = 22, kBranchExpanded = 20, kBranchCollapsed = 19;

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
  std::vector<bool> expanded;
  for (size_t a = 0; a < m.archives.size(); ++a) {
    const archive_rec& rec = m.archives[a];
    rows.push_back(archive_row(rec, icons.archive, a < built.size() ? built[a] : ""));
    expanded.push_back(false);
    if (!(rec.flags & kArchiveShown)) continue;
    for (const archive_entry& e : rec.entries.entries) {
      if (!(e.view_flags & kViewShown)) continue;
      const std::string indent(size_t(depth_of(e)), ' ');
      rows.push_back(indent + (is_directory(e) ? icons.directory + " " + qez::last_element(e.path ? e.path : "")
                                               : file_row(e, kind, icons.file)));
      expanded.push_back(is_directory(e) && (e.view_flags & kViewExpanded));
    }
  }
  std::vector<char*> lines;
  for (std::string& r : rows) lines.push_back(r.data());
  qe_make_tree_structA(lines.data(), int(lines.size()));
  qe_make_tree_struct_plusA(lines.data(), int(lines.size()));
  // An expanded directory takes the second glyph of its pair.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!expanded[i]) continue;
    for (char& c : rows[i]) {
      if (c == kBranchCollapsed) c = kBranchExpanded;
      else if (c == kLastCollapsed) c = kLastExpanded;
      else if (c < 16 || c > 31) break;
    }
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
