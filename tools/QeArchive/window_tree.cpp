// The window's model helpers that need no server: collapsing and expanding
// rows, the archive view's model and the command lists' rows.
#include <string>
#include <vector>

#include "tools/QeArchive/archive_window.h"

namespace qe {
namespace {

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

std::string path_of(const archive_entry& e) { return e.path ? e.path : ""; }

// Where an entry stands in the tree: a directory's path, a script file's
// destination, an archive file's path.
std::string location(const archive_entry& e) {
  if (is_directory(e) || !e.dest_name) return path_of(e);
  return e.dest_dir && *e.dest_dir ? std::string(e.dest_dir) + "/" + e.dest_name : std::string(e.dest_name);
}

// How many levels `e` lies below the directory path `dir` (0: not below it).
int levels_below(const archive_entry& e, const std::string& dir) {
  const std::string where = location(e);
  if (where.size() <= dir.size() + 1 || where.compare(0, dir.size(), dir) != 0 || where[dir.size()] != '/')
    return 0;
  int n = 1;
  for (size_t i = dir.size() + 1; i < where.size(); ++i) n += where[i] == '/';
  return n;
}

// Shows the rows one level below `dir` and, recursively, those below expanded directories.
void show_below(std::vector<archive_entry>& entries, const std::string& dir) {
  for (archive_entry& e : entries) {
    if (levels_below(e, dir) != 1) continue;
    e.view_flags |= kViewShown;
    if (is_directory(e) && (e.view_flags & kViewExpanded)) show_below(entries, path_of(e));
  }
}

}  // namespace

bool toggle_row(ScriptModel& m, RowRef row) {
  if (row.archive < 0 || row.archive >= int(m.archives.size())) return false;
  archive_rec& a = m.archives[size_t(row.archive)];
  std::vector<archive_entry>& entries = a.entries.entries;
  if (row.entry < 0) {
    a.flags ^= kArchiveShown;
    return true;
  }
  if (row.entry >= int(entries.size())) return false;
  archive_entry& d = entries[size_t(row.entry)];
  if (!is_directory(d)) return false;
  const std::string dir = path_of(d);
  bool deeper = false;
  for (const archive_entry& e : entries) deeper = deeper || levels_below(e, dir) == 1;
  if (!deeper) return false;
  if (d.view_flags & kViewExpanded) {
    d.view_flags &= uint16_t(~kViewExpanded);
    for (archive_entry& e : entries)
      if (levels_below(e, dir) > 0) e.view_flags &= uint16_t(~kViewShown);
  } else {
    d.view_flags |= kViewExpanded;
    show_below(entries, dir);
  }
  return true;
}

void expand_directories(ScriptModel& m, int archive, const std::vector<int>& list) {
  if (archive < 0 || archive >= int(m.archives.size())) return;
  std::vector<archive_entry>& entries = m.archives[size_t(archive)].entries.entries;
  std::vector<std::string> opened;
  for (int k : list) {
    if (k < 0 || k >= int(entries.size()) || !is_directory(entries[size_t(k)])) continue;
    entries[size_t(k)].view_flags |= kViewExpanded;
    opened.push_back(path_of(entries[size_t(k)]));
  }
  // Every flag first: showing then goes down through all of them.
  for (const std::string& dir : opened)
    for (const archive_entry& e : entries)
      if (path_of(e) == dir && is_directory(e) && (e.view_flags & kViewShown)) show_below(entries, dir);
}

ScriptModel archive_view_model(const std::string& name, const ArchiveTable& table) {
  ScriptModel m;
  archive_rec a;
  a.name = name;
  a.flags = kArchiveShown;
  a.entries = table;
  for (archive_entry& e : a.entries.entries) e.view_flags = kViewShown | (is_directory(e) ? kViewExpanded : 0);
  m.archives.push_back(std::move(a));
  return m;
}

std::vector<std::string> command_rows(const ScriptModel& m, int position, std::vector<int>* index) {
  std::vector<std::string> rows;
  if (index) index->clear();
  for (size_t i = 0; i < m.commands.size(); ++i) {
    if (m.commands[i].position != position) continue;
    rows.push_back(std::to_string(rows.size() + 1) + "\t" + m.commands[i].command);
    if (index) index->push_back(int(i));
  }
  return rows;
}

void add_command(ScriptModel& m, int position, const std::string& command) {
  size_t at = 0;
  for (size_t i = 0; i < m.commands.size(); ++i)
    if (m.commands[i].position == position) at = i + 1;
  if (at == 0) at = position == 0 ? 0 : m.commands.size();
  m.commands.insert(m.commands.begin() + long(at), cmd_rec{0, position, command});
  m.changed = true;
}

}  // namespace qe
