// The window, pointer, size and caption calls as requests: what each sends and
// what it makes of the answers, against a raw-protocol peer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/images/icon.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "library/text/text_internal.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

using Slots = std::vector<int32_t>;

// Besides recording: the work-area query answers for monitors laid side by
// side, 100 pixels wide each; their number is in the file "monitors" (2 when
// it is missing).
class WindowPeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int, int32_t cmd, int32_t* s, request_header*) override {
    if (cmd == QE_CMD_move_box || cmd == QE_CMD_set_task_iconname || cmd == QE_CMD_new_design) note_area(s);
    if (cmd != QE_CMD_get_work_area || s[0] >= 0) return 0;
    int32_t monitors = 2;
    std::ifstream(file("monitors")) >> monitors;
    if (s[0] == -1) {
      s[2] = 0;
      s[3] = (100 * monitors) << 16 | 50;
      return monitors;
    }
    if (s[1] < 0 || s[1] >= monitors) return -1;
    s[2] = (100 * s[1]) << 16 | 7;
    s[3] = 100 << 16 | 50;
    return 1;
  }

 private:
  // The log keeps the bytes of a request's own size; answered requests with
  // data beyond their slots show the area's first 2,048 bytes in a note.
  void note_area(const int32_t* s) {
    const auto* b = reinterpret_cast<const uint8_t*>(s);
    char hex[3];
    note() << "area ";
    for (int i = 0; i < 2048; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", b[i]);
      note() << hex;
    }
    note() << '\n';
  }
};

QE_RAW_PEER_CHILD(window_peer, WindowPeer)

// The area bytes a peer's note shows.
std::vector<uint8_t> area_of(const Seen& s) {
  std::vector<uint8_t> out;
  for (const std::string& n : s.notes)
    if (n.rfind("area ", 0) == 0)
      for (size_t b = 5; b + 1 < n.size(); b += 2) out.push_back(uint8_t(std::stoi(n.substr(b, 2), nullptr, 16)));
  return out;
}

class WindowRequests : public RawPeerTest {
 protected:
  void SetUp() override { start("window_peer", "winclient"); }

  // Eleven words of a window-stack record.
  static std::vector<int32_t> record(std::initializer_list<std::pair<int, int32_t>> words) {
    std::vector<int32_t> r(11, 0);
    for (auto [k, v] : words) r[size_t(k)] = v;
    return r;
  }
  void stack(const std::vector<std::vector<int32_t>>& records) {
    std::vector<int32_t> all;
    for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
    reply(QE_CMD_get_window_stack, 2, all.data(), all.size() * 4);
  }
};

