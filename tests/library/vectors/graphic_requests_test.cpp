// The graphic-object calls as requests against a raw-protocol peer: what each
// sends, and the element copy that lets qe_set_g_obj send only what changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/events/events.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/vectors/element_cache.h"
#include "library/vectors/graphic.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

// Notes the bulk data of element, bitmap and box requests as "bulk <hex>".
class GraphicPeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int task, int32_t cmd, int32_t* s, request_header* first) override {
    if ((cmd == QE_CMD_set_g_obj || cmd == QE_CMD_change_g_obj) && s[2] != 0 && s[3] > 0) {
      receive(task, s, first, [](const uint8_t* chunk, int32_t items) { return element_bytes(chunk, items); });
      return s[3];
    }
    if (cmd == QE_CMD_set_bitmap && s[4] > 0)
      receive(task, s, first, [](const uint8_t*, int32_t items) { return size_t(items); });
    if (cmd == QE_CMD_draw_dialogbox)
      receive(task, s, first, [](const uint8_t*, int32_t items) { return size_t(2 * items); });
    return 0;
  }

 private:
  // Bytes of n elements as they travel: 12 each, texts behind them padded to 4.
  static size_t element_bytes(const uint8_t* p, int32_t n) {
    size_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int kind = p[at] & 0x3f;
      int32_t word;
      std::memcpy(&word, p + at + 4, 4);
      at += 12;
      if ((kind == 6 || kind == 10 || kind == 29 || kind == 37) && (word > 2000 || word < -2000)) {
        const size_t unit = kind == 6 || kind == 29 ? 2 : 1;
        size_t k = 0;
        while (p[at + k] || (unit == 2 && p[at + k + 1])) k += unit;
        at += (k + unit + 3) / 4 * 4;
      }
    }
    return at;
  }

  void receive(int task, int32_t* s, request_header* first, size_t (*bytes)(const uint8_t*, int32_t)) {
    int32_t* control = s + 40;
    const auto* chunk = reinterpret_cast<const uint8_t*>(s + kChunkSlot);
    std::string hex;
    for (;;) {
      const int32_t items = control[2], more = control[1];
      const size_t n = std::min(bytes(chunk, items), size_t(kFirstChunk));
      char b[3];
      for (size_t k = 0; k < n; ++k) std::snprintf(b, sizeof b, "%02x", chunk[k]), hex += b;
      control[2] = -1;
      __atomic_store_n(&busy()[task], uint8_t{3}, __ATOMIC_RELEASE);
      __atomic_store_n(&first->status, 6, __ATOMIC_RELEASE);
      if (!more) break;
      post(entry(task).pid, QE_MSG_ANSWER + uint32_t(task));
      wait_for(QE_MSG_ANSWER + uint32_t(task));
      while (__atomic_load_n(&first->status, __ATOMIC_ACQUIRE) != 2) std::this_thread::yield();
    }
    note() << "bulk " << hex << '\n';
  }
};

QE_RAW_PEER_CHILD(graphic_peer, GraphicPeer)

using Slots = std::vector<int32_t>;
constexpr int kTree = 2, kBox = 7;
constexpr uint32_t kBitmapNumber = 0x80000000u;

std::vector<uint8_t> bulk_of(const Seen& s) {
  std::vector<uint8_t> out;
  for (const std::string& n : s.notes)
    if (n.rfind("bulk ", 0) == 0)
      for (size_t b = 5; b + 1 < n.size(); b += 2) out.push_back(uint8_t(std::stoi(n.substr(b, 2), nullptr, 16)));
  return out;
}

std::vector<vector_element> plain(int n, int base = 0) {
  std::vector<vector_element> v;
  for (int i = 0; i < n; ++i) v.push_back(element(QE_GLINE, base + i, 10 * i));
  return v;
}

class GraphicRequests : public RawPeerTest {
 protected:
  void SetUp() override {
    start("graphic_peer", "gclient");
    _qe_set_rs_st_ptr(3);
  }
  void TearDown() override {
    qe::drop_element_copy(kTree, -1);
    RawPeerTest::TearDown();
  }
  // The element copy must be the array itself, with texts of its own.
  static void expect_copy(const std::vector<vector_element>& now) {
    const qe::ElementCopy* copy = qe::find_element_copy(kTree, kBox);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->elements.size(), now.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_TRUE(qe::same_element(copy->elements[i], now[i], qe::BitmapData::compared)) << i;
      if (qe::element_payload(now[i])) {
        EXPECT_NE(copy->elements[i].value1, now[i].value1) << i;
      }
    }
  }
  // Sets `before` (one command 9), then `after`; the element commands of the second.
  std::vector<Seen> change(const std::vector<vector_element>& before, const std::vector<vector_element>& after) {
    qe_set_g_obj(kTree, kBox, before.data(), int(before.size()));
    auto first = take();
    EXPECT_EQ(first.size(), 1u);
    qe_set_g_obj(kTree, kBox, after.data(), int(after.size()));
    return take();
  }
};

