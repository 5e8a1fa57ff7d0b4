#include "tools/QeManual/page_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "library/files/files.h"
#include "library/objects/colors.h"
#include "tools/QeManual/api_data.h"

namespace qe::manual {

FontTable FontTable::from_body(int height, int type) {
  FontTable t;
  t.level[0] = {height, type};
  for (int l = 1; l < 10; ++l) t.level[l] = {height, type + 2};
  t.level[1].height = 24;
  t.level[2].height = 20;
  t.level[3].height = height < 14 ? 16 : 18;
  t.level[4].height = height < 14 ? 14 : 18;
  return t;
}

namespace {

constexpr uint8_t kFontElement = 7;
constexpr size_t kMaxLine = 32768;
constexpr int kMinWidth = 150, kMaxWidthWhole = 600;
constexpr int kBulletIndent = 32;
constexpr int kBulletIcon = 8, kPointIcon = 2;
constexpr int kSmallPicture = 32;
constexpr long kLargestPictureFile = 64L << 20;
constexpr int kLinkBit = 1, kBoldBit = 2;

class ServerMetrics : public Metrics {
 public:
  int char_width(const FontSpec& f, char16_t c) override {
    if (c > 255) return f.height;
    return widths(f)[c];
  }
  int tab_width(const FontSpec& f) override { return std::max(1, int(widths(f)[9])); }

 private:
  const std::array<uint8_t, 256>& widths(const FontSpec& f) {
    auto [it, added] = cache_.try_emplace({f.height, f.type});
    if (added) {
      uint8_t metric[304] = {};
      if (qe_get_font_metric(f.height, f.type, metric) >= 0)
        std::memcpy(it->second.data(), metric + 48, 256);
      else
        it->second.fill(uint8_t(std::max(1, f.height / 2)));
    }
    return it->second;
  }
  std::map<std::pair<int, int>, std::array<uint8_t, 256>> cache_;
};

vector_element element(uint8_t code, int32_t v1, int32_t v2, uint8_t p1 = 0) {
  vector_element e{};
  e.code = code;
  e.p1 = p1;
  e.value1 = v1;
  e.value2 = v2;
  return e;
}


int hex_value(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" after "COLOR:", exactly six digits; -1 otherwise.
int parse_colour(const Text& body) {
  size_t i = find(body, "COLOR:") + 6;
  while (i < body.size() && body[i] == ' ') ++i;
  if (i >= body.size() || body[i] != '#') return -1;
  int rgb = 0;
  size_t k = i + 1;
  for (; k < body.size() && hex_value(body[k]) >= 0; ++k) rgb = rgb * 16 + hex_value(body[k]);
  if (k - i - 1 != 6) return -1;
  while (k < body.size() && body[k] == ' ') ++k;
  return k == body.size() ? rgb : -1;
}

bool file_exists(const std::string& path) {
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return false;
  qe_close(id);
  return true;
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return false;
  const long size = qe_get_size(id);
  bool ok = size > 0 && size <= kLargestPictureFile;
  if (ok) {
    out->resize(size_t(size));
    ok = qe_read(id, out->data(), int(size)) == size;
  }
  qe_close(id);
  return ok;
}

std::string parent_dir(const std::string& dir) {
  const size_t p = dir.find_last_of("/\\");
  return p == std::string::npos ? std::string() : dir.substr(0, p);
}

bool is_absolute(const std::string& p) { return !p.empty() && (p[0] == '/' || p[0] == '\\'); }

}  // namespace

std::unique_ptr<Metrics> server_metrics() { return std::make_unique<ServerMetrics>(); }

PageLayout::~PageLayout() { clear(); }

void PageLayout::clear() {
  for (int32_t h : handles_) qe_vector_handle_remove(h);
  handles_.clear();
  elements_.clear();
  element_texts_.clear();
  links_.clear();
  texts_.clear();
  pictures_.clear();
}

int32_t PageLayout::keep_text(Text text) {
  texts_.push_back(std::move(text));
  const int32_t h = qe_vector_handle_add(texts_.back().c_str());
  handles_.push_back(h);
  return h;
}

int32_t PageLayout::keep_data(std::vector<uint8_t> data) {
  pictures_.push_back(std::move(data));
  const int32_t h = qe_vector_handle_add(pictures_.back().data());
  handles_.push_back(h);
  return h;
}

const Text* PageLayout::text_of(const vector_element& e) const {
  const size_t i = size_t(&e - elements_.data());
  return i < element_texts_.size() ? element_texts_[i] : nullptr;
}

// One run of the layout over a text.
class LayoutRun {
 public:
  LayoutRun(PageLayout& page, const LayoutRequest& request, const LayoutEnv& env, int width)
      : page_(page), req_(request), env_(env), text_(*request.text), width_(width) {}

