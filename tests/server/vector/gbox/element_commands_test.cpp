// The element stream of commands 9 and 73 and the changes of a box's element
// array: bounds, modes, kept payload copies and the refusals that leave the
// box unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/vector/gbox/element_commands.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

// A stream as the client writes it: each element, its text, padding to 4.
class Stream {
 public:
  Stream& element(int kind, int32_t v1 = 0, int32_t v2 = 0, uint8_t p1 = 0) {
    align();
    const vector_element e{uint8_t(kind), p1, 0, 0, v1, v2};
    const auto* p = reinterpret_cast<const uint8_t*>(&e);
    bytes_.insert(bytes_.end(), p, p + sizeof e);
    return *this;
  }
  // A text behind a pointer word, with its terminator unless `cut`.
  Stream& wide(int kind, const std::u16string& t, bool cut = false) {
    element(kind, 0x10000);
    const auto* p = reinterpret_cast<const uint8_t*>(t.c_str());
    bytes_.insert(bytes_.end(), p, p + 2 * (t.size() + (cut ? 0 : 1)));
    return *this;
  }
  Stream& narrow(int kind, const std::string& t, bool cut = false) {
    element(kind, 0x10000);
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    if (!cut) bytes_.push_back(0);
    return *this;
  }
  void align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

bool parse(const Stream& s, int32_t items, std::vector<StreamElement>* out, size_t cut = 0) {
  return parse_element_chunk(s.bytes().data(), items, s.bytes().size() - cut, false, out);
}

TEST(ElementStream, TextsAndNamesFollowTheirElements) {
  Stream s;
  s.element(kVPos, 3, 4).wide(kVTextW, u"abc").narrow(kVName, "gauge").element(kVLine, 7, 8);
  std::vector<StreamElement> out;
  ASSERT_TRUE(parse(s, 4, &out));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].e.value1, 3);
  EXPECT_EQ(out[1].text, u"abc");
  EXPECT_EQ(out[2].name, "gauge");
  EXPECT_EQ(out[3].e.value1, 7);
  EXPECT_EQ(out[3].e.value2, 8);
}

TEST(ElementStream, TwoChunksGiveWhatOneDoes) {
  Stream a, b, whole;
  a.wide(kVTextW, u"first").narrow(kVName, "n1");
  a.align();
  b.element(kVPos, 1, 2).narrow(kVName, "second");
  whole.wide(kVTextW, u"first").narrow(kVName, "n1").element(kVPos, 1, 2).narrow(kVName, "second");
  std::vector<StreamElement> split, one;
  ASSERT_TRUE(parse(a, 2, &split));
  ASSERT_TRUE(parse(b, 2, &split));
  ASSERT_TRUE(parse(whole, 4, &one));
  ASSERT_EQ(split.size(), one.size());
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(std::memcmp(&split[i].e, &one[i].e, sizeof(vector_element)), 0) << i;
    EXPECT_EQ(split[i].text, one[i].text) << i;
    EXPECT_EQ(split[i].name, one[i].name) << i;
  }
}

TEST(ElementStream, OverlongTextsAreCutAndTheStreamResumesBehindThem) {
  const std::u16string text(5000, u'x');
  const std::string name(5000, 'n');
  Stream s;
  s.wide(kVTextW, text).narrow(kVName, name).element(kVLine, 9, 9);
  std::vector<StreamElement> out;
  ASSERT_TRUE(parse(s, 3, &out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].text.size(), kStreamTextUnits);
  EXPECT_EQ(out[1].name.size(), kStreamNameBytes);
  EXPECT_EQ(out[2].e.value1, 9);
}

TEST(ElementStream, StreamsCutShortAreRefused) {
  struct Case {
    const char* name;
    Stream s;
    int32_t items;
    size_t cut;
  };
  std::vector<Case> cases;
  cases.push_back({"more elements counted than sent", Stream{}, 2, 0});
  cases.back().s.element(kVPos);
  cases.push_back({"inside an element", Stream{}, 1, 5});
  cases.back().s.element(kVPos);
  cases.push_back({"a name without terminator", Stream{}, 1, 0});
  cases.back().s.narrow(kVName, "open", true);
  cases.push_back({"a text without terminator", Stream{}, 1, 0});
  cases.back().s.wide(kVTextW, u"open", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<StreamElement> out;
    EXPECT_FALSE(parse(c.s, c.items, &out, c.cut));
  }
}