TEST_F(GraphicRequests, PlainRequestsCarryTheirSlots) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int32_t cmd;
    Slots slots;
  };
  const Case cases[] = {
      {"view", [] { return qe_set_g_view(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11); }, QE_CMD_set_g_view,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"grid", [] { return qe_set_obj_grid(1, 2, 3, 4, 5, 6, 7, 8, 9); }, QE_CMD_set_obj_grid, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"tool", [] { return qe_set_obj_tool(1, 2, 3, 4, 5, 6, 7, 8, 9); }, QE_CMD_set_obj_tool, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"zoom", [] { return qe_set_obj_zoom(1, 2, 3, 4); }, QE_CMD_set_obj_zoom, {1, 2, 3, 4, 0}},
      {"stretch", [] { return qe_set_obj_stretch(1, 2, 3, 4); }, QE_CMD_set_obj_zoom, {1, 2, 3, 4, 1}},
      {"no bitmap", [] { return qe_set_bitmap_nameA(1, 2, ""); }, QE_CMD_set_bitmap, {1, 2, 0, 0, 0}},
      {"no bitmap W", [] { return qe_set_bitmap_nameW(1, 2, nullptr); }, QE_CMD_set_bitmap, {1, 2, 0, 0, 0}},
      {"element without copy", [] { return qe_change_g_element(1, 2, 3, 4); }, QE_CMD_change_g_element, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    c.call();
    qe_flush();
    const Seen s = take_one();
    EXPECT_EQ(s.cmd, c.cmd) << c.what;
    EXPECT_EQ(s.slots, c.slots) << c.what;
  }
}

TEST_F(GraphicRequests, TextsGoInlineBehindTheirSlots) {
  qe_set_g_infoW(1, 2, 3, 4, 5, 6, 7, u"abc", u"de");
  qe_set_icon_fromA(1, 2, 3, 4, 5, "icon");
  qe_flush();
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  const Seen& info = seen[0];
  EXPECT_EQ(info.cmd, QE_CMD_set_g_info);
  ASSERT_EQ(info.slots.size(), 9u);
  // Each text takes whole slot pairs: the second starts at 9 + 2.
  EXPECT_EQ(info.slots[7], info.args + 4 * 9);
  EXPECT_EQ(info.slots[8], info.args + 4 * 11);
  EXPECT_EQ(info.text_at(9), "abc");
  EXPECT_EQ(info.text_at(11), "de");
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_icon_from);
  EXPECT_EQ(seen[1].slots[5], seen[1].args + 24);
  EXPECT_EQ(seen[1].text_at(6), "icon");

  // Without a first text the second one starts at slot 9.
  qe_set_g_infoA(1, 2, 3, 4, 5, 6, 7, nullptr, "x");
  qe_flush();
  const Seen second = take_one();
  EXPECT_EQ(second.slots[7], 0);
  EXPECT_EQ(second.slots[8], second.args + 36);
  EXPECT_EQ(second.text_at(9), "x");
}

TEST_F(GraphicRequests, IconsComeBackWhole) {
  std::vector<uint8_t> record(766);
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7);
  reply(QE_CMD_get_icon, 3, record.data(), record.size());
  std::vector<uint8_t> icon(766, 0);
  const int32_t first = 0x1234;
  std::memcpy(icon.data(), &first, 4);
  EXPECT_EQ(qe_get_icon(1, 2, icon.data()), 0);
  const Seen s = take_one();
  EXPECT_EQ(s.cmd, QE_CMD_get_icon);
  EXPECT_EQ(s.slots, (Slots{1, 2, s.args + 12}));
  int32_t sent;
  std::memcpy(&sent, s.bytes.data() + 12, 4);
  EXPECT_EQ(sent, first);
  EXPECT_EQ(icon, record);
}