TEST_F(WindowRequests, RequestsCarryTheirSlotsAndRepliesComeBack) {
  // The area record: 256 bytes from reply slot 9.
  std::vector<uint8_t> areas(256);
  for (size_t i = 0; i < areas.size(); ++i) areas[i] = uint8_t(i * 7);
  reply(QE_CMD_calculate_window, 9, areas.data(), areas.size());
  answers(QE_CMD_calculate_window, {0});
  std::vector<uint8_t> got(256, 0xEE);
  EXPECT_EQ(qe_calculate_window(1, 2, 3, 4, 5, 0, 0x22, got.data()), 0);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, 3, 4, 5, int32_t(0x80000000u), r.args + 36, 1, 1}));
  EXPECT_EQ(got, areas);
  qe_calculate_window(1, 2, 3, 4, 5, 6, 0x20, got.data());
  r = take_one();
  EXPECT_EQ(r.slots[5], 6);
  EXPECT_EQ(r.slots[7], 1);
  EXPECT_EQ(r.slots[8], 0);

  // Work areas: signed position halves, unsigned size halves.
  const int32_t work[2] = {int32_t(0xfff6001eu), int32_t(0xfffe0010u)};
  reply(QE_CMD_get_work_area, 2, work, sizeof work);
  answers(QE_CMD_get_work_area, {1});
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(qe_get_work_area_absolut(3, 4, &x, &y, &w, &h), 1);
  EXPECT_EQ(x, -10);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(w, 0xfffe);
  EXPECT_EQ(h, 0x10);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{3, 4, r.args + 8, r.args + 12}));
  w = h = 0;
  EXPECT_EQ(qe_get_work_area(3, 4, &w, &h), 1);
  EXPECT_EQ(w, 0xfffe);
  take();

  // A shape of 200 elements goes as 150, their bytes from slot 60.
  std::vector<uint8_t> shape(200 * 12);
  for (size_t i = 0; i < shape.size(); ++i) shape[i] = uint8_t(i);
  const int32_t moved[2] = {44, 55};
  reply(QE_CMD_move_box, 8, moved, sizeof moved);
  int nx = 0, ny = 0;
  qe_move_shape(shape.data(), 200, 10, 20, 30, 40, &nx, &ny);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{0, 0, 0, 0, 10, 20, 40, 60, r.args + 32, r.args + 36, 0, r.args + 240, 150}));
  const std::vector<uint8_t> sent = area_of(r);
  ASSERT_GE(sent.size(), 240u + 1800u);
  EXPECT_TRUE(std::equal(shape.begin(), shape.begin() + 1800, sent.begin() + 240));
  EXPECT_NE(sent[240 + 1800], shape[1800]);
  EXPECT_EQ(nx, 44);
  EXPECT_EQ(ny, 55);
  nx = ny = 0;
  qe_move_box(1, 2, 3, 4, 10, 20, 30, 40, &nx, &ny);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, 3, 4, 10, 20, 40, 60, r.args + 32, r.args + 36, 0, 0, 0}));
  EXPECT_EQ(nx, 44);

  // The size box stores its outputs only on answer 1.
  const int32_t sizes[4] = {7, 8, 9, 10};
  reply(QE_CMD_size_box, 7, sizes, sizeof sizes);
  answers(QE_CMD_size_box, {0, 1});
  int o[4] = {-5, -5, -5, -5};
  EXPECT_EQ(qe_size_box(1, 2, 3, 4, 5, 6, &o[0], &o[1], &o[2], &o[3]), 0);
  EXPECT_EQ(std::vector<int>(o, o + 4), (std::vector<int>{-5, -5, -5, -5}));
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{int32_t(0xc0000004u), 1, 2, 3, 4, 5, 6, r.args + 28, r.args + 32, r.args + 36,
                            r.args + 40, 0, 0}));
  EXPECT_EQ(qe_size_box(1, 2, 3, 4, 5, 6, &o[0], &o[1], &o[2], &o[3]), 1);
  EXPECT_EQ(std::vector<int>(o, o + 4), (std::vector<int>{7, 8, 9, 10}));
  take();

  // Sizes: every output written; NULL outputs skipped.
  const int32_t four[4] = {11, 12, 13, 14};
  reply(QE_CMD_get_obj_size, 2, four, sizeof four);
  int s[4] = {};
  qe_get_obj_size(1, 2, &s[0], &s[1], &s[2], &s[3]);
  EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{11, 12, 13, 14}));
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 8, r.args + 12, r.args + 16, r.args + 20}));
  reply(QE_CMD_get_size_of, 1, four, sizeof four);
  qe_get_size_of(-100, &s[3], &s[2], nullptr, &s[0]);
  EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{14, 12, 12, 11}));
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{-100, r.args + 4, r.args + 8, r.args + 12, r.args + 16}));
  reply(QE_CMD_get_screen_size, 0, four, 8);
  qe_get_screen_size(&s[0], &s[1]);
  EXPECT_EQ(s[0], 11);
  EXPECT_EQ(s[1], 12);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{r.args, r.args + 4}));
  const int32_t five[5] = {21, 22, 23, 24, 25};
  reply(QE_CMD_get_obj_cursor, 2, five, sizeof five);
  int c[5] = {};
  qe_get_obj_cursor(3, 4, &c[0], nullptr, &c[2], &c[3], &c[4]);
  EXPECT_EQ(std::vector<int>(c, c + 5), (std::vector<int>{21, 0, 23, 24, 25}));
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{3, 4, r.args + 8, r.args + 12, r.args + 16, r.args + 20, r.args + 24}));
}

