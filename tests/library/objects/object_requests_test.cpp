// The object, value and form calls as requests: what each sends, in which
// order, and what it makes of the answers, against a raw-protocol peer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/objects/object_desc.h"
#include "library/core/heap.h"
#include "library/objects/forms_internal.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

QE_RAW_PEER_CHILD(object_peer, RawPeer)

using Slots = std::vector<int32_t>;

using Desc = qe::Object;

class ObjectRequests : public RawPeerTest {
 protected:
  void SetUp() override {
    start("object_peer", "objclient");
    _qe_set_rs_st_ptr(3);  // a resource of the task is current
  }

  // The description the peer hands out for every get_obj_desc.
  void describe(const Desc& d) { reply(QE_CMD_get_obj_desc, 3, &d, sizeof d); }
  // The description a set_obj_desc request carried.
  static Desc sent_desc(const Seen& s) {
    Desc d{};
    if (s.bytes.size() >= 12 + sizeof d) std::memcpy(&d, s.bytes.data() + 12, sizeof d);
    return d;
  }
};

TEST_F(ObjectRequests, InsertSendsTheQueueFirstAndItsNameRule) {
  qe_obj_draw(1, 2);  // queued
  answers(QE_CMD_obj_insert, {12});
  EXPECT_EQ(qe_obj_insert(1, 5, 0, 9, -1, -1, -1), 12);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, QE_CMD_obj_draw);
  EXPECT_EQ(seen[1].cmd, QE_CMD_obj_insert);
  EXPECT_EQ(seen[1].slots, (Slots{1, 5, 0, 9, 0, -1, -1}));

  qe_obj_insert(1, 5, 0, 9, 7, -1, -1);
  EXPECT_EQ(take_one().slots[4], 7);
  qe_obj_insert(1, 5, 0, 9, 0, -1, -1);
  EXPECT_EQ(take_one().slots[4], 0);
  // A text travels as 8-bit text from slot 7.
  qe_obj_insert(-1, 13, 0, -1, intptr_t("MAIN_FORM"), -1, -1);
  const Seen r = take_one();
  EXPECT_EQ(r.slots[4], r.args + 28);
  ASSERT_GE(r.bytes.size(), 38u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + 28)), "MAIN_FORM");
}

TEST_F(ObjectRequests, PlainRequestsCarryTheirSlots) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int32_t cmd;
    Slots slots;
  };
  const int32_t own = qe_get_task_table_id();
  const Case cases[] = {
      {"state", [] { return qe_obj_state(1, 2, 3); }, QE_CMD_obj_state, {1, 2, 3}},
      {"refresh", [] { return qe_obj_refresh(1, 2, 3, 4); }, QE_CMD_obj_refresh, {1, 2, 3, 4}},
      {"synchronize", [] { return qe_obj_synchronize(1, 2, 3, 4); }, QE_CMD_obj_synchronize, {1, 2, 3, 4}},
      {"scroll", [] { return qe_obj_scroll(1, 2, 3, 4, 5); }, QE_CMD_obj_scroll, {1, 2, 3, 4, 5}},
      {"size", [] { return qe_change_obj_size(1, 2, 3, 4, 5, 6, 7); }, QE_CMD_change_obj_size, {1, 2, 3, 4, 5, 6, 7}},
      {"copy", [] { return qe_obj_copy(1, 2, 3, 4, 5, 6); }, QE_CMD_obj_copy, {1, 2, 3, 4, 5, 6, own}},
      {"delete", [] { return qe_obj_delete(1, 2); }, QE_CMD_obj_delete, {1, 2, 1}},
      {"pool delete", [] { return qe_pool_del(QE_VECTOR_OBJECT_POOL, 4); }, QE_CMD_obj_delete, {-7, 4, 1}},
      {"redraw", [] { return qe_obj_redraw(1, 2); }, QE_CMD_set_attr, {1, 2, 256, 1}},
      {"change type", [] { return qe_change_typ(1, 2, 33); }, QE_CMD_change_typ, {1, 2, 33}},
      {"pool copy", [] { return qe_pool_copy(1, 2, 3, 4); }, QE_CMD_pool_copy, {1, 2, 3, 4}},
      {"set state", [] { return qe_set_state(1, 2, 8, 5); }, QE_CMD_set_state, {1, 2, 8, 1}},
      {"set pos", [] { return qe_set_pos(1, 2, 6); }, QE_CMD_set_pos, {1, 2, 6}},
      {"tab pos", [] { return qe_set_tab_pos(1, 2, 5, 2); }, QE_CMD_set_pos, {1, 2, 0x20005}},
      {"switch", [] { return qe_set_switch(1, 2, 9); }, QE_CMD_set_switch, {1, 2, 1}},
      {"default", [] { return qe_set_default_obj(1, 2); }, QE_CMD_set_handling, {1, 2, 5, 1}},
      {"focus", [] { return qe_set_keyboard_focus(1, 2); }, QE_CMD_set_handling, {1, 2, 0x400, 1}},
      {"slider", [] { return qe_set_slider(1, 2, 100, 40); }, QE_CMD_set_slider, {1, 2, 100, 40}},
      {"elements", [] { return qe_set_elements(1, 2, 0x10, 0); }, QE_CMD_set_elements, {1, 2, 0x10, 0}},
      {"pvalue", [] { return qe_set_pvalue(1, 2, 3, 77); }, QE_CMD_set_pvalue, {1, 2, 3, 77}},
      {"get pvalue", [] { return qe_get_pvalue(1, 2, -1); }, QE_CMD_get_pvalue, {1, 2, -1}},
      {"active switch", [] { return qe_get_active_switch(1, 3); }, QE_CMD_get_active_switch, {1, 3}},
      {"diff draw", [] { return qe_diff_draw(4); }, QE_CMD_diff_draw, {4, own}},
  };
  for (const Case& c : cases) {
    c.call();
    qe_flush();
    const Seen r = take_one();
    EXPECT_EQ(r.cmd, c.cmd) << c.what;
    EXPECT_EQ(r.slots, c.slots) << c.what;
  }
}