TEST_F(GraphicRequests, SharedElementsNameTheirModule) {
  EXPECT_EQ(qe_set_g_obj_shared(1, 2, nullptr, 5), -1);
  EXPECT_TRUE(take().empty());
  qe_set_g_obj_shared(1, 2, "shm", 5);
  const Seen s = take_one();
  EXPECT_EQ(s.cmd, QE_CMD_set_g_obj);
  EXPECT_EQ(s.slots, (Slots{1, 2, s.args + 16, -5}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes.data() + 16)), "shm");
}

TEST_F(GraphicRequests, TheSameArrayGoesOnce) {
  const auto v = plain(5);
  qe_set_g_obj(kTree, kBox, v.data(), 5);
  Seen s = take_one();
  EXPECT_EQ(s.cmd, QE_CMD_set_g_obj);
  EXPECT_EQ(s.slots[3], 5);
  EXPECT_EQ(bulk_of(s).size(), 60u);
  EXPECT_EQ(qe_set_g_obj(kTree, kBox, v.data(), 5), 0);
  EXPECT_TRUE(take().empty());
  expect_copy(v);
}

TEST_F(GraphicRequests, AFailedSetKeepsNoCopy) {
  const auto v = plain(3);
  answers(QE_CMD_set_g_obj, {-1, 3});
  // The failure's error box cannot be drawn: nobody waits for it.
  answers(QE_CMD_draw_dialogbox, {-1});
  qe_set_g_obj(kTree, kBox, v.data(), 3);
  EXPECT_EQ(qe::find_element_copy(kTree, kBox), nullptr);
  take();
  qe_set_g_obj(kTree, kBox, v.data(), 3);
  EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_set_g_obj}));
  EXPECT_NE(qe::find_element_copy(kTree, kBox), nullptr);
}

// A later session may reach a server that never saw these arrays.
TEST_F(GraphicRequests, TheSessionsEndForgetsItsCopies) {
  const auto v = plain(3);
  qe_set_g_obj(kTree, kBox, v.data(), 3);
  take();
  ASSERT_NE(qe::find_element_copy(kTree, kBox), nullptr);
  qe_deinit_appl();
  EXPECT_EQ(qe::find_element_copy(kTree, kBox), nullptr);
}

TEST_F(GraphicRequests, OldServersBehindALinkGetNoCopies) {
  task_entry& server = qe_get_task_table()[0];
  const task_entry saved = server;
  for (int k = 0; k < 8; ++k) server.name[k] = qe_wchar("QeLinkC"[k]);
  const auto v = plain(3);
  for (const int16_t version : {7303, 7304}) {
    server.version = version;
    qe_set_g_obj(kTree, kBox, v.data(), 3);
    qe_set_g_obj(kTree, kBox, v.data(), 3);
    const auto sent = commands();
    EXPECT_EQ(sent.size(), version < 7304 ? 2u : 1u) << version;
  }
  server = saved;
}

// (start, n, mode, element bytes) of each element command.
struct Step {
  int32_t cmd, start, n, mode;
  size_t bytes;
};

std::vector<Step> steps(const std::vector<Seen>& seen) {
  std::vector<Step> out;
  for (const Seen& s : seen) {
    if (s.cmd == QE_CMD_change_g_obj) out.push_back({s.cmd, s.slots[4], s.slots[3], s.slots[5], bulk_of(s).size()});
    else out.push_back({s.cmd, -1, s.slots.size() > 3 ? s.slots[3] : -1, -1, bulk_of(s).size()});
  }
  return out;
}

bool operator==(const Step& a, const Step& b) {
  return a.cmd == b.cmd && a.start == b.start && a.n == b.n && a.mode == b.mode && a.bytes == b.bytes;
}
void PrintTo(const Step& s, std::ostream* os) {
  *os << "{cmd " << s.cmd << " start " << s.start << " n " << s.n << " mode 0x" << std::hex << s.mode << std::dec
      << " bytes " << s.bytes << "}";
}

