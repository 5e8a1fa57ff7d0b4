// The texts of the archiver's tree list: one row per archive, followed by
// the rows of its shown entries with tree glyphs, and the batches in which
// row updates go to the list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/QeArchive/archive_list.h"

namespace qe {

enum class ViewKind { script = 1, archive = 2 };

// The icon texts that begin the rows (from the resource file); `done` marks
// a file the window has extracted.
struct RowIcons {
  std::string archive, directory, file, done;
};

// An archive row: icon, blank, name, and built ("\t%ld\t%ld": size and
// ratio) once the archive is built.
std::string archive_row(const archive_rec& archive, const std::string& icon, const std::string& built);

// A file row of a script (destination name, size, date and time, source) or
// of an archive view (name, size, stored percent with 100 for an empty file,
// date and time).
std::string file_row(const archive_entry& entry, ViewKind kind, const std::string& icon);

// Every row of the list, entry rows indented by depth and turned into tree
// glyphs; expanded directories take the second glyph pair. built[i] is the
// built text of archive i (may be shorter than the archives).
std::vector<std::string> list_rows(const ScriptModel& model, ViewKind kind, const RowIcons& icons,
                                   const std::vector<std::string>& built);

// The widest first column among the rows, in characters (the first tab is
// set behind it).
int first_column_width(const std::vector<std::string>& rows);

enum class RowChange { insert, change, remove };

// Collects row updates; a batch goes out when 901 are pending, when the kind
// of update changes, or when a row does not follow the last one.
class RowBatch {
 public:
  using Send = std::function<void(RowChange kind, int first, const std::vector<std::string>& texts)>;
  static constexpr size_t kMaxPending = 901;
  explicit RowBatch(Send send) : send_(std::move(send)) {}
  ~RowBatch() { flush(); }
  void add(RowChange kind, int row, std::string text = "");
  void flush();

 private:
  Send send_;
  RowChange kind_ = RowChange::insert;
  int first_ = 0;
  std::vector<std::string> texts_;
};

}  // namespace qe