TEST_F(ObjectRequests, RepliesComeFromTheirSlots) {
  qe_set_name(1, 2, "OK_BUTTON");
  qe_flush();
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 12}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + 12)), "OK_BUTTON");

  const int32_t users[3] = {0x10005, 0x20007, 99};
  reply(QE_CMD_pool_used, 3, users, sizeof users);
  answers(QE_CMD_pool_used, {2});
  int32_t got[3] = {0, 0, 0};
  EXPECT_EQ(qe_pool_used(QE_ICON_POOL, 4, got), 2);
  EXPECT_EQ(std::vector<int32_t>(got, got + 3), (std::vector<int32_t>{0x10005, 0x20007, 0}));
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{-3, 4, r.args + 12}));
  EXPECT_EQ(qe_pool_used(QE_ICON_POOL, 4, nullptr), 2);
  EXPECT_EQ(take_one().slots[2], 0);

  std::vector<int32_t> info(25);
  for (int i = 0; i < 25; ++i) info[size_t(i)] = 100 + i;
  reply(QE_CMD_get_rsc_info, 2, info.data(), 100);
  std::vector<int32_t> out(25, 0);
  EXPECT_EQ(qe_get_rsc_info(-1, out.data()), 0);
  EXPECT_EQ(out, info);
  answers(QE_CMD_get_rsc_info, {-1});
  std::fill(out.begin(), out.end(), 0);
  EXPECT_EQ(qe_get_rsc_info(-1, out.data()), -1);
  EXPECT_EQ(out[0], 0);

  const char name[] = "/forms/main";
  reply(QE_CMD_get_rsc_string, 2, name, sizeof name);
  answers(QE_CMD_get_rsc_string, {1, -1});
  char buffer[64] = "x";
  EXPECT_EQ(qe_get_rsc_string(2, buffer), 1);
  EXPECT_STREQ(buffer, "/forms/main");
  EXPECT_EQ(qe_get_rsc_string(2, buffer), -1);
  EXPECT_STREQ(buffer, "");

  // The memory list's data are the reply's own slots from 5 on.
  reply(QE_CMD_get_memlist, 5, "ab\ncd\n", 7);
  void* data = nullptr;
  qe_get_memlist(0, -1024, 0, 0, &data);
  EXPECT_EQ(std::string(static_cast<const char*>(data), 6), "ab\ncd\n");
}