TEST_F(GraphicRequests, OnlyTheDifferenceGoes) {
  constexpr int32_t C = QE_CMD_change_g_obj;
  auto with = [](std::vector<vector_element> v, std::initializer_list<int> changed) {
    for (int i : changed) v[size_t(i)].value2 += 1000;
    return v;
  };
  auto tail = [](int n, int from) {
    auto v = plain(n);
    for (int i = from; i < n; ++i) v[size_t(i)].value1 += 500;
    return v;
  };
  auto joined = [](std::vector<vector_element> a, const std::vector<vector_element>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto ten = plain(10);
  const auto head = plain(4), end = plain(3, 50);
  struct Case {
    const char* what;
    std::vector<vector_element> before, after;
    std::vector<Step> expected;
  };
  const Case cases[] = {
      {"one middle element", ten, with(ten, {5}), {{C, 5, 1, 0x4005, 12}}},
      {"shortened at the end", ten, plain(7), {{C, 7, 3, 0x4000, 0}}},
      // 4 common, 3 new in place of 5, 3 common: replace 5 with padding, drop the padding.
      {"shorter with a new middle", joined(joined(head, plain(5, 20)), end), joined(joined(head, plain(3, 30)), end),
       {{C, 4, 5, 0x4002, 60}, {C, 7, 2, 0x4000, 0}}},
      {"same length changed from g", ten, tail(10, 6), {{C, 6, 4, 0x4005, 48}}},
      {"only appended", plain(4), plain(6), {{C, 4, 2, 0x4003, 24}}},
      // 4 common, 2 old then 3 new, 3 common: room for one at d - f, then replace.
      {"longer with a common tail", joined(joined(head, plain(2, 20)), end), joined(joined(head, plain(3, 30)), end),
       {{C, 6, 1, 0x4001, 12}, {C, 4, 3, 0x4002, 36}}},
      {"changed from the start", ten, tail(10, 0), {{QE_CMD_set_g_obj, -1, 10, -1, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe::drop_element_copy(kTree, kBox);
    EXPECT_EQ(steps(change(c.before, c.after)), c.expected);
    expect_copy(c.after);
  }
}

TEST_F(GraphicRequests, TextsAreComparedAndCopiedByValue) {
  std::vector<vector_element> v = plain(4);
  v[1] = text8_element(QE_GTEXT, "first");
  v[2] = text16_element(u"second");
  qe_set_g_obj(kTree, kBox, v.data(), 4);
  take();
  // Other handles, the same texts: nothing to send.
  std::vector<vector_element> same = v;
  same[1] = text8_element(QE_GTEXT, "first");
  same[2] = text16_element(u"second");
  EXPECT_EQ(qe_set_g_obj(kTree, kBox, same.data(), 4), 0);
  EXPECT_TRUE(take().empty());
  same[2] = text16_element(u"other");
  qe_set_g_obj(kTree, kBox, same.data(), 4);
  const auto seen = steps(take());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].start, 2);
  EXPECT_EQ(seen[0].n, 1);
  expect_copy(same);
}

TEST_F(GraphicRequests, ElementChangesUseTheCopy) {
  const auto v = plain(4);
  qe_set_g_obj(kTree, kBox, v.data(), 4);
  take();
  qe_change_g_element(kTree, kBox, 2, 9);
  const Seen s = take_one();
  EXPECT_EQ(s.cmd, QE_CMD_change_g_obj);
  EXPECT_EQ((Slots{s.slots[3], s.slots[4], s.slots[5]}), (Slots{1, 2, 0x4002}));
  const auto bytes = bulk_of(s);
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(bytes[1], 9);
  EXPECT_EQ(qe::find_element_copy(kTree, kBox)->elements[2].p1, 9);
  // Beyond the copy: nothing.
  EXPECT_EQ(qe_change_g_element(kTree, kBox, 4, 1), 0);
  EXPECT_TRUE(take().empty());
}

TEST_F(GraphicRequests, ObjectChangesDropTheCopy) {
  const auto v = plain(3);
  answers(QE_CMD_form_draw, {40});
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"delete", [] { qe_obj_delete(kTree, kBox); }},
      {"change type", [] { qe_change_typ(kTree, kBox, 21); }},
      {"redraw", [] {
         qe_form_draw(kTree);
         qe_form_redraw(40);
       }},
  };
  for (const Case& c : cases) {
    qe_set_g_obj(kTree, kBox, v.data(), 3);
    take();
    c.call();
    qe_flush();
    take();
    qe_set_g_obj(kTree, kBox, v.data(), 3);
    EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_set_g_obj})) << c.what;
  }
}