  void run(size_t start, size_t end, int section_level, size_t anchor_at) {
    section_level_ = section_level;
    anchor_at_ = anchor_at;
    y_ = req_.start_y;
    anchor_y_ = req_.start_y;
    wrap_width_ = env_.wrap_pixels > 50 ? env_.wrap_pixels : width_ - 24;
    current_ = env_.fonts.body();
    emit(element(kFontElement, current_.height, current_.type));
    size_t pos = start;
    while (pos < end && !stop_) {
      if (pos == anchor_at_) anchor_y_ = y_;
      const char16_t c = text_[pos];
      if (is_line_end(c)) {
        end_line(false, pos);
        pos += (c == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n') ? 2 : 1;
        continue;
      }
      PageCommand command;
      if (c == '|' && parse_command(text_, pos, &command)) {
        run_command(command);
        pos = command.end;
        // A command ended by CR LF consumes both.
        if (pos >= 1 && text_[pos - 1] == '\r' && pos < text_.size() && text_[pos] == '\n') ++pos;
        continue;
      }
      if ((c == '*' || c == 'D') && bullet_at(pos)) {
        append(icon_sequence(env_.resource, kBulletIcon), kBulletIndent);
        line_.push_back(kHalfSpace);
        ++pos;
        while (pos < end && is_blank(text_[pos])) ++pos;
        bullet_ = true;
        continue;
      }
      Tag tag;
      if (c == '<' && parse_tag(text_, pos, &tag)) {
        apply_tag(tag);
        pos = tag.end;
        continue;
      }
      if (line_.size() < kMaxLine) {
        if (c == '\t' && line_.size() >= 2 && line_.compare(line_.size() - 2, 2, u"()") == 0) paren_tab_ = true;
        line_.push_back(c);
        if (is_blank(c)) ++blanks_;
        width_so_far_ += char_width(c);
      }
      ++pos;
      if (too_wide() && can_wrap()) end_line(true, pos);
    }
    if (!stop_ && !line_.empty()) end_line(false, end);
    finish_links();
  }

  int y() const { return y_; }
  int anchor_y() const { return anchor_y_; }
  int page_width() const { return page_width_; }
  const Text& caption() const { return caption_; }
  int background() const { return background_; }

 private:
  FontSpec measuring_font() const { return override_ ? *override_ : env_.fonts.body(); }
  int char_width(char16_t c) const { return env_.metrics->char_width(measuring_font(), c); }

  bool too_wide() const { return width_so_far_ + req_.margin + 16 > wrap_width_; }

  bool can_wrap() {
    if (no_wrap_ || blanks_ == 0 || paren_tab_) return false;
    if (!line_.empty() && line_[0] == '\t') return false;
    if (!heading_known_) {
      const int level = continuing_ ? 0 : line_level(line_, env_.keywords);
      heading_ = level >= 1 && level <= 5;
      heading_known_ = true;
    }
    return !heading_;
  }

  void append(const Text& s, int width) {
    if (line_.size() + s.size() > kMaxLine) return;
    line_ += s;
    width_so_far_ += width;
  }

  bool bullet_at(size_t pos) const {
    if (pos + 1 >= text_.size() || !is_blank(text_[pos + 1])) return false;
    size_t k = pos, blanks = 0;
    while (k > 0 && is_blank(text_[k - 1]) && blanks <= 20) --k, ++blanks;
    return blanks <= 20 && k > 0 && is_line_end(text_[k - 1]);
  }

  void apply_tag(const Tag& tag) {
    const bool bold = bold_, link = link_;
    switch (tag.kind) {
      case 1: bold_ = true; break;
      case 2: bold_ = false; break;
      case 3:
        link_ = true;
        pending_.push_back({line_.size(), tag.href, tag.target});
        break;
      case 4: link_ = false; break;
      default: return;  // anchors draw nothing
    }
    if (bold != bold_ || link != link_) {
      const FontSpec body = env_.fonts.body();
      const int type = body.type + (bold_ ? kBoldBit : 0) + (link_ ? kLinkBit : 0);
      append(control_sequence(type, link_ ? env_.link_colour : env_.text_colour, body.height), 0);
      if (tag.kind == 3 && !pending_.empty()) pending_.back().at = line_.size();
    }
  }

  void run_command(const PageCommand& c) {
    const bool first_of_section = first_line_ && !req_.section.empty();
    switch (c.kind) {
      case Command::font:
        if (!first_of_section) set_font(c.body);
        break;
      case Command::bitmap:
        if (!first_of_section) picture(c.body);
        break;
      case Command::text:
        if (contains(c.body, "CENTRED")) centred_ = true;
        break;
      case Command::point:
        append(icon_sequence(env_.resource, kPointIcon), measuring_font().height);
        break;
      case Command::caption: {
        const size_t at = find(c.body, "CAPTION:");
        caption_ = c.body.substr(at + 8);
        break;
      }
      case Command::hyperlink:
        if (contains(c.body, "OFF")) api_marking_ = false;
        if (contains(c.body, "ON")) api_marking_ = true;
        break;
      case Command::color:
        if (const int rgb = parse_colour(c.body); rgb >= 0) background_ = rgb;
        break;
      default:
        break;
    }
  }

  void set_font(const Text& body) {
    if (contains(body, "DEFAULT")) {
      override_.reset();
      return;
    }
    const FontSpec now = measuring_font();
    int family = now.type & ~7;
    if (contains(body, "HELVETICA"))
      family = 16;
    else if (contains(body, "TIMES"))
      family = 8;
    else if (contains(body, "FIXED"))
      family = 0;
    else if (contains(body, "COURIER"))
      family = 32;
    else if (contains(body, "SANSSERIF"))
      family = 56;
    int type = family + (contains(body, "BOLD") ? 2 : 0) + (contains(body, "ITALIC") ? 4 : 0);
    int size = now.height;
    if (contains(body, ",8")) {
      size = 8;
    } else {
      for (const char* s : {"10", "12", "14", "16", "18", "20", "24"})
        if (contains(body, s)) {
          size = std::atoi(s);
          break;
        }
    }
    override_ = FontSpec{size, type};
  }

  void picture(const Text& body) {
    const size_t cut = body.find_last_of(u",:");
    Text name16 = cut == Text::npos ? body : body.substr(cut + 1);
    while (!name16.empty() && is_blank(name16.back())) name16.pop_back();
    while (!name16.empty() && is_blank(name16.front())) name16.erase(0, 1);
    const bool centred = contains(body, "CENTRED");
    std::string name = to_utf8(name16);
    if (contains(body, "QeCoverLogo.bmp"))
      name = env_.install_dir + "/Help/QeCoverLogo.bmp";
    else if (!is_absolute(name))
      name = env_.book_dir + "/" + name;
    if (name.empty()) return;
    qe_bitmap_infoheader info{};
    std::vector<uint8_t> data;
    int32_t size = 0;
    const BundleEntry* entry = req_.bundle ? find_picture(*req_.bundle, name) : nullptr;
    if (entry) {
      if (!picture_info(*entry, &info)) return;
      data = entry->data;
      size = entry->compressed() ? -entry->stored : entry->stored;
    } else {
      std::string file = name;
      if (!file_exists(file)) {
        const std::string plain_name = to_utf8(name16);
        file = parent_dir(env_.book_dir) + "/" + plain_name;
      }
      if (!read_file(file, &data) || !bmp_info(data.data(), data.size(), &info)) return;
      size = int32_t(data.size());
    }
    const int w = info.width, h = std::abs(info.height);
    const int font_h = current_.height;
    y_ -= h + font_h;
    int x = req_.margin + 16 + (bullet_ ? kBulletIndent : 0);
    if (centred) x = std::max(x, (width_ - w) / 2);
    emit(element(QE_GPOS, x, y_));
    emit(element(QE_GBITMAP_MEM, page_.keep_data(std::move(data)), size));
    if (!centred) {
      picture_indent_ = w + 16;
      beside_ = true;
    }
    if (h > kSmallPicture) {
      y_ -= font_h;
      picture_indent_ = 0;
      beside_ = false;
    }
    page_width_ = std::max(page_width_, x + w);
  }

  void emit(vector_element e, const Text* text = nullptr) {
    page_.elements_.push_back(e);
    page_.element_texts_.push_back(text);
  }

  void switch_font(const FontSpec& want) {
    if (want == current_) return;
    current_ = want;
    emit(element(kFontElement, want.height, want.type));
  }

  // The level of a line that begins at `at` in the text.
  int level_at(size_t at) const { return line_level(line_at(text_, at), env_.keywords); }

  void end_line(bool wrap, size_t next) {
    int level = 0;
    if (!continuing_) {
      level = line_level(line_, env_.keywords, true);
      if (section_level_ > 0 && !first_line_ && level >= 1 && level <= section_level_) {
        stop_ = true;
        return;
      }
    }
    Text rest;
    size_t split = 0;
    if (wrap) {
      if (level != 0 && level <= 5) {
        no_wrap_ = true;
        return;
      }
      size_t cut = Text::npos;
      for (size_t i = line_.size(); i-- > 4;)
        if (is_blank(line_[i]) || line_[i] == '-') {
          cut = i;
          break;
        }
      if (cut == Text::npos) {
        no_wrap_ = true;
        return;
      }
      const size_t keep = line_[cut] == '-' ? cut + 1 : cut;
      rest = line_.substr(cut + 1);
      split = cut + 1;
      line_.resize(keep);
    }
    place(level, wrap);
    // Links after the break go with the rest.
    std::vector<Pending> carried;
    if (wrap)
      for (Pending& p : pending_)
        if (p.at >= split) carried.push_back({p.at - split, p.href, p.target});
    pending_ = std::move(carried);
    if (!wrap) {
      centred_ = false;
      if (bullet_) {
        const size_t after = next_line(text_, next);
        const Text following = line_at(text_, after);
        if (plain(following).empty() || level_at(after) != 0) bullet_ = false;
      }
    }
    continuing_ = wrap;
    first_line_ = false;
    line_ = std::move(rest);
    width_so_far_ = 0;
    blanks_ = 0;
    paren_tab_ = false;
    for (char16_t c : plain(line_)) {
      width_so_far_ += char_width(c);
      if (is_blank(c)) ++blanks_;
    }
    heading_known_ = false;
    no_wrap_ = false;
  }

  void place(int level, bool wrap) {
    const bool heading = level >= 1 && level <= 5;
    const bool empty = plain(line_).empty();
    if (skip_empty_ && empty && !wrap) {
      pending_.clear();
      return;
    }
    if (!empty) skip_empty_ = false;
    switch_font(override_ ? *override_ : env_.fonts.level[level]);
    const int h = current_.height;
    if (!beside_) y_ -= previous_heading_ ? 2 * (h + 2) : h + 4;
    int x = req_.margin;
    if (heading) {
      if (req_.start_y - y_ > 50) y_ -= 2 * h;
      if (level <= 4) skip_empty_ = true;
    } else {
      if (env_.api_names && api_marking_) format_line(line_, Text(), 0, false, false);
      x = req_.margin + 16 + (beside_ ? picture_indent_ : 0);
      const bool bullet_follow = bullet_ && bullet_lines_ > 0 && !(line_.size() && line_[0] == kIconMark);
      if (centred_) {
        x = (width_ - line_width()) / 2 + req_.margin;
      } else if (bullet_follow) {
        size_t lead = 0;
        while (lead < line_.size() && is_blank(line_[lead])) ++lead;
        line_.erase(0, lead);
        x = req_.margin + 16 + kBulletIndent + (beside_ ? picture_indent_ : 0);
      }
    }
    bullet_lines_ = bullet_ ? bullet_lines_ + 1 : 0;
    previous_heading_ = heading;
    beside_ = false;
    picture_indent_ = 0;
    emit(element(QE_GPOS, x, y_));
    const int32_t handle = page_.keep_text(line_);
    const Text* kept = &page_.texts_.back();
    const int index = int(page_.elements_.size());
    emit(element(QE_GTEXTW, handle, 0, uint8_t(env_.text_colour)), kept);
    for (const Pending& p : pending_)
      if (!wrap || p.at < line_.size()) page_.links_.push_back({index, int(p.at), p.href, p.target});
    page_width_ = std::max(page_width_, x + line_width());
  }

  int line_width() const {
    int w = 0;
    for (char16_t c : plain(line_)) w += env_.metrics->char_width(current_, c);
    return w;
  }

  void finish_links() {}

  struct Pending {
    size_t at;
    Text href, target;
  };

  PageLayout& page_;
  const LayoutRequest& req_;
  const LayoutEnv& env_;
  const Text& text_;
  const int width_;
  int wrap_width_ = 0;
  int section_level_ = 0;
  size_t anchor_at_ = Text::npos;
  int y_ = 0, anchor_y_ = 0, page_width_ = 0;
  FontSpec current_;
  std::optional<FontSpec> override_;
  Text line_;
  int width_so_far_ = 0, blanks_ = 0;
  bool paren_tab_ = false, heading_known_ = false, heading_ = false, no_wrap_ = false;
  bool continuing_ = false, first_line_ = true, stop_ = false;
  bool bold_ = false, link_ = false, centred_ = false;
  bool bullet_ = false;
  int bullet_lines_ = 0;
  bool skip_empty_ = false, previous_heading_ = false;
  bool beside_ = false;
  int picture_indent_ = 0;
  bool api_marking_ = true;
  std::vector<Pending> pending_;
  Text caption_;
  int background_ = -1;
};

int PageLayout::lay_out(const LayoutRequest& req, const LayoutEnv& env) {
  if (!req.text || !env.metrics) return 0;
  if (!done_once_) last_section_.clear();
  const bool refresh = req.section == u"refresh";
  const int body = env.fonts.body().height;
  if (refresh && req.view_width == last_width_ && body == last_body_ && !req.force) return 0;
  if (!refresh && req.section == last_section_ && done_once_ && !req.force) return 0;

  // For a refresh the text at the top stays there: count the characters above it.
  long above = -1;
  if (refresh) {
    above = 0;
    for (size_t i = 0; i + 1 < elements_.size(); ++i)
      if (elements_[i].code == QE_GPOS && elements_[i + 1].code == QE_GTEXTW && elements_[i].value2 > req.top)
        if (const Text* t = element_texts_[i + 1])
          for (char16_t c : plain(*t)) above += !is_blank(c) && c != kHalfSpace;
  }
  const Text section = refresh ? last_section_ : req.section;

  last_width_ = req.view_width;
  last_height_ = req.view_height;
  last_body_ = body;
  last_section_ = section;
  done_once_ = true;
  clear();
  caption_.clear();
  background_ = -1;

  int width = req.view_width;
  if (section.empty()) width = std::min(width, kMaxWidthWhole);
  width = std::max(width, kMinWidth);

  const Text& text = *req.text;
  size_t start = 0, anchor_at = Text::npos;
  int section_level = 0;
  bool found = true;
  if (!section.empty() && section[0] == '#') {
    const Text name = section.substr(1);
    found = false;
    Tag tag;
    for (size_t at = text.find(u'<'); at != Text::npos; at = text.find(u'<', at + 1))
      if (parse_tag(text, at, &tag) && tag.kind == 5 && tag.name == name) {
        anchor_at = at;
        found = true;
        break;
      }
    if (found) {
      // Past the tags, blanks and line ends behind the anchor.
      size_t after = anchor_at;
      for (;;) {
        if (after < text.size() && text[after] == '<' && parse_tag(text, after, &tag)) {
          after = tag.end;
        } else if (after < text.size() && (is_blank(text[after]) || is_line_end(text[after]))) {
          ++after;
        } else {
          break;
        }
      }
      size_t line_start = after;
      while (line_start > 0 && !is_line_end(text[line_start - 1])) --line_start;
      const int level = line_level(line_at(text, line_start), env.keywords);
      if (line_start == after && level >= 1 && level <= 8) {
        start = after;
      } else {
        size_t ls = anchor_at;
        while (ls > 0 && !is_line_end(text[ls - 1])) --ls;
        start = 0;
        for (;;) {
          const int l = line_level(line_at(text, ls), env.keywords);
          if (l >= 1 && l <= 8) {
            start = ls;
            break;
          }
          if (ls == 0) break;
          --ls;  // the line end before
          if (ls > 0 && text[ls] == '\n' && text[ls - 1] == '\r') --ls;
          while (ls > 0 && !is_line_end(text[ls - 1])) --ls;
        }
      }
    }
  } else if (!section.empty()) {
    found = false;
    for (size_t at = 0; at < text.size(); at = next_line(text, at)) {
      if (text.compare(at, section.size(), section) == 0) {
        start = at;
        found = true;
        break;
      }
      if (next_line(text, at) == at) break;
    }
    section_level = int(std::count(section.begin(), section.end(), u'.'));
    section_level = std::clamp(section_level, 1, 5);
  }

  LayoutRun run(*this, req, env, width);
  if (found) run.run(start, text.size(), section_level, anchor_at);
  caption_ = run.caption();
  background_ = run.background();
  page_width_ = std::max(run.page_width(), 0);
  lowest_ = std::min(req.start_y - req.view_height, run.y() - 32);

  // Where the view's top goes.
  int top = req.top;
  if (refresh && above >= 0) {
    long count = 0;
    top = req.start_y;
    for (size_t i = 0; i + 1 < elements_.size(); ++i) {
      if (elements_[i].code != QE_GPOS || elements_[i + 1].code != QE_GTEXTW || !element_texts_[i + 1]) continue;
      long n = 0;
      for (char16_t c : plain(*element_texts_[i + 1])) n += !is_blank(c) && c != kHalfSpace;
      if (count + n > above) break;
      count += n;
      top = elements_[i].value2;
    }
  } else if (anchor_at != Text::npos) {
    top = run.anchor_y();
  }
  top = std::min(top, req.start_y);
  top = std::max(top, lowest_ + req.view_height);
  top_ = std::min(top, req.start_y);
  return lowest_;
}

Text word_at(const Text& text, size_t index) {
  Text bare;
  size_t at = 0;
  bool mapped = false;
  for (size_t i = 0; i < text.size();) {
    if (i == index) at = bare.size(), mapped = true;
    if (const size_t n = inline_length(text, i)) {
      i += n;
      continue;
    }
    bare.push_back(text[i++]);
  }
  if (!mapped) at = std::min(index, bare.size());
  const auto in_word = [](char16_t c) { return c > 0x20 && c != ',' && c != ';' && c != '.' && c != kHalfSpace; };
  if (at >= bare.size() || !in_word(bare[at])) return {};
  size_t b = at, e = at;
  while (b > 0 && in_word(bare[b - 1])) --b;
  while (e < bare.size() && e < 200 && in_word(bare[e])) ++e;
  return bare.substr(b, e - b);
}

bool PageLayout::find_link(int x, int y, const LayoutEnv& env, Text* href, Text* target,
                           const std::vector<Text>* api_names) const {
  FontSpec font = env.fonts.body();
  for (size_t i = 0; i < elements_.size(); ++i) {
    const vector_element& e = elements_[i];
    if (e.code == kFontElement) font = {e.value1, e.value2};
    if (e.code != QE_GPOS || e.value2 > y) continue;
    // The first line below the point.
    if (x < e.value1 || y - e.value2 > env.fonts.body().height) return false;
    if (i + 1 >= elements_.size() || elements_[i + 1].code != QE_GTEXTW || !element_texts_[i + 1]) return false;
    const Text& t = *element_texts_[i + 1];
    int pos = e.value1;
    FontSpec f = font;
    int link_type = -1;
    for (size_t k = 0; k < t.size();) {
      if (t[k] == kControl) {
        const int type = control_type(t, k);
        if (type >= 0) f.type = type, link_type = type;
        if (const int h = control_height(t, k); h > 0) f.height = h;
        k += inline_length(t, k);
        continue;
      }
      if (t[k] == kIconMark) {
        k += inline_length(t, k);
        continue;
      }
      int w = env.metrics->char_width(f, t[k]);
      if (t[k] == '\t') {
        const int tab = env.metrics->tab_width(f);
        const int from = pos - e.value1;
        w = (from / tab + 1) * tab - from;
      }
      pos += w;
      if (pos > x) {
        if (api_names) {
          const Text word = word_at(t, k);
          if (std::find(api_names->begin(), api_names->end(), word) == api_names->end()) return false;
          *href = word;
          target->clear();
          return true;
        }
        if (link_type < 0 || !(link_type & kLinkBit)) return false;
        const LinkRecord* found = nullptr;
        for (const LinkRecord& l : links_)
          if (l.element == int(i + 1) && size_t(l.position) <= k) found = &l;
        if (!found) return false;
        *href = found->href;
        *target = found->target;
        return true;
      }
      ++k;
    }
    return false;
  }
  return false;
}

}  // namespace qe::manual