TEST_F(ObjectRequests, RefusedArgumentsSendNothing) {
  char* not_a_buffer = reinterpret_cast<char*>(intptr_t{5});
  const Bytes bmp = make_bmp(4, 4, 24, [](int, int) { return Rgb{1, 2, 3}; });
  EXPECT_EQ(qe_get_rsc_string(0, not_a_buffer), -1);
  EXPECT_EQ(qe_set_pos(1, 2, -1), -1);
  EXPECT_EQ(qe_set_tab_pos(1, 2, -1, 2), -1);
  EXPECT_EQ(qe_set_tab_pos(1, 2, 5, -1), -1);
  EXPECT_EQ(qe_pool_del(QE_TEXT_POOL, -1), -1);
  EXPECT_EQ(qe_pool_del(QE_TASK_INFO, 1), -1);
  EXPECT_EQ(qe_pool_addA(QE_TASK_INFO, bmp.data(), 0), -1);
  EXPECT_EQ(qe_pool_addA(QE_VECTOR_OBJECT_POOL, bmp.data(), 0), -1);
  EXPECT_EQ(qe_pool_addA(QE_BITMAP_POOL, nullptr, 0), -1);
  EXPECT_EQ(qe_set_text_unformatedW(1, 2, reinterpret_cast<const qe_wchar*>(intptr_t{3}), 0), -1);
  slider_ext_rec rec{};
  rec.field[2] = 2;
  EXPECT_EQ(qe_set_slider_ext(1, 2, &rec), -1);
  EXPECT_EQ(qe_get_slider_ext(1, 2, nullptr), -1);
  qe_flush();
  EXPECT_TRUE(take().empty());
}

TEST_F(ObjectRequests, PoolAddCompressesBitmapsOnlyWhenThatHelps) {
  const Bytes flat = make_bmp(64, 64, 24, [](int, int) { return Rgb{9, 9, 9}; });
  uint32_t seed = 12345;
  const Bytes noisy = make_bmp(64, 64, 24, [&](int, int) {
    auto next = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 24); };
    return Rgb{next(), next(), next()};
  });
  answers(QE_CMD_obj_insert, {3});
  EXPECT_EQ(qe_pool_addA(QE_BITMAP_POOL, flat.data(), QE_POOL_COMPRESS_DATA), 3);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].slots, (Slots{-4, -4, 0, -1, 0, -1, -1}));
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_bitmap);
  EXPECT_EQ(seen[1].slots[2], 5);
  EXPECT_LT(seen[1].slots[4], 0);
  EXPECT_LT(-seen[1].slots[4], int32_t(flat.size()));

  EXPECT_EQ(qe_pool_addA(QE_BITMAP_POOL, noisy.data(), QE_POOL_COMPRESS_DATA), 3);
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].slots[2], 0);
  EXPECT_EQ(seen[1].slots[4], int32_t(noisy.size()));
  // Without the flag, data that would shrink go plain too.
  qe_pool_addA(QE_BITMAP_POOL, flat.data(), 0);
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].slots[2], 0);
  EXPECT_EQ(seen[1].slots[4], int32_t(flat.size()));

  // Texts go as unformatted text of the new entry.
  qe_pool_addA(QE_TEXT_POOL, "50 %d", 0);
  qe_flush();
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_text);
  EXPECT_EQ(seen[1].slots, (Slots{-2, 3, seen[1].args + 16, -1}));
  EXPECT_EQ(seen[1].text_at(4), "50 %d");
  // A failed insert fills nothing.
  answers(QE_CMD_obj_insert, {-1});
  EXPECT_EQ(qe_pool_addA(QE_TEXT_POOL, "x", 0), -1);
  qe_flush();
  EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_obj_insert}));
}

