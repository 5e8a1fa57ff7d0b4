// Edits of the archiver's model and the extraction of marked entries.
#include "tools/QeArchive/archive_model.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

// path is dir itself or lies below it.
bool below(const char* path, const std::string& dir, bool or_equal) {
  if (!path) return false;
  const size_t n = dir.size();
  if (std::strncmp(path, dir.c_str(), n) != 0) return false;
  return path[n] == '/' || (or_equal && path[n] == '\0');
}

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// dir with its prefix old replaced by renamed.
const char* moved(ArchiveTable& t, const char* dir, const std::string& old, const std::string& renamed) {
  if (!below(dir, old, true)) return dir;
  return t.keep(renamed + (dir + old.size()));
}

}  // namespace

bool rename_row(ScriptModel& m, RowRef row, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  if (row.archive < 0 || row.archive >= int(m.archives.size())) return false;
  archive_rec& a = m.archives[size_t(row.archive)];
  if (row.entry < 0) {
    a.name = name;
    if (a.name.size() >= 4 && a.name.compare(a.name.size() - 4, 4, ".QEZ") == 0)
      a.name.replace(a.name.size() - 4, 4, ".qez");
    if (a.name.size() < 4 || a.name.compare(a.name.size() - 4, 4, ".qez") != 0) a.name += ".qez";
  } else {
    if (row.entry >= int(a.entries.entries.size())) return false;
    archive_entry& e = a.entries.entries[size_t(row.entry)];
    if (!is_directory(e)) {
      e.dest_name = a.entries.keep(name);
      e.view_flags |= kViewChanged;
    } else {
      const std::string old = e.path ? e.path : "";
      const std::string parent = parent_of(old);
      const std::string renamed = parent.empty() ? name : parent + "/" + name;
      for (archive_entry& x : a.entries.entries) {
        if (is_directory(x))
          x.path = x.dest_dir = moved(a.entries, x.path, old, renamed);
        else
          x.dest_dir = moved(a.entries, x.dest_dir, old, renamed);
      }
      script_order(a);
    }
  }
  m.changed = true;
  return true;
}

void delete_row(ScriptModel& m, RowRef row) {
  if (row.archive < 0 || row.archive >= int(m.archives.size())) return;
  if (row.entry < 0) {
    m.archives.erase(m.archives.begin() + row.archive);
    std::erase_if(m.commands, [&](const cmd_rec& c) { return c.archive == row.archive; });
    for (cmd_rec& c : m.commands)
      if (c.archive > row.archive) --c.archive;
    m.changed = true;
    return;
  }
  archive_rec& a = m.archives[size_t(row.archive)];
  auto& entries = a.entries.entries;
  if (row.entry >= int(entries.size())) return;
  const archive_entry gone = entries[size_t(row.entry)];
  if (is_directory(gone)) {
    const std::string dir = gone.path ? gone.path : "";
    std::erase_if(entries,
                  [&](const archive_entry& e) { return below(is_directory(e) ? e.path : e.dest_dir, dir, true); });
  } else {
    entries.erase(entries.begin() + row.entry);
  }
  script_order(a);
  m.changed = true;
}

bool needs_saving(const ScriptModel& m) { return m.changed || m.commands != m.commands_read; }

void reorder_commands(ScriptModel& m, int position, const std::vector<int>& order) {
  std::vector<size_t> slots;
  for (size_t i = 0; i < m.commands.size(); ++i)
    if (m.commands[i].position == position) slots.push_back(i);
  if (order.size() != slots.size()) return;
  std::vector<cmd_rec> listed;
  for (size_t i : slots) listed.push_back(m.commands[i]);
  std::vector<bool> used(listed.size());
  for (int r : order) {
    if (r < 0 || r >= int(listed.size()) || used[size_t(r)]) return;
    used[size_t(r)] = true;
  }
  for (size_t i = 0; i < slots.size(); ++i) m.commands[slots[i]] = listed[size_t(order[i])];
}

