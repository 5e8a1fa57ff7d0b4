// The book viewer's data: the contents tree of a book's chapter headings and
// the part of it the contents list shows, the index register built from the
// book's anchors, and the history of the sections shown.
#pragma once

#include <string>
#include <vector>

#include "tools/QeManual/help_text.h"

namespace qe::manual {

constexpr int kIconPage = 2, kIconClosed = 1, kIconOpened = 3, kIconClosedDeep = 6, kIconOpenedDeep = 7;

struct TreeLine {
  int level = 1;  // 1..5; the cover line 0
  int icon = kIconPage;
  Text heading;  // the heading (number and title), or the cover text
  bool cover = false;
};

class ContentsTree {
 public:
  // Builds the tree of a book text; with a cover the first line is the cover line.
  void build(const Text& book, const std::vector<Text>& keywords, bool has_cover, const Text& cover_text);

  const std::vector<TreeLine>& tree() const { return tree_; }
  // The shown lines, as tree indices.
  const std::vector<size_t>& shown() const { return shown_; }
  // The text of a line as the list shows it.
  Text line_text(size_t tree_index, int resource, int body_type) const;
  // Opens or closes the shown line at p; the number of lines inserted
  // (positive) or removed (negative).
  int toggle(size_t p);
  // The chapter number of a shown line ("" for the cover line).
  Text number_of(size_t p) const;
  // The first shown line whose heading begins with the prefix, or -1.
  int find_shown(const Text& prefix) const;

 private:
  std::vector<TreeLine> tree_;
  std::vector<size_t> shown_;
};

struct IndexEntry {
  Text anchor;  // "#" and the name
  Text text;
};

// All anchors with an index text, sorted by that text.
std::vector<IndexEntry> build_index(const Text& book);
// The entries that hold the search text as typed or upper-cased: by match
// position, "()" entries first, then by text; all when the search is empty.
std::vector<IndexEntry> filter_index(const std::vector<IndexEntry>& entries, const Text& search);

class History {
 public:
  // Adds a section unless empty or present; true when added.
  bool add(const Text& section);
  bool back();
  bool forward();
  bool can_back() const { return pos_ > 0; }
  bool can_forward() const { return pos_ + 1 < entries_.size(); }
  const Text& current() const { return entries_[pos_]; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Text> entries_;
  size_t pos_ = 0;
};

}  // namespace qe::manual