class ElementChanges : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("elements"), 0);
    tree_ = make_tree({QE_G_BOX});
    object_ = find_obj(tree_, 0);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
  }
  std::vector<StreamElement> stream(std::initializer_list<int> kinds) {
    std::vector<StreamElement> out;
    for (int k : kinds) {
      StreamElement s;
      s.e.code = uint8_t(k);
      s.e.value1 = int32_t(out.size()) + 1;
      out.push_back(s);
    }
    return out;
  }
  int32_t change(const std::vector<StreamElement>& in, int32_t count, int32_t first, int32_t mode) {
    return change_g_obj(object_, box_, in, true, count, first, mode);
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    const auto* e = static_cast<const vector_element*>(box_->elements);
    for (int32_t i = 0; e && i < box_->element_count; ++i) out.push_back(kind_of(e[i]));
    return out;
  }
  const vector_element& at(int32_t i) const { return static_cast<const vector_element*>(box_->elements)[i]; }

  int32_t tree_ = -1;
  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
};

TEST_F(ElementChanges, EachModeChangesItsRange) {
  struct Case {
    const char* name;
    std::vector<StreamElement> in;
    int32_t count, first, mode;
    std::vector<int> kinds;
  };
  const std::vector<Case> cases = {
      {"append", stream({kVLine, kVLine}), 2, 0, 3, {kVPos, kVRect, kVPos, kVCircle, kVLine, kVLine}},
      {"insert", stream({kVCross}), 1, 1, 1, {kVPos, kVCross, kVRect, kVPos, kVCircle}},
      {"delete", {}, 2, 1, 0, {kVPos, kVCircle}},
      {"replace", stream({kVFrect}), 1, 1, 2, {kVPos, kVFrect, kVPos, kVCircle}},
      {"replace to the end", stream({kVFrect}), 1, 1, 2 | 0x2000, {kVPos, kVFrect}},
      {"replace past the end", stream({kVFrect, kVLine}), 2, 3, 2, {kVPos, kVRect, kVPos, kVFrect, kVLine}},
      {"insert none", {}, 0, 1, 1, {kVPos, kVRect, kVPos, kVCircle}},
      {"append none", {}, 0, 0, 3, {kVPos, kVRect, kVPos, kVCircle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(change(stream({kVPos, kVRect, kVPos, kVCircle}), 4, 0, 2 | 0x2000), 0);
    EXPECT_GE(change(c.in, c.count, c.first, c.mode), 0);
    EXPECT_EQ(kinds(), c.kinds);
  }
}

TEST_F(ElementChanges, BadModesAndRangesAreRefusedAndChangeNothing) {
  ASSERT_GE(change(stream({kVPos, kVRect}), 2, 0, 2), 0);
  struct Case {
    const char* name;
    int32_t count, first, mode, error;
  };
  const Case cases[] = {
      {"mode 4", 1, 0, 4, kErrBadMode},        {"mode 6", 1, 0, 6, kErrBadMode},
      {"unknown flag", 1, 0, 2 | 0x100, kErrBadMode}, {"count -1", -1, 0, 2, kErrBadRange},
      {"first past the end", 1, 3, 2, kErrBadRange}, {"first -1", 1, -1, 1, kErrBadRange},
      {"fewer elements than counted", 5, 0, 2, kErrBadRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error_word = 0;
    EXPECT_EQ(change(stream({kVLine}), c.count, c.first, c.mode), -1);
    EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(kinds(), (std::vector<int>{kVPos, kVRect}));
  }
}

TEST_F(ElementChanges, AnEqualTextKeepsItsCopyAndAChangedOneGetsANewOne) {
  auto texts = [](const std::u16string& t) {
    std::vector<StreamElement> in(2);
    in[0].e.code = kVPos;
    in[1].e.code = kVTextW;
    in[1].e.value1 = 0x10000;
    in[1].has_text = true;
    in[1].text = t;
    return in;
  };
  ASSERT_GE(change(texts(u"level"), 2, 0, 2), 0);
  const int32_t handle = at(1).value1;
  ASSERT_NE(payload_text16(handle), nullptr);
  ASSERT_GE(change(texts(u"level"), 2, 0, 2), 0);
  EXPECT_EQ(at(1).value1, handle) << "the same text keeps its copy";
  ASSERT_GE(change(texts(u"other"), 2, 0, 2), 0);
  EXPECT_NE(at(1).value1, handle);
  EXPECT_EQ(std::u16string(payload_text16(at(1).value1)), u"other");
  EXPECT_EQ(payload_text16(handle), nullptr) << "the old copy is gone";
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

TEST_F(ElementChanges, OneElementsParameterChangesOnlyInsideTheArray) {
  ASSERT_GE(change(stream({kVPos, kVRect, kVPos, kVCircle}), 4, 0, 2), 0);
  struct Case {
    const char* name;
    int32_t index, value, result, error;
  };
  const Case cases[] = {
      {"the last element", 3, 0x1ff, 0, 0},
      {"index -1", -1, 7, -1, kErrBadRange},
      {"index 10^6", 1000000, 7, -1, kErrBadRange},
      {"one past the end", 4, 7, -1, kErrBadRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error_word = 0;
    Call call;
    call.arg[0] = tree_, call.arg[1] = 0, call.arg[2] = c.index, call.arg[3] = c.value;
    EXPECT_EQ(handlers::change_g_element(call), c.result);
    EXPECT_EQ(error_word, c.error);
  }
  EXPECT_EQ(at(3).p1, 0xff) << "the low byte of the value";
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(at(i).p1, 0) << i;
}

TEST_F(ElementChanges, TheGridTakesItsSevenValuesAndATextObjectIsRefused) {
  Call call;
  call.arg[0] = tree_, call.arg[1] = 0;
  for (int i = 0; i < 7; ++i) call.arg[2 + i] = 10 + i;
  ASSERT_EQ(handlers::set_obj_grid(call), 0);
  EXPECT_EQ(std::vector<int32_t>(box_->stored + 9, box_->stored + 16),
            (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16}));
  EXPECT_TRUE(box_->stored[kGboxFlagsWord] & kGboxDrawNew);
  call.arg[0] = make_tree({QE_TEXT}, 5);
  call.arg[1] = 5;
  error_word = 0;
  EXPECT_EQ(handlers::set_obj_grid(call), -1);
  EXPECT_EQ(error_word, kErrNotGbox);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

StreamElement as_sent(const vector_element& e) {
  StreamElement s;
  s.e = e;
  return s;
}
StreamElement named(const std::string& n) {
  StreamElement s;
  s.e.code = kVName;
  s.e.value1 = 0x10000;
  s.has_text = true;
  s.name = n;
  return s;
}
int32_t halves16(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

// A gauge named ahead of the figures: its reference, name and key frames,
// then two figures.
std::vector<StreamElement> gauge_picture() {
  return {as_sent({kVAnimationReference, 0, 0, 1, halves16(0, 100), 0}),
          named("gauge"),
          as_sent({kVAnimateMode, 2, 0, 0, halves16(0, 10), 0}),
          as_sent({kVPos, 0, 0, 0, 5, 5}),
          as_sent({kVRect, 0, 0, 0, 9, 9}),
          as_sent({kVPos, 0, 0, 0, 20, 20}),
          as_sent({kVCircle, 0, 0, 0, 4, 4})};
}

TEST_F(ElementChanges, ANamedElementKeepsItsPositionAcrossChanges) {
  struct Case {
    const char* name;
    std::vector<StreamElement> in;
    int32_t count, first, mode;
    int32_t figure;  // where the gauge's figure is afterwards
  };
  const Case cases[] = {
      {"a figure behind it replaced", {as_sent({kVFrect, 0, 0, 0, 3, 3})}, 1, 6, 2, 0},
      {"figures inserted behind it", stream({kVPos, kVLine}), 2, 5, 1, 0},
      {"its name sent again", {named("gauge")}, 1, 1, 2, 0},
      {"elements inserted ahead of it", stream({kVFillColor, kVLineColor}), 2, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(change(gauge_picture(), 7, 0, 2 | 0x2000), 0);
    int32_t at = gbox_find_name(box_, "gauge");
    ASSERT_GE(at, 0);
    box_->entries[at].s.pos = 40;
    ASSERT_GE(change(c.in, c.count, c.first, c.mode), 0);
    at = gbox_find_name(box_, "gauge");
    ASSERT_GE(at, 0);
    EXPECT_EQ(box_->entries[at].s.pos, 40);
    EXPECT_EQ(box_->entries[at].element_index, c.figure);
  }
}

TEST_F(ElementChanges, WordsCopiedAsTheyCameNeverTakeTheServersPayloads) {
  std::vector<StreamElement> in(2);
  in[0].e.code = kVPos;
  in[1].e.code = kVTextW;
  in[1].e.value1 = 0x10000;
  in[1].has_text = true;
  in[1].text = u"level";
  ASSERT_GE(change(in, 2, 0, 2), 0);
  const int32_t handle = at(1).value1;
  ASSERT_NE(payload_text16(handle), nullptr);
  // A client's 12 bytes naming that handle, copied as they are (flag 0x8000).
  StreamElement copied;
  copied.e = {kVTextW, 0, 0, 0, handle, 0};
  ASSERT_GE(change({copied}, 1, 0, 2 | 0x8000), 0);
  EXPECT_NE(at(0).value1, handle);
  // Replacing it again frees what it holds: never the other element's text.
  ASSERT_GE(change(stream({kVPos}), 1, 0, 2), 0);
  ASSERT_NE(payload_text16(at(1).value1), nullptr);
  EXPECT_EQ(std::u16string(payload_text16(at(1).value1)), u"level");
}

// A box showing its vector object's drawing takes changes behind the drawing:
// it gets a copy of the drawing first, with texts and names of its own, and
// the vector object keeps its own.
TEST_F(ElementChanges, ChangesGoBehindADrawingFromAVectorObject) {
  char16_t label[] = u"abc";
  char name[] = "label";
  vector_element drawing[] = {{kVPos, 0, 0, 0, 1, 2},
                              {kVName, 0, 0, 0, qe_vector_handle_add(name), 0},
                              {kVTextW, 9, 0, 0, qe_vector_handle_add(label), 0}};
  element_list list{};
  list.count = 3;
  list.elements = drawing;
  vector_object object{};
  object.version = 2;
  object.header_size = QE_VO_HEADER_SIZE;
  object.box_width = object.box_height = 100;
  object.list_count = 1;
  object.lists = &list;
  const long size = qe_vector_object_saveW(nullptr, &object, 0);
  ASSERT_GT(size, 0);
  std::vector<char> bytes(static_cast<size_t>(size));
  ASSERT_EQ(qe_vector_object_saveW(bytes.data(), &object, QE_VO_SAVE_MEMORY), size);
  (void)qe_vector_handle_remove(drawing[1].value1);
  (void)qe_vector_handle_remove(drawing[2].value1);
  ASSERT_EQ(gbox_take_vector_object(object_, bytes.data(), size), 0);
  ASSERT_EQ(box_->elements, nullptr);
  EXPECT_GE(change(stream({kVLine, kVLine}), 2, 3, 1), 0) << "inserted at the drawing's end";
  EXPECT_EQ(kinds(), (std::vector<int>{kVPos, kVName, kVTextW, kVLine, kVLine}));
  ASSERT_NE(payload_text16(at(2).value1), nullptr);
  EXPECT_EQ(std::u16string(payload_text16(at(2).value1)), u"abc");
  EXPECT_STREQ(payload_text8(at(1).value1), "label");
  const auto* vo = static_cast<const vector_object*>(box_->vector_object);
  ASSERT_NE(vo, nullptr);
  EXPECT_NE(vo->lists[0].elements[2].value1, at(2).value1) << "a copy, not the object's own text";
  EXPECT_GE(gbox_find_name(box_, "label"), 0);
  EXPECT_GE(change({}, 2, 3, 0), 0);
  EXPECT_EQ(kinds(), (std::vector<int>{kVPos, kVName, kVTextW}));
}

}  // namespace
}  // namespace qe::test
