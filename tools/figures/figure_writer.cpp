#include "tools/figures/figure_writer.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "library/core/heap.h"

namespace qe::figures {
namespace {

// Element kinds the server's key frames need beside those the library names.
constexpr uint8_t kAnimationReference = 38, kAnimate = 39, kAnimateMode = 45;
// The value range's mode that follows the pointer's x between two picture x
// (a knob dragged along x), and the mode a press reaches only on one of the
// value's own figures.
constexpr uint8_t kSlideX = 3, kPressOnFigure = 1;
// The mode whose value a press anywhere on the box takes (a plain value range).
constexpr uint8_t kWholeBox = 2;
// Byte 2 of a figure start: the figure follows key frames.
constexpr uint8_t kKeyFramed = 0x80;
// Byte 2 of a sized box or ellipse (its values are width and height); of a
// filled figure, an outline colour in byte 3.
constexpr uint8_t kSized = 0x2, kOutlined = 0x1;
// Key-frame attributes: fill colour, and a line's start and end point offsets.
constexpr uint8_t kAttrColour = 0, kAttrFirstX = 47, kAttrFirstY = 48, kAttrSecondX = 49, kAttrSecondY = 50;
// LINEATTR's style word: the server's default style.
constexpr int32_t kDefaultStyle = -1;

int32_t halves(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

}  // namespace

Point on_circle(Point centre, double radius, double degrees) {
  const double a = degrees * M_PI / 180.0;
  return {int32_t(std::lround(centre.x + radius * std::sin(a))), int32_t(std::lround(centre.y - radius * std::cos(a)))};
}

Drawing::~Drawing() {
  for (char* n : names_) {
    for (const vector_element& e : elements_)
      if (e.code == QE_GNAME && qe_vector_handle_ptr(e.value1) == n) (void)qe_vector_handle_remove(e.value1);
    qe_free(n);
  }
  for (char16_t* t : texts_) {
    for (const vector_element& e : elements_)
      if (e.code == QE_GTEXTW && qe_vector_handle_ptr(e.value1) == t) (void)qe_vector_handle_remove(e.value1);
    qe_free(t);
  }
}

char* Drawing::keep(const char* name) {
  const size_t n = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(qe_alloc(long(n)));
  std::memcpy(copy, name, n);
  names_.push_back(copy);
  return copy;
}

void Drawing::name(const char* name) { push(QE_GNAME, 0, 0, 0, qe_vector_handle_add(keep(name)), 0); }

void Drawing::text(const char16_t* text, uint8_t colour, uint8_t align) {
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = static_cast<char16_t*>(qe_alloc(long((n + 1) * 2)));
  std::memcpy(copy, text, (n + 1) * 2);
  texts_.push_back(copy);
  push(QE_GTEXTW, colour, align, 0, qe_vector_handle_add(copy), 0);
}

// The mode record stands right behind the reference and its name; its
// target word holds the knob's x range.
int Drawing::marker(const char* name, int32_t positions) {
  const vector_element mode{kAnimateMode, kPressOnFigure, 0, 0, halves(0, positions), 0};
  return define(name, 0, positions, 0, &mode, 0);
}

// Two values make it a button: the press moves it to 1, the release (or the
// program) back to 0. The mode's high half of p1 is its frame count.
int Drawing::pressed_value(const char* name) {
  const vector_element mode{kAnimateMode, kWholeBox, 0, 0, halves(0, 1), halves(2, 0)};
  return define(name, 0, 1, 0, &mode, 0);
}

void Drawing::push(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3, int32_t v1, int32_t v2) {
  elements_.push_back(vector_element{code, p1, p2, p3, v1, v2});
}

void Drawing::line_attr(int32_t width) { push(QE_GLINEATTR, 0, 0, 0, kDefaultStyle, width); }

void Drawing::key(int attribute, int value, int32_t amount, int32_t at) {
  push(kAnimate, uint8_t(attribute), 0, uint8_t(value), amount, at);
}

// The reference and its name stand before every figure. Animation numbers
// run from 0 without gaps: the server finds a value's key frames both by its
// number and by its place among the values.
int Drawing::define(const char* name, int32_t min, int32_t max, int32_t start, const vector_element* mode,
                    int32_t name_value) {
  const int number = values_++;
  char* copy = keep(name);
  std::vector<vector_element> definition{
      {kAnimationReference, 0, 0, uint8_t(number), halves(min, max), halves(0, start)},
      {QE_GNAME, 0, 0, 0, qe_vector_handle_add(copy), name_value}};
  if (mode) definition.push_back(*mode);
  // A value is defined before any figure; keep the definitions together at the front.
  size_t at = 0;
  while (at < elements_.size() && (elements_[at].code == kAnimationReference || elements_[at].code == QE_GNAME ||
                                   elements_[at].code == kAnimateMode))
    ++at;
  elements_.insert(elements_.begin() + long(at), definition.begin(), definition.end());
  return number;
}

int Drawing::value(const char* name, int32_t min, int32_t max, int32_t start) {
  return define(name, min, max, start, nullptr, 0);
}

int Drawing::dragged_value(const char* name, int32_t min, int32_t max, int32_t from, int32_t to, int32_t start) {
  // Positions and values alike run min..max; the name holds the picture span.
  const vector_element mode{kAnimateMode, kSlideX, 0, 0, halves(min, max), halves(0, start)};
  return define(name, min, max, start, &mode, halves(from, to));
}

void Drawing::line(Point from, Point to, uint8_t colour, int32_t width) {
  push(QE_GPOS, 0, 0, 0, from.x, from.y);
  line_attr(width);
  push(QE_GLINE, colour, 0, 0, to.x, to.y);
}

void Drawing::rect(Point corner, int32_t w, int32_t h, uint8_t fill, uint8_t outline, int32_t outline_width) {
  push(QE_GPOS, 0, 0, 0, corner.x, corner.y);
  line_attr(outline_width);
  push(QE_GFRECT, fill, uint8_t(kSized | (outline != kNoColour ? kOutlined : 0)), outline, w, h);
}

void Drawing::disc(Point centre, int32_t radius, uint8_t fill, uint8_t outline, int32_t outline_width) {
  push(QE_GPOS, 0, 0, 0, centre.x - radius, centre.y - radius);
  line_attr(outline_width);
  push(QE_GFELLIPSE, fill, uint8_t(kSized | (outline != kNoColour ? kOutlined : 0)), outline, 2 * radius,
       2 * radius);
}

// Key frames hold offsets from the line as drawn, which lies at the first key.
void Drawing::moving_line(int value, const std::vector<int32_t>& keys, const std::function<Ends(int32_t)>& ends,
                          uint8_t colour, int32_t width) {
  const Ends base = ends(keys.front());
  push(QE_GPOS, 0, kKeyFramed, 0, base.from.x, base.from.y);
  line_attr(width);
  push(QE_GLINE, colour, 0, 0, base.to.x, base.to.y);
  bool tail = false;
  for (int32_t k : keys) {
    const Ends e = ends(k);
    tail = tail || e.from.x != base.from.x || e.from.y != base.from.y;
  }
  for (int32_t k : keys) {
    const Ends e = ends(k);
    key(kAttrSecondX, value, e.to.x - base.to.x, k);
    key(kAttrSecondY, value, e.to.y - base.to.y, k);
    if (!tail) continue;
    key(kAttrFirstX, value, e.from.x - base.from.x, k);
    key(kAttrFirstY, value, e.from.y - base.from.y, k);
  }
}

void Drawing::lamp(int value, Point centre, int32_t radius, uint8_t off, uint8_t on, int32_t low, int32_t high,
                   uint8_t outline) {
  // The rim is a disc of its own beneath: the server draws an outlined
  // key-framed disc with a stray radius.
  disc(centre, radius + 1, outline, kNoColour, 1);
  push(QE_GPOS, 0, kKeyFramed, 0, centre.x - radius, centre.y - radius);
  line_attr(1);
  push(QE_GFELLIPSE, off, kSized, 0, 2 * radius, 2 * radius);
  key(kAttrColour, value, off, low);
  key(kAttrColour, value, on, high);
}

bool Drawing::save(const std::string& path) const {
  std::vector<vector_element> copy = elements_;
  element_list list{};
  list.count = int32_t(copy.size());
  list.elements = copy.data();
  vector_object object{};
  object.version = 2;
  object.header_size = QE_VO_HEADER_SIZE;
  object.box_x = origin_.x;
  object.box_y = origin_.y;
  object.box_width = width_;
  object.box_height = height_;
  object.list_count = 1;
  object.lists = &list;
  const long size = qe_vector_object_saveW(nullptr, &object, 0);
  if (size <= 0) return false;
  std::vector<char> bytes(size_t(size), 0);
  if (qe_vector_object_saveW(bytes.data(), &object, QE_VO_SAVE_MEMORY) != size) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush();
}

}  // namespace qe::figures