TEST_F(ObjectRequests, DescriptionsComeFromSlot3AndGoBackThroughIt) {
  Desc d{};
  d.typ = 35;
  d.name = 4;
  d.attr = QE_REGISTER_HORIZONTAL_SLIDER | QE_REGISTER_VERTICAL_SLIDER | 0x3;
  d.h_length = 80;
  d.v_length = 60;
  d.h_pos = 5;
  describe(d);
  Desc got{};
  EXPECT_EQ(qe_get_obj_desc(1, 4, &got), 0);
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 4, r.args + 12}));
  EXPECT_EQ(got.h_length, 80);

  // h_len 0 clears the horizontal slider; -1 leaves the vertical one as it is.
  EXPECT_EQ(qe_set_register_work_area(1, 4, 0, -1, -1, 9), 0);
  qe_flush();
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_obj_desc);
  EXPECT_EQ(seen[1].slots, (Slots{1, 4, seen[1].args + 12}));
  Desc sent = sent_desc(seen[1]);
  EXPECT_EQ(sent.attr, uint32_t(QE_REGISTER_VERTICAL_SLIDER | 0x3));
  EXPECT_EQ(sent.h_length, 0);
  EXPECT_EQ(sent.v_length, 60);
  EXPECT_EQ(sent.h_pos, 5);
  EXPECT_EQ(sent.v_pos, 9);
  qe_set_register_work_area(1, 4, -1, 0, 7, -1);
  qe_flush();
  sent = sent_desc(take().back());
  EXPECT_EQ(sent.attr, d.attr & ~uint32_t(QE_REGISTER_VERTICAL_SLIDER));
  EXPECT_EQ(sent.h_length, 80);
  EXPECT_EQ(sent.h_pos, 7);
  qe_set_obj_cursor_style(1, 4, 0x1234);
  qe_flush();
  EXPECT_EQ(sent_desc(take().back()).mouse_form, 0x34);

  // A missing object: nothing is copied and nothing is written back.
  answers(QE_CMD_get_obj_desc, {-1});
  got.typ = 99;
  EXPECT_EQ(qe_get_obj_desc(1, 4, &got), -1);
  EXPECT_EQ(got.typ, 99);
  EXPECT_EQ(qe_set_register_work_area(1, 4, 0, 0, 0, 0), -1);
  qe_flush();
  EXPECT_EQ(commands(), (std::vector<int32_t>{QE_CMD_get_obj_desc, QE_CMD_get_obj_desc}));
}

TEST_F(ObjectRequests, SliderSettingsFieldByField) {
  Desc d{};
  d.typ = 26;
  d.design = 6;
  d.v_length = 300;
  d.v_pos = 20;
  d.color = 0xF0;
  d.group = 2;
  d.font_height = 12;
  d.attr = QE_LOWERED;
  d.h_pos = 0x0ff6;  // without bit 0 the rest of the flag word counts for nothing
  d.h_step = 0x0888;
  describe(d);
  slider_ext_rec rec;
  std::memset(&rec, 0x5A, sizeof rec);
  ASSERT_EQ(qe_get_slider_ext(1, 2, &rec), 0);
  EXPECT_EQ(std::vector<int32_t>(rec.field, rec.field + 20),
            (std::vector<int32_t>{300, 20, 6, 0, 0, -1, -16, 0, 0, -1, -1, 0, -1, -1, -1, 2, 0, -1, -1, 0}));

  // With the flag word's bit 0 every field is read.
  d.h_pos = int16_t(0xfff7);
  d.h_step = int16_t(0x0dd9);  // cursor level 1, slot level 5, frame level 5
  d.structur = 7;
  d.font_type = 3;
  d.active_color = 4;
  d.font_fcolor = 5;
  describe(d);
  ASSERT_EQ(qe_get_slider_ext(1, 2, &rec), 0);
  EXPECT_EQ(std::vector<int32_t>(rec.field, rec.field + 20),
            (std::vector<int32_t>{300, 20, 6, 6, 0x1f0, 1, -16, 7, 0x600 + QE_LOWERED, 5, 5, 0xf000, 5, 4, 12, 2,
                                  0x800, -1, 3, 0}));
  take();

  // Design 6 writes it all back the same way.
  ASSERT_EQ(qe_set_slider_ext(1, 2, &rec), 0);
  qe_flush();
  Desc sent = sent_desc(take().back());
  EXPECT_EQ(uint16_t(sent.h_pos) | uint32_t(uint16_t(sent.h_step)) << 16, 0x0dd9fff7u);
  EXPECT_EQ(sent.attr, uint32_t(QE_LOWERED | 0x100000));
  EXPECT_EQ(sent.structur, 7);

  // Design 1: the flag word is 1 whatever fields 3..18 hold; colours, font
  // height, text colour and active colour are still written.
  slider_ext_rec one;
  for (int k = 0; k < 20; ++k) one.field[k] = 0x7ff;
  one.field[2] = 1;
  one.field[6] = 11;
  one.field[10] = 12;
  one.field[13] = 13;
  one.field[14] = 14;
  one.field[19] = 2;
  ASSERT_EQ(qe_set_slider_ext(1, 2, &one), 0);
  qe_flush();
  sent = sent_desc(take().back());
  EXPECT_EQ(sent.h_pos, 1);
  EXPECT_EQ(sent.h_step, 0);
  EXPECT_EQ(sent.design, 1);
  EXPECT_EQ(sent.position, 0);
  EXPECT_EQ(sent.attr, 0u);  // frame bits cleared
  EXPECT_EQ(sent.structur, 0);
  EXPECT_EQ(sent.group, 2);  // kept
  EXPECT_EQ(std::vector<int>({sent.color, sent.font_fcolor, sent.active_color, sent.font_height}),
            (std::vector<int>{11, 12, 13, 14}));
  EXPECT_EQ(sent.v_length, 0x7ff);
}

