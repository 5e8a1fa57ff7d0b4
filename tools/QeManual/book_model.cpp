#include "tools/QeManual/book_model.h"

#include <algorithm>

namespace qe::manual {

namespace {

bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

char16_t upper(char16_t c) {
  if (c < 256 && ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))) return char16_t(c - 32);
  return c;
}

Text upper_text(const Text& t) {
  Text out = t;
  for (char16_t& c : out) c = upper(c);
  return out;
}

}  // namespace

void ContentsTree::build(const Text& book, const std::vector<Text>& keywords, bool has_cover, const Text& cover_text) {
  tree_.clear();
  shown_.clear();
  if (has_cover) tree_.push_back({0, kIconPage, cover_text, true});
  const size_t first = tree_.size();
  for (size_t at = 0; at < book.size();) {
    const size_t next = next_line(book, at);
    if (is_digit(book[at])) {
      Text line = line_at(book, at);
      const int level = line_level(line, keywords, true);
      if (level >= 1 && level <= 5) tree_.push_back({level, kIconPage, line, false});
    }
    if (next == at) break;
    at = next;
  }
  for (size_t i = first; i < tree_.size(); ++i) {
    const bool deeper = i + 1 < tree_.size() && tree_[i + 1].level > tree_[i].level;
    if (!deeper)
      tree_[i].icon = kIconPage;
    else if (tree_[i].level == 1)
      tree_[i].icon = kIconClosed;
    else
      tree_[i].icon = i > first ? tree_[i - 1].icon : kIconClosedDeep;
  }
  for (size_t i = 0; i < tree_.size(); ++i)
    if (i == 0 || tree_[i].level == 1) shown_.push_back(i);
}

Text ContentsTree::line_text(size_t index, int resource, int body_type) const {
  const TreeLine& l = tree_.at(index);
  Text out(size_t(std::max(0, l.level - 1)), kHalfSpace);
  out += icon_sequence(resource, l.icon);
  if (l.level <= 1) out += control_sequence(body_type + 2, 0, 0) ;
  if (l.cover) {
    out += u' ';
    out += l.heading;
    return out;
  }
  Text heading = l.heading;
  if (l.level > 1)
    if (const size_t blank = heading.find(u' '); blank != Text::npos) heading[blank] = '\t';
  return out + heading;
}

int ContentsTree::toggle(size_t p) {
  if (p >= shown_.size()) return 0;
  const size_t t = shown_[p];
  TreeLine& line = tree_[t];
  if (line.icon == kIconClosed || line.icon == kIconClosedDeep) {
    line.icon = line.icon == kIconClosed ? kIconOpened : kIconOpenedDeep;
    std::vector<size_t> children;
    for (size_t k = t + 1; k < tree_.size() && tree_[k].level > line.level; ++k) {
      if (tree_[k].level != line.level + 1) continue;
      if (k + 1 < tree_.size() && tree_[k + 1].level == line.level + 2) tree_[k].icon = kIconClosedDeep;
      children.push_back(k);
    }
    shown_.insert(shown_.begin() + long(p) + 1, children.begin(), children.end());
    return int(children.size());
  }
  if (line.icon == kIconOpened || line.icon == kIconOpenedDeep) {
    line.icon = line.icon == kIconOpened ? kIconClosed : kIconClosedDeep;
    size_t end = p + 1;
    while (end < shown_.size() && !tree_[shown_[end]].cover && tree_[shown_[end]].level > line.level) {
      TreeLine& gone = tree_[shown_[end]];
      // A chapter closed with its parent shows closed when it comes back.
      if (gone.icon == kIconOpenedDeep) gone.icon = kIconClosedDeep;
      ++end;
    }
    shown_.erase(shown_.begin() + long(p) + 1, shown_.begin() + long(end));
    return -int(end - p - 1);
  }
  return 0;
}

Text ContentsTree::number_of(size_t p) const {
  if (p >= shown_.size()) return {};
  const TreeLine& l = tree_[shown_[p]];
  if (l.cover) return {};
  size_t e = 0;
  while (e < l.heading.size() && (is_digit(l.heading[e]) || l.heading[e] == '.')) ++e;
  return l.heading.substr(0, e);
}

int ContentsTree::find_shown(const Text& prefix) const {
  for (size_t p = 0; p < shown_.size(); ++p) {
    const TreeLine& l = tree_[shown_[p]];
    if (!l.cover && l.heading.compare(0, prefix.size(), prefix) == 0) return int(p);
  }
  return -1;
}

std::vector<IndexEntry> build_index(const Text& book) {
  std::vector<IndexEntry> out;
  Tag tag;
  for (size_t at = book.find(u'<'); at != Text::npos; at = book.find(u'<', at + 1))
    if (parse_tag(book, at, &tag) && tag.kind == 5 && !tag.index.empty())
      out.push_back({tag.name.empty() ? Text() : u"#" + tag.name, tag.index});
  std::stable_sort(out.begin(), out.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.text < b.text; });
  return out;
}

std::vector<IndexEntry> filter_index(const std::vector<IndexEntry>& entries, const Text& search) {
  if (search.empty()) return entries;
  const Text up = upper_text(search);
  struct Hit {
    size_t at;
    const IndexEntry* e;
  };
  std::vector<Hit> hits;
  for (const IndexEntry& e : entries) {
    size_t at = e.text.find(search);
    const size_t at_up = e.text.find(up);
    at = std::min(at, at_up);
    if (at != Text::npos) hits.push_back({at, &e});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.at != b.at) return a.at < b.at;
    const bool pa = a.e->text.find(u"()") != Text::npos, pb = b.e->text.find(u"()") != Text::npos;
    if (pa != pb) return pa;
    return a.e->text < b.e->text;
  });
  std::vector<IndexEntry> out;
  for (const Hit& h : hits) out.push_back(*h.e);
  return out;
}

bool History::add(const Text& section) {
  if (section.empty() || std::find(entries_.begin(), entries_.end(), section) != entries_.end()) return false;
  entries_.push_back(section);
  pos_ = entries_.size() - 1;
  return true;
}

bool History::back() {
  if (!can_back()) return false;
  --pos_;
  return true;
}

bool History::forward() {
  if (!can_forward()) return false;
  ++pos_;
  return true;
}

}  // namespace qe::manual