class BitmapElements : public GraphicRequests {
 protected:
  void SetUp() override {
    GraphicRequests::SetUp();
    image_ = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8};
    write_file(dir_.file("picture.bmp"), image_);
  }
  // Elements 0..2 plain, 3 a bitmap file, 4 plain.
  std::vector<vector_element> with_file(const std::string& path) {
    auto v = plain(5);
    v[3] = text8_element(QE_GBITMAP, path.c_str());
    return v;
  }
  static vector_element data_element(const std::vector<uint8_t>& bytes) {
    return payload_element(QE_GBITMAP_MEM, bytes.data(), bytes.size(), int32_t(bytes.size()));
  }
  std::vector<uint8_t> image_;
};

TEST_F(BitmapElements, AReadableFileGoesAsData) {
  const auto v = with_file(dir_.file("picture.bmp"));
  const vector_element before = v[3];
  qe_set_g_obj(kTree, kBox, v.data(), 5);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  const auto elements = bulk_of(seen[0]);
  ASSERT_EQ(elements.size(), 60u);
  EXPECT_EQ(elements[36] & 0x3f, QE_GBITMAP_MEM);
  int32_t size;
  std::memcpy(&size, elements.data() + 44, 4);
  EXPECT_EQ(size, int32_t(image_.size()));
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_bitmap);
  EXPECT_EQ(uint32_t(seen[1].slots[2]), kBitmapNumber + 3);
  EXPECT_EQ(bulk_of(seen[1]), image_);
  // The caller's element is the file name again.
  EXPECT_EQ(std::memcmp(&v[3], &before, sizeof before), 0);
  // The same file again: nothing changed.
  EXPECT_EQ(qe_set_g_obj(kTree, kBox, v.data(), 5), 0);
  EXPECT_TRUE(take().empty());
}

TEST_F(BitmapElements, AnUnreadableFileGoesAsItsName) {
  const auto v = with_file(dir_.file("missing.bmp"));
  qe_set_g_obj(kTree, kBox, v.data(), 5);
  const Seen s = take_one();
  const auto bytes = bulk_of(s);
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(bytes[36] & 0x3f, QE_GBITMAP);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 48)), dir_.file("missing.bmp"));
}

TEST_F(BitmapElements, ChangedDataFollowTheElements) {
  auto v = plain(4);
  v[2] = data_element({1, 2, 3, 4});
  qe_set_g_obj(kTree, kBox, v.data(), 4);
  take();
  // Equal bytes under another handle: nothing.
  v[2] = data_element({1, 2, 3, 4});
  EXPECT_EQ(qe_set_g_obj(kTree, kBox, v.data(), 4), 0);
  EXPECT_TRUE(take().empty());
  // Other bytes of the same size: only the data go.
  v[2] = data_element({4, 3, 2, 1});
  qe_set_g_obj(kTree, kBox, v.data(), 4);
  Seen s = take_one();
  EXPECT_EQ(s.cmd, QE_CMD_set_bitmap);
  EXPECT_EQ(uint32_t(s.slots[2]), kBitmapNumber + 2);
  EXPECT_EQ(bulk_of(s), (std::vector<uint8_t>{4, 3, 2, 1}));
  // A change of only bitmap data sends no element command unless asked to.
  v[2] = data_element({9, 9, 9, 9});
  qe_change_g_obj(kTree, kBox, 0, 4, QE_GREPLACE, v.data());
  EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_set_bitmap}));
  v[2] = data_element({8, 8, 8, 8});
  qe_change_g_obj(kTree, kBox, 1, 2, QE_GSEND_ALWAYS | QE_GREPLACE, v.data() + 1);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, QE_CMD_change_g_obj);
  EXPECT_EQ(seen[0].slots[5], 0x4005);
  EXPECT_EQ(uint32_t(seen[1].slots[2]), kBitmapNumber + 2);
}