TEST_F(ObjectRequests, SliderReadsLengthThenPosition) {
  const int32_t values[2] = {250, 17};
  reply(QE_CMD_get_slider, 2, values, sizeof values);
  int length = 0, position = 0;
  EXPECT_EQ(qe_get_slider(1, 2, &length, &position), 0);
  EXPECT_EQ(length, 250);
  EXPECT_EQ(position, 17);
  const Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 8, r.args + 12}));
}

TEST_F(ObjectRequests, ObjectListsAskTheirKindAndPage) {
  struct Case {
    int id;
    int32_t kind, tree;
  } cases[] = {{0x05000003, 5, 3}, {0x07000003, 7, 3}, {-1, 5, -1}, {3, 5, 3}, {0x06010002, 6, 2}};
  answers(QE_CMD_get_memlist, {0});
  for (const Case& c : cases) {
    int count = 9;
    EXPECT_EQ(qe_get_obj_desc_in(c.id, &count), nullptr);
    EXPECT_EQ(count, 0);
    const Seen r = take_one();
    EXPECT_EQ(r.slots, (Slots{c.kind, c.tree, -1, r.args + 20, 0})) << std::hex << c.id;
  }

  // Marked objects: only the records before the first that starts with -1.
  std::vector<Desc> page(4);
  for (int i = 0; i < 4; ++i) page[size_t(i)].name = int16_t(20 + i);
  std::memset(&page[2], 0xFF, 4);
  reply(QE_CMD_get_memlist, 5, page.data(), page.size() * sizeof(Desc));
  answers(QE_CMD_get_memlist, {4});
  int count = 0;
  void* list = qe_get_marked_objs_in(6, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(static_cast<Desc*>(list)[1].name, 21);
  qe_free(list);
  EXPECT_EQ(take_one().slots[0], 7);
  count = 0;
  list = qe_get_obj_changes_in(6, &count);
  EXPECT_EQ(count, 2);
  qe_free(list);
  EXPECT_EQ(take_one().slots[0], 6);
  // All four of a short page, one request.
  list = qe_get_obj_desc_in(6, &count);
  EXPECT_EQ(count, 4);
  qe_free(list);
  EXPECT_EQ(take().size(), 1u);
}

TEST_F(ObjectRequests, ObjectTypesInRounds) {
  // (16,000 - 40) / 4 entries a round; the second array starts behind half of them.
  const int32_t c = (16000 - 40) / 4, e = (c + 1) / 2 + 5;
  std::vector<int16_t> words(size_t(c), 13);
  reply(QE_CMD_get_obj_typs, 5, words.data(), words.size() * 2);
  std::vector<int16_t> types(9000, -1), numbers(9000, -1);
  answers(QE_CMD_get_obj_typs, {c, c, 9000 - 2 * c});
  EXPECT_EQ(qe_get_obj_typs(0, types.data(), numbers.data(), 9000), 9000);
  const auto seen = take();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].slots, (Slots{0, seen[0].args + 20, seen[0].args + 4 * e, 0, c}));
  EXPECT_EQ(seen[2].slots[3], 2 * c);
  EXPECT_EQ(seen[2].slots[4], 9000 - 2 * c);
  EXPECT_EQ(types[8999], 13);
  // A short answer ends the rounds; a failing one adds nothing.
  answers(QE_CMD_get_obj_typs, {7});
  EXPECT_EQ(qe_get_obj_typs(-2, nullptr, numbers.data(), 9000), 7);
  EXPECT_EQ(take().size(), 1u);
  answers(QE_CMD_get_obj_typs, {-1});
  EXPECT_EQ(qe_get_obj_typs(-2, types.data(), nullptr, 10), 0);
}