LineEnd destination_line_end(const std::string& destination) {
  if (destination.find('>') == std::string::npos) return LineEnd::lf;  // Linux's own
  const int connection = qe_open_connectionA(destination.c_str(), 0);
  if (connection < 0) return LineEnd::crlf;
  // The remote system's type chooses once its record can be read; until then CR LF.
  unsigned char record[512] = {};
  qe_remote_info(connection, record);
  qe_close_connection(connection, 0);
  return LineEnd::crlf;
}

int extraction_flags(bool keep_paths, bool overwrite, bool convert, LineEnd line_end) {
  int flags = 0;
  if (!keep_paths) flags |= kExtractNoPaths;
  if (!overwrite) flags |= kExtractAskOverwrite;
  if (convert)
    flags |= kExtractLineEnds | (line_end == LineEnd::cr   ? kExtractToCr
                                 : line_end == LineEnd::lf ? kExtractToLf
                                                           : kExtractToCrLf);
  return flags;
}

std::vector<int> marked_entries(const ArchiveTable& t, const std::vector<int>& marked) {
  const int n = int(t.entries.size());
  std::vector<bool> take(size_t(n), false);
  const bool all = marked.empty() || std::find(marked.begin(), marked.end(), -1) != marked.end();
  for (int i : marked) {
    if (i < 0 || i >= n) continue;
    take[size_t(i)] = true;
    const archive_entry& e = t.entries[size_t(i)];
    if (!is_directory(e) || !e.path) continue;
    for (int j = 0; j < n; ++j)
      if (below(t.entries[size_t(j)].path, e.path, false)) take[size_t(j)] = true;
  }
  std::vector<int> out;
  for (int i = 0; i < n; ++i)
    if (all || take[size_t(i)]) out.push_back(i);
  return out;
}

std::string common_prefix(const ArchiveTable& t, const std::vector<int>& marked) {
  std::vector<std::string> common;
  bool first = true;
  for (int i : marked) {
    if (i < 0 || i >= int(t.entries.size())) return "";
    const std::string dir = parent_of(t.entries[size_t(i)].path ? t.entries[size_t(i)].path : "");
    std::vector<std::string> elements;
    for (size_t at = 0; !dir.empty() && at <= dir.size();) {
      const size_t slash = std::min(dir.find('/', at), dir.size());
      elements.push_back(dir.substr(at, slash - at));
      at = slash + 1;
    }
    if (first) common = elements, first = false;
    size_t same = 0;
    while (same < common.size() && same < elements.size() && common[same] == elements[same]) ++same;
    common.resize(same);
  }
  std::string prefix;
  for (const std::string& e : common) prefix += (prefix.empty() ? "" : "/") + e;
  return prefix;
}

bool keep_paths_at_start(const ArchiveTable& t, const std::vector<int>& marked) {
  if (marked.empty()) return true;
  std::string dir;
  for (size_t k = 0; k < marked.size(); ++k) {
    const int i = marked[k];
    if (i < 0 || i >= int(t.entries.size())) return true;
    const archive_entry& e = t.entries[size_t(i)];
    if (is_directory(e)) return true;
    const std::string d = parent_of(e.path ? e.path : "");
    if (k > 0 && d != dir) return true;
    dir = d;
  }
  return false;
}

ExtractionResult extract_entries(ArchiveSettings& s, const std::string& archive_path, const ArchiveTable& t,
                                 const std::vector<int>& entries, const std::string& destination,
                                 const std::string& prefix, int flags, const std::function<void(int)>& written_entry) {
  ExtractionResult r;
  const int file = qe_openA(archive_path.c_str(), QE_FILE_READ);
  if (file < 0) {
    s.interface().report(ArchiveText::cant_open, archive_path);
    r.stopped = true;
    return r;
  }
  for (int i : entries) {
    if (i < 0 || i >= int(t.entries.size())) continue;
    const int result = archive_extract_entry(s, file, t.entries[size_t(i)], destination, prefix, flags);
    if (result == kExtractCancel) {
      r.stopped = true;
      break;
    }
    if (result == kExtractOverwriteAll) flags &= ~kExtractAskOverwrite;
    if (result > 0) {
      ++r.written;
      if (written_entry) written_entry(i);
    }
  }
  qe_close(file);
  return r;
}

}  // namespace qe