TEST_F(WindowRequests, PlainCallsAndQueuedOnes) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int32_t cmd;
    Slots slots;
  };
  const int32_t own = qe_get_task_table_id();
  const int32_t rect[4] = {5, 6, 7, 8};
  const Case cases[] = {
      {"window id", [] { return qe_get_window_id(1, 2, 3); }, QE_CMD_get_window_id, {1, 2, 3}},
      {"manage", [] { return qe_manage_window(4, 5); }, QE_CMD_manage_window, {4, 5}},
      {"clip without rect", [] { return qe_clip_cursor(1, 2, 0x11, nullptr); }, QE_CMD_clip_cursor,
       {1, 2, 0x11, 0, 0, 0, 0}},
      {"clip", [&] { return qe_clip_cursor(1, 2, 3, rect); }, QE_CMD_clip_cursor, {1, 2, 3, 5, 6, 7, 8}},
      {"move cursor", [] { return qe_move_cursor(9, 10); }, QE_CMD_move_cursor, {9, 10}},
      {"cursor mode", [] { return qe_set_cursor_mode(QE_CURSOR_BUSY); }, QE_CMD_set_cursor_mode, {5}},
      {"set language", [] { return qe_set_language(1, 2, 3); }, QE_CMD_set_language, {1, 2, 3}},
      {"change language", [] { return qe_change_language(7); }, QE_CMD_change_language, {7}},
      {"design by default", [] { return qe_new_design(nullptr); }, QE_CMD_new_design, {0}},
      {"task icon value", [] { return qe_set_task_icon(0, 7, 1, 2); }, QE_CMD_set_task_icon, {0, 7, 1, 2, own}},
      {"task icon value, kind 2", [] { return qe_set_task_icon(2, -1, 1, 2); }, QE_CMD_set_task_icon,
       {2, -1, 1, 2, own}},
  };
  for (const Case& k : cases) {
    k.call();
    qe_flush();
    const Seen r = take_one();
    EXPECT_EQ(r.cmd, k.cmd) << k.what;
    EXPECT_EQ(r.slots, k.slots) << k.what;
  }
  // The design name goes as 8-bit text from slot 1.
  qe_new_design("flat");
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{r.args + 4}));
  const std::vector<uint8_t> design = area_of(r);
  ASSERT_GT(design.size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(design.data() + 4)), "flat");
  // Task icons: a file name as 8-bit text, a record as its 766 bytes, other kinds a bare pointer.
  qe_set_task_icon(0, intptr_t("/icons/task.ico"), 1, 2);
  EXPECT_TRUE(take().empty());  // queued
  qe_flush();
  r = take_one();
  EXPECT_EQ(r.slots[1], r.args + 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + 20)), "/icons/task.ico");
  std::vector<uint8_t> icon(QE_ICON_IMAGE_SIZE);
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = uint8_t(i * 3 + 1);
  qe_set_task_icon(1, intptr_t(icon.data()), 0, 0);
  qe_set_task_icon(5, intptr_t(icon.data()), 0, 0);
  qe_flush();
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].slots[1], seen[0].args + 20);
  ASSERT_GE(seen[0].bytes.size(), 20 + icon.size());
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), seen[0].bytes.begin() + 20));
  EXPECT_EQ(seen[1].slots[1], seen[1].args + 20);
  EXPECT_NE(seen[1].bytes[20], icon[0]);
  // Icon names travel as 16-bit text.
  qe_set_task_iconnameA("Pump");
  r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_task_iconname);
  EXPECT_EQ(r.slots, (Slots{r.args + 4}));
  Seen with_text = r;
  with_text.bytes = area_of(r);
  EXPECT_EQ(with_text.text_at(1), "Pump");
}