TEST_F(GraphicRequests, ViewComesFromTheMemoryList) {
  int32_t record[14] = {0, 10, 20, 300, 400, 1, 2, 30, 40, 21};
  std::memcpy(record + 10, u"a\0b", 8);
  reply(QE_CMD_get_memlist, 5, record, sizeof record);
  struct Case {
    int32_t answer, result;
  };
  for (const Case c : {Case{3, 3}, Case{1, 0}, Case{0, -1}, Case{-1, -1}}) {
    answers(QE_CMD_get_memlist, {c.answer});
    int type = -1, x = 0, y = 0, w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
    EXPECT_EQ(qe_get_g_view(kTree, kBox, &type, &x, &y, &w, &h, &vx, &vy, &vw, &vh), c.result) << c.answer;
    const Seen s = take_one();
    EXPECT_EQ((Slots{s.slots[0], s.slots[1], s.slots[2], s.slots[4]}), (Slots{3, kTree, kBox, 1}));
    if (c.result < 0) continue;
    EXPECT_EQ((std::vector<int>{type, x, y, w, h, vx, vy, vw, vh}), (std::vector<int>{21, 10, 20, 300, 400, 1, 2, 30, 40}));
  }
  // Outputs may be left out.
  answers(QE_CMD_get_memlist, {2});
  EXPECT_EQ(qe_get_g_view(kTree, kBox, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 2);
}

TEST_F(GraphicRequests, BitmapModeRewritesTheDescription) {
  qe::Object d{};
  d.attr = 0x400 | 1;
  std::memset(reinterpret_cast<uint8_t*>(&d) + 47, 0x11, 13);
  reply(QE_CMD_get_obj_desc, 3, &d, sizeof d);
  EXPECT_EQ(qe_set_bitmap_mode(1, 2, 5, -1, 3, 4, 6, 0, 7, 0x12, 0x34), 0);
  qe_flush();
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_EQ(seen[1].cmd, QE_CMD_set_obj_desc);
  const uint8_t* b = seen[1].bytes.data() + 12;
  uint32_t attr, hl;
  std::memcpy(&attr, b + 8, 4);
  std::memcpy(&hl, b + 56, 4);
  EXPECT_EQ(attr, 1u);
  EXPECT_EQ((std::vector<int>{b[47], b[48], b[49], b[50], b[51], b[52], b[53]}),
            (std::vector<int>{1, 5, 254, 3, 4, 6, 7}));
  EXPECT_EQ(hl, 0x120034u);
  // Without a tool only the event mode is cleared of the tool bytes.
  qe_set_bitmap_mode(1, 2, 0, 9, 9, 9, 9, 1, 0, 0, 0);
  qe_flush();
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  const uint8_t* c = seen[1].bytes.data() + 12;
  std::memcpy(&attr, c + 8, 4);
  EXPECT_EQ(attr, 0x401u);
  EXPECT_EQ((std::vector<int>{c[47], c[48], c[49]}), (std::vector<int>{0, 0, 0x11}));
  // An unreadable description.
  answers(QE_CMD_get_obj_desc, {-1});
  EXPECT_EQ(qe_set_bitmap_mode(1, 2, 5, 1, 1, 1, 1, 1, 1, 1, 1), -1);
  EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_get_obj_desc}));
}

TEST_F(GraphicRequests, AnUnopenableBitmapFileIsShown) {
  // The box cannot be drawn: the call does not wait for an answer.
  answers(QE_CMD_draw_dialogbox, {-1});
  const std::string path = dir_.file("none.bmp");
  EXPECT_EQ(qe_set_bitmap_nameA(1, 2, path.c_str()), -1);
  Seen box;
  for (const Seen& s : take())
    if (s.cmd == QE_CMD_draw_dialogbox && box.cmd == 0) box = s;
  ASSERT_EQ(box.cmd, QE_CMD_draw_dialogbox);
  EXPECT_EQ(box.slots[1], 0x8000);
  EXPECT_EQ((Slots{box.slots[2], box.slots[3], box.slots[4]}), (Slots{9, -1, -1}));
  std::string text;
  const auto bytes = bulk_of(box);
  for (size_t k = 0; k + 1 < bytes.size() && (bytes[k] || bytes[k + 1]); k += 2) text += char(bytes[k]);
  EXPECT_EQ(text, "Can't open Bitmap \"" + path + "\", error = No such file or directory");
}

TEST_F(GraphicRequests, AReadableBitmapFileIsSent) {
  // One pixel, 24 bits: the headers and a row of 4 bytes.
  std::vector<uint8_t> bmp(58, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bmp[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, 58, 4), put(10, 54, 4), put(14, 40, 4), put(18, 1, 4), put(22, 1, 4);
  put(26, 1, 2), put(28, 24, 2), put(34, 4, 4), put(54, 0x123456, 3);
  write_file(dir_.file("p.bmp"), bmp);
  qe_set_bitmap_nameA(1, 2, dir_.file("p.bmp").c_str());
  const Seen s = take_one();
  EXPECT_EQ(s.cmd, QE_CMD_set_bitmap);
  EXPECT_EQ(s.slots[4], int32_t(bmp.size()));
  EXPECT_EQ(bulk_of(s), bmp);
}

}  // namespace