TEST_F(ObjectRequests, FormsKeepTheirOpenWindows) {
  using qe::objects::open_windows;
  answers(QE_CMD_form_draw, {5, 6, -1});
  EXPECT_EQ(qe_form_draw(1), 5);
  EXPECT_EQ(qe_form_draw_ext(2, 0x00100020, 4), 6);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  const int32_t own = qe_get_task_table_id();
  EXPECT_EQ(seen[0].slots, (Slots{1, own, -1, 0, -1}));
  EXPECT_EQ(seen[1].slots, (Slots{2, own, 0x00100020, 4, -1}));
  ASSERT_EQ(open_windows().size(), 2u);
  // -1 leaves the list as it was.
  EXPECT_EQ(qe_form_draw(3), -1);
  ASSERT_EQ(open_windows().size(), 2u);
  // Closing the first removes only its record.
  qe_form_redraw(5);
  EXPECT_EQ(take().back().slots, (Slots{5}));
  ASSERT_EQ(open_windows().size(), 1u);
  EXPECT_EQ(open_windows()[0].window, 6);
  EXPECT_EQ(open_windows()[0].tree, 2);
  EXPECT_EQ(open_windows()[0].resource, 3);
  qe_form_redraw(6);
  EXPECT_TRUE(open_windows().empty());
  qe_form_redraw(6);  // not listed: only the request
  take();

  // A task whose display state asks for it raises itself first.
  qe_get_task_table()[own].display_state = 2;
  answers(QE_CMD_form_draw, {8});
  qe_form_draw(1);
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, QE_CMD_raise_task);
  EXPECT_EQ(seen[0].slots, (Slots{qe_getpid()}));
  EXPECT_EQ(seen[1].cmd, QE_CMD_form_draw);
  qe_get_task_table()[own].display_state = 0;
  qe::objects::forget_open_windows();
}

class EmbeddedForms : public RawPeerTest {
 protected:
  void SetUp() override {
    start("object_peer", "embedded", {"-embed=9,1,2,3,4"});
    _qe_set_rs_st_ptr(3);
  }
};

TEST_F(EmbeddedForms, TheFirstFormGoesIntoTheEmbeddingObject) {
  using qe::objects::open_windows;
  answers(QE_CMD_form_draw, {-1, 7, 8});
  // A failed first form keeps the record waiting, and lists nothing.
  EXPECT_EQ(qe_form_draw(4), -1);
  EXPECT_EQ(qe_get_embed_info()[5], 0);
  EXPECT_TRUE(open_windows().empty());
  const int32_t embedded_pos = ((1 << 8) + 2) << 16 | 3;
  EXPECT_EQ(take_one().slots[2], embedded_pos);
  EXPECT_EQ(qe_form_draw(4), 7);
  Seen r = take_one();
  EXPECT_EQ(r.slots[2], embedded_pos);
  EXPECT_EQ(r.slots[3], 0x112 | 4 << 24);
  EXPECT_EQ(qe_get_embed_info()[5], 7);
  // Later forms are plain ones.
  EXPECT_EQ(qe_form_draw(5), 8);
  r = take_one();
  EXPECT_EQ(r.slots[2], -1);
  EXPECT_EQ(r.slots[3], 0);
  // Closing the embedded window lets the next form take its place.
  qe_form_redraw(7);
  EXPECT_EQ(qe_get_embed_info()[5], 0);
  qe::objects::forget_open_windows();
}

}  // namespace