TEST_F(WindowRequests, PointerAndTouchedObject) {
  const int32_t own = qe_get_task_table_id();
  const int32_t values[5] = {4321, 77, int32_t(0xfffe0003u), 8, 9};
  reply(QE_CMD_mouse_info, 2, values, sizeof values);
  answers(QE_CMD_mouse_info, {1, 1, 0});
  int v[5] = {};
  EXPECT_EQ(qe_mouse_info(QE_MOUSEINFO_ALWAYS, 5, &v[0], &v[1], nullptr, &v[3], &v[4]), 1);
  EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int>{4321, 77, 0, 8, 9}));
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 5, r.args + 8, r.args + 12, r.args + 16, r.args + 20, r.args + 24}));

  int pid = 0, window = 0, tree = 0, fourth = 0, fifth = 0, object = 0, last = 0;
  EXPECT_EQ(qe_get_touched_obj(&pid, &window, &tree, &fourth, &fifth, &object, &last), 1);
  EXPECT_EQ(take_one().slots[0], QE_GET_TOUCHED_OBJ);
  EXPECT_EQ(pid, 4321);
  EXPECT_EQ(window, 77);
  EXPECT_EQ(tree, 3);
  EXPECT_EQ(object, -2);
  EXPECT_EQ(fourth, 8);
  EXPECT_EQ(fifth, 9);
  EXPECT_EQ(last, -1);
  // Nothing under the pointer: nothing stored.
  pid = window = tree = fourth = fifth = object = last = 55;
  EXPECT_EQ(qe_get_touched_obj(&pid, &window, &tree, &fourth, &fifth, &object, &last), 0);
  for (int k : {pid, window, tree, fourth, fifth, object, last}) EXPECT_EQ(k, 55);
  take();

  // While its windows wait to be raised the task asks nothing.
  qe_get_task_table()[own].display_state = 2;
  EXPECT_EQ(qe_mouse_info(QE_MOUSEINFO_ALWAYS, -1, &v[0], nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(qe_get_touched_obj(&pid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(pid, 55);
  qe_get_task_table()[own].display_state = 0;
  EXPECT_TRUE(take().empty());
}

TEST_F(WindowRequests, WindowStack) {
  const auto a = record({{0, 1}, {5, 0x00070005}, {6, 77}, {9, 555}});
  const auto b = record({{0, 2}, {5, -150}, {7, 77}});
  const auto c = record({{0, 3}, {5, 0x00090004}});
  stack({a, b, c});
  answers(QE_CMD_get_window_stack, {3});
  std::vector<int32_t> got(4 * 11, -9);
  EXPECT_EQ(qe_get_window_stack(got.data(), 2, -1), 2);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{r.args + 8, 2, -1}));
  EXPECT_EQ(got[5], 5);          // upper half cleared
  EXPECT_EQ(got[11 + 5], -150);  // an icon event keeps its word
  EXPECT_EQ(got[22], -9);        // the third record is not copied
  // Another negative mode leaves the words as answered.
  EXPECT_EQ(qe_get_window_stack(got.data(), 4, -5), 3);
  EXPECT_EQ(got[5], 0x00070005);
  EXPECT_EQ(got[22 + 5], 0x00090004);
  take();

  // The extended form: the high 20 bits of word 4 go to word 11; an attached
  // child takes words 12 and 13 from its owner's words 9 and 5 and word 14
  // from its own upper half of word 5, which then reads 0.
  const auto owner = record({{0, 10}, {4, 0x456}, {5, 3}, {6, 77}, {9, 555}});
  const auto child = record({{0, 11}, {4, 0x00120ABC}, {5, 0x00090004}, {7, 77}});
  stack({owner, child});
  answers(QE_CMD_get_window_stack, {2});
  int count = 0;
  qe_window_stack_ext_rec* ext = qe_get_window_stack_ext(0, &count);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{r.args + 8, 100, int32_t(0x80000000u)}));
  ASSERT_EQ(count, 2);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext[0].word[4], 0x456);
  EXPECT_EQ(ext[0].word[11], 0);
  EXPECT_EQ(ext[0].word[12], 0);
  EXPECT_EQ(ext[1].word[0], 11);
  EXPECT_EQ(ext[1].word[4], 0xABC);
  EXPECT_EQ(ext[1].word[11], 0x00120000);
  EXPECT_EQ(ext[1].word[12], 555);
  EXPECT_EQ(ext[1].word[13], 3);
  EXPECT_EQ(ext[1].word[14], 9);
  EXPECT_EQ(ext[1].word[5], 4);
  qe_free(ext);

  // An answer past the argument area copies only what the area holds.
  answers(QE_CMD_get_window_stack, {100000});
  std::vector<int32_t> big(100000 * 11);
  const int n = qe_get_window_stack(big.data(), 100000, 0);
  EXPECT_GT(n, 0);
  EXPECT_LE(8 + n * 44, qe_sizeof_data());
  answers(QE_CMD_get_window_stack, {0});
  EXPECT_EQ(qe_get_window_stack_ext(0, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(WindowRequests, MonitorAreas) {
  int count = 0;
  qe_monitor_area* areas = qe_get_monitor_areas(&count);
  ASSERT_EQ(count, 2);
  ASSERT_NE(areas, nullptr);
  EXPECT_EQ(areas[0].x, 0);
  EXPECT_EQ(areas[1].x, 100);
  EXPECT_EQ(areas[1].y, 7);
  EXPECT_EQ(areas[1].width, 100);
  EXPECT_EQ(areas[1].height, 50);
  qe_free(areas);
  auto seen = take();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].slots[0], -1);
  EXPECT_EQ(seen[1].slots[0], -2);
  EXPECT_EQ(seen[1].slots[1], 0);
  EXPECT_EQ(seen[2].slots[1], 1);

  // One monitor: the first answer is all.
  write_file(dir_.file("monitors"), std::string("1"));
  areas = qe_get_monitor_areas(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(areas[0].width, 100);
  qe_free(areas);
  EXPECT_EQ(take().size(), 1u);

  // Twelve monitors fill the ten areas there are, no more.
  write_file(dir_.file("monitors"), std::string("12"));
  areas = qe_get_monitor_areas(&count);
  EXPECT_EQ(count, QE_MAX_MONITORS);
  ASSERT_NE(areas, nullptr);
  EXPECT_EQ(areas[9].x, 900);
  qe_free(areas);
  EXPECT_EQ(take().size(), 11u);
}

TEST_F(WindowRequests, Captions) {
  const char16_t caption[] = u"Main window";
  reply(QE_CMD_get_caption, 3, caption, sizeof caption);
  answers(QE_CMD_get_caption, {1, 0});
  qe_wchar w[64] = u"old";
  EXPECT_EQ(qe_get_captionW(1, -1, w), 1);
  EXPECT_EQ(std::u16string(w), u"Main window");
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, -1, r.args + 12}));
  char a[64] = "old";
  EXPECT_EQ(qe_get_captionA(1, -1, a), 0);  // answer 0: emptied, nothing copied
  EXPECT_STREQ(a, "");
  take();

  // The caption's count word names it in the protocol: its line shows the text.
  task_entry* table = qe_get_task_table();
  ASSERT_EQ(qe::trace_activate_protocol(reinterpret_cast<uint8_t*>(table)), 1);
  qe::trace_connect(reinterpret_cast<uint8_t*>(table), qe_get_max_tasks(), qe_get_task_table_id());
  ASSERT_EQ(qe_enable_proto(1), 1);
  qe_set_text_formating(1);
  qe_set_captionW(1, -1, u"Pump %d", 3);
  qe_set_captionA(2, -1, "Valve");
  qe_set_text_formating(0);
  qe::trace_disconnect();
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, QE_CMD_set_caption);
  EXPECT_EQ(seen[0].slots, (Slots{1, -1, seen[0].args + 12}));
  EXPECT_EQ(seen[0].text_at(3), "Pump 3");
  EXPECT_EQ(seen[1].text_at(3), "Valve");

  void* v = modlink("QeTaskMgr", 0, nullptr);
  ASSERT_NE(v, QE_MODULE_FAILED);
  const auto* area = static_cast<const uint8_t*>(v);
  std::vector<std::string> lines;
  const uint32_t used = qe::trace::get32(area + qe::trace::kUsed);
  for (size_t at = qe::trace::kData; at + qe::trace::kHead <= qe::trace::kData + used; ++at) {
    const uint8_t* rec = area + at;
    if (qe::trace::get32(rec) != qe::trace::kMarker || rec[4] != 69) continue;
    std::string line;
    for (int i = 0; i + 1 < rec[7]; i += 2) line += char(rec[12 + i]);
    lines.push_back(line);
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "qe_set_caption(1,-1,\"Pump 3\")"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "qe_set_caption(2,-1,\"Valve\")"), lines.end());
  munload("QeTaskMgr");
}

TEST_F(WindowRequests, RefusedArgumentsSendNothing) {
  std::vector<uint8_t> design(100);
  EXPECT_EQ(qe_set_system_struct(1, design.data(), 0, 0), -1);
  EXPECT_EQ(qe_set_system_struct(1, design.data(), -5, 0), -1);
  std::vector<uint8_t> huge(static_cast<size_t>(qe_sizeof_data()));
  EXPECT_EQ(qe_set_system_struct(1, huge.data(), qe_sizeof_data() - 20, 0), -1);
  EXPECT_EQ(qe_set_system_struct(1, nullptr, 10, 0), -1);
  EXPECT_EQ(qe_desktop(), -1);
  EXPECT_EQ(qe_move_shape(nullptr, 3, 0, 0, 1, 1, nullptr, nullptr), -1);
  EXPECT_EQ(qe_set_task_icon(1, 5, 0, 0), -1);  // a record must be a pointer
  qe_flush();
  EXPECT_TRUE(take().empty());
  // The longest record that fits goes, from slot 4.
  answers(QE_CMD_set_boxen_design, {0});
  EXPECT_EQ(qe_set_system_struct(3, huge.data(), qe_sizeof_data() - 21, 9), 0);
  const Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{3, r.args + 16, qe_sizeof_data() - 21, 9}));
}

}  // namespace
