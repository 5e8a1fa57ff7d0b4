#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/vectors/vector.h"
#include "server/objects/rsc_format.h"
#include "server/objects/rsc_internal.h"
#include "tests/server/objects/object_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class TreeOps : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    rsc_ = make_rsc("ops");
  }
  obj_rec* obj(int32_t tree, int32_t n) { return find_obj(tree, n); }
  std::string object_name(int32_t n) {
    const RscGlobals& g = rsc();
    return n >= 0 && n < g.object_name_slots() && g.object_names[n] ? g.object_names[n] : "<none>";
  }
  std::string tree_name(int32_t n) {
    const RscGlobals& g = rsc();
    return n >= 0 && n < g.tree_slots() && g.tree_names[n] ? g.tree_names[n] : "<none>";
  }
  // The register gets one page, key 0.
  void one_page(obj_rec* reg) {
    RscGlobals& g = rsc();
    ASSERT_TRUE(grow_table(g.state_entries, g.state_entry_count, g.state_entry_count + 1));
    state_desc& d = g.state_descs[reg->structur];
    d.first = int16_t(g.state_entry_count), d.count = 1, d.current = 0;
    g.state_entries[g.state_entry_count++] = 0;
    save_rsc_globals();
  }
  int32_t rsc_ = -1;
};

TEST_F(TreeOps, MainMenuAtAnOccupiedPositionMovesTheLaterMenusAndTheirItems) {
  int32_t t = make_tree({});
  ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 10, nullptr, -1, -1), 10);  // position 0
  ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 11, nullptr, -1, -1), 11);  // position 1
  ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 20, nullptr, 0, -1), 20);
  ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 21, nullptr, 1, -1), 21);
  ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 22, nullptr, 1, -1), 22);
  EXPECT_EQ(obj(t, 10)->position, 0);
  EXPECT_EQ(obj(t, 11)->position, 1);
  EXPECT_EQ(obj(t, 22)->position, 1);
  ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 12, nullptr, 1, -1), 12);
  EXPECT_EQ(obj(t, 10)->position, 0);
  EXPECT_EQ(obj(t, 12)->position, 1);
  EXPECT_EQ(obj(t, 11)->position, 2);
  EXPECT_EQ(obj(t, 20)->group, 0);
  EXPECT_EQ(obj(t, 21)->group, 2);
  EXPECT_EQ(obj(t, 22)->group, 2);
  // Stored order: window, the menus by position, their items.
  obj_rec* head = rsc().trees[t];
  EXPECT_EQ(head[1].name, 10);
  EXPECT_EQ(head[2].name, 12);
  EXPECT_EQ(head[3].name, 11);
  EXPECT_NE(head->elements & 0x1000, 0);
  // Deleting the middle menu takes its items and moves the later ones back.
  ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 23, nullptr, 1, -1), 23);
  ASSERT_EQ(obj_delete(t, 12, 0), 0);
  EXPECT_EQ(obj(t, 23), nullptr);
  EXPECT_EQ(obj(t, 11)->position, 1);
  EXPECT_EQ(obj(t, 21)->group, 1);
}

TEST_F(TreeOps, DeletingAListRenumbersTheLaterLists) {
  int32_t t = make_tree({QE_L_BOX, QE_L_BOX, QE_L_BOX}, 4);  // objects 4, 5, 6: lists 0, 1, 2
  EXPECT_EQ(obj(t, 5)->structur, 1);
  int32_t texts = rsc().text_count;
  ASSERT_EQ(obj_delete(t, 5, 0), 0);
  EXPECT_EQ(obj(t, 4)->structur, 0);
  EXPECT_EQ(obj(t, 6)->structur, 1);
  EXPECT_EQ(rsc().list_count, 2);
  EXPECT_EQ(rsc().text_count, texts - 1);
  EXPECT_EQ(obj(t, 6)->text, 1);
  EXPECT_EQ(object_name(5), "<none>");
  EXPECT_EQ(rsc().free_object_name_slots, 5);  // 0..3 never used, 5 freed
}

TEST_F(TreeOps, DeletingAStateObjectLowersLaterEntryIndices) {
  int32_t t = make_tree({QE_P_BOX, QE_P_BOX, QE_P_BOX}, 1);
  RscGlobals& g = rsc();
  // Descriptors: object 1 entries 0..9, object 2 entries 10..13, object 3 entries 14..15.
  ASSERT_TRUE(grow_table(g.state_entries, 0, 16));
  ASSERT_TRUE(grow_table(g.entry_texts, 0, 16));
  for (int i = 0; i < 16; ++i) g.state_entries[i] = 100 + i;
  g.state_entry_count = 16;
  g.state_descs[0] = {0, 10, 0, -1};
  g.state_descs[1] = {10, 4, 0, -1};
  g.state_descs[2] = {14, 2, 1, -1};
  save_rsc_globals();
  ASSERT_EQ(obj_delete(t, 2, 0), 0);
  EXPECT_EQ(g.state_desc_count, 2);
  EXPECT_EQ(g.state_entry_count, 12);
  EXPECT_EQ(obj(t, 1)->structur, 0);
  EXPECT_EQ(obj(t, 3)->structur, 1);
  EXPECT_EQ(g.state_descs[0].first, 0);
  EXPECT_EQ(g.state_descs[1].first, 10);
  EXPECT_EQ(*get_state_entry(obj(t, 3), 1), 115);
}

TEST_F(TreeOps, CopyingADialogueWindowIntoTheSameResource) {
  int32_t t = obj_insert(-1, kDialogueWindow, 0, -1, "Dialog", -1, -1);
  EXPECT_EQ(t, 512);
  EXPECT_EQ(tree_name(512), "Dialog");
  ASSERT_EQ(obj_insert(t, QE_TEXT, 0, 3, "Label", -1, -1), 3);
  ASSERT_EQ(obj_insert(t, QE_ETEXT, 0, 4, nullptr, -1, -1), 4);
  set_obj_text(obj(t, 3), u"hello");
  save_rsc_globals();
  int32_t copy = obj_copy(-1, t, -1, -1, -1, 1, -1);
  EXPECT_EQ(copy, 513);
  EXPECT_EQ(tree_name(513), "NAME_513");       // the kept number was in use
  obj_rec* head = rsc().trees[copy];
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->structur, kDialogueWindow);
  EXPECT_EQ(tree_records(head), 4);
  obj_rec* label = head + 1;
  EXPECT_EQ(label->typ, QE_TEXT);
  EXPECT_NE(label->name, 3);
  EXPECT_EQ(object_name(label->name), "NAME_" + std::to_string(label->name));
  EXPECT_EQ(std::u16string(get_obj_text_ptr(label)), u"hello");
  EXPECT_NE(label->text, obj(t, 3)->text);  // its own text entry
  EXPECT_GE(obj_etext_index(head + 2), 0);
  EXPECT_EQ(rsc().tree_count, 2);
  // The source is unmarked again.
  for (obj_rec* r = rsc().trees[t]; r->typ != QE_END_OF_TREE; ++r) EXPECT_EQ(r->flag_a & kFlagACopied, 0);
}

TEST_F(TreeOps, CopyingARegisterBringsItsPages) {
  int32_t t = make_tree({QE_REGISTER, QE_TEXT, QE_TEXT, QE_TEXT}, 1);
  obj(t, 2)->refer_to_obj = 1, obj(t, 2)->refer_to_nr = 0;
  obj(t, 3)->refer_to_obj = 1, obj(t, 3)->refer_to_nr = 1;
  int32_t other = make_tree({}, 0);
  int32_t reg = obj_copy(-1, t, 1, -1, other, 0, -1);
  ASSERT_GE(reg, 0);
  int32_t n = 0, on_pages = 0;
  for (obj_rec* r = rsc().trees[other] + 1; r->typ != QE_END_OF_TREE; ++r, ++n)
    if (r->refer_to_obj == reg) ++on_pages;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(on_pages, 2);
  // With flag bit 1 only the register.
  int32_t third = make_tree({}, 0);
  ASSERT_GE(obj_copy(-1, t, 1, -1, third, 2, -1), 0);
  EXPECT_EQ(tree_records(rsc().trees[third]), 3);
}

TEST_F(TreeOps, WholeTreeCopyIntoAnotherResourceKeepsNumbersAndNames) {
  int32_t t = make_tree({QE_TEXT, QE_L_BOX, QE_COMBO_BOX, QE_SPIN_CONTROL, QE_BITMAP, QE_G_BOX}, 1);
  int32_t src = current_rsc();
  int32_t dst = make_rsc("ops2");
  int32_t copy = obj_copy(src, t, -1, dst, -1, 1, -1);
  ASSERT_EQ(copy, t);
  EXPECT_EQ(current_rsc(), dst);
  obj_rec* head = rsc().trees[copy];
  EXPECT_EQ(tree_records(head), 8);
  for (int32_t n = 1; n <= 6; ++n) EXPECT_NE(find_obj(copy, n), nullptr) << n;
  EXPECT_EQ(rsc().list_count, 1);
  EXPECT_EQ(rsc().gbox_count, 1);
  EXPECT_EQ(rsc().image_count, 1);
  EXPECT_EQ(rsc().etext_count, 1);
  EXPECT_EQ(rsc().state_desc_count, 1);
  // Same-named resources mark the copy; these differ.
  EXPECT_EQ(find_obj(copy, 1)->flag_b & kFlagBSameNameCopy, 0);
}

// A window with a menu bar and its items, copied whole (as an editor keeps its
// backup): the items stay under their menu, in their order.
TEST_F(TreeOps, WholeTreeCopyKeepsTheMenuItemsUnderTheirMenu) {
  const int32_t t = make_tree({}, 1);
  const int32_t menu = obj_insert(t, QE_MAIN_MENU, 0, 40, nullptr, -1, -1);
  ASSERT_GE(menu, 0);
  const int32_t position = obj(t, menu)->position;
  for (int32_t n : {41, 42, 43}) ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, n, nullptr, position, -1), n);
  const int32_t src = current_rsc();
  const int32_t dst = make_rsc("ops2");
  ASSERT_EQ(obj_copy(src, t, -1, dst, -1, 1, -1), t);
  rs_change(dst);
  ASSERT_NE(find_obj(t, menu), nullptr);
  for (int32_t n : {41, 42, 43}) {
    const obj_rec* item = find_obj(t, n);
    ASSERT_NE(item, nullptr) << n;
    EXPECT_EQ(item->group, find_obj(t, menu)->position) << n;
    EXPECT_EQ(item->position, n - 41) << n;
  }
}

TEST_F(TreeOps, CopiesStartWithoutThePictureStateOfTheirSource) {
  int32_t t = make_tree({QE_BITMAP}, 1);
  int32_t src = current_rsc();
  image_rec& im = rsc().images[find_obj(t, 1)->structur];
  im.file_name = mem_strdup("logo");
  im.zoom_x = 2, im.fit_width = 40, im.scroll_x = 5, im.grid_mode = 1, im.map_color = 77;
  im.flags = kImagePaletteHeld | kImage32Bit;
  im.color_map = static_cast<uint8_t*>(mem_alloc(256));
  im.palette_holds = static_cast<uint8_t*>(mem_alloc(256));
  int32_t id = add_pool_entry(QE_BITMAP_POOL, -1, nullptr);
  pool_entry& e = rsc().bitmap_pool[0];
  e.data = mem_alloc(64);
  e.size = 64;
  e.bmp = static_cast<uint8_t*>(mem_alloc(64));
  e.ref_count = 1;
  ++pool_bitmap_refs;
  save_rsc_globals();
  int32_t dst = make_rsc("ops2");
  ASSERT_EQ(obj_copy(src, t, -1, dst, -1, 1, -1), t);
  ASSERT_EQ(rsc().image_count, 1);
  const image_rec& copy = rsc().images[0];
  EXPECT_STREQ(copy.file_name, "logo");
  EXPECT_EQ(copy.zoom_x, 0);
  EXPECT_EQ(copy.fit_width, 0);
  EXPECT_EQ(copy.scroll_x, 0);
  EXPECT_EQ(copy.grid_mode, 0);
  EXPECT_EQ(copy.map_color, 0);
  EXPECT_EQ(copy.flags, 0);
  EXPECT_EQ(copy.color_map, nullptr);
  EXPECT_EQ(copy.palette_holds, nullptr);
  ASSERT_GE(pool_copy(QE_BITMAP_POOL, src, dst, id, 0), 0);
  const pool_entry& pooled = rsc().bitmap_pool[rsc().bitmap_pool_count - 1];
  EXPECT_NE(pooled.data, nullptr);
  EXPECT_EQ(pooled.bmp, nullptr);
  EXPECT_EQ(pooled.ref_count, 0);
  // Freeing the source's pool takes its references along.
  ASSERT_EQ(rs_change(src), src);
  const int32_t refs = pool_bitmap_refs;
  ASSERT_EQ(remove_pool_entry(QE_BITMAP_POOL, id), 0);
  EXPECT_EQ(pool_bitmap_refs, refs - 1);
}

// A small drawing in file form: a position and a filled rectangle.
std::vector<uint8_t> small_drawing(vector_element* elements, int32_t count) {
  element_list list{};
  list.count = count, list.elements = elements;
  vector_object vo{};
  vo.version = 2, vo.header_size = QE_VO_HEADER_SIZE, vo.box_width = 20, vo.box_height = 10;
  vo.list_count = 1, vo.lists = &list;
  std::vector<uint8_t> file(static_cast<size_t>(qe_vector_object_saveW(nullptr, &vo, QE_VO_SAVE_MEMORY)));
  qe_vector_object_saveW(file.data(), &vo, QE_VO_SAVE_MEMORY);
  return file;
}

std::vector<uint8_t> saved(void* vo) {
  auto* v = static_cast<vector_object*>(vo);
  std::vector<uint8_t> file(static_cast<size_t>(std::max(0L, qe_vector_object_saveW(nullptr, v, QE_VO_SAVE_MEMORY))));
  if (!file.empty()) qe_vector_object_saveW(file.data(), v, QE_VO_SAVE_MEMORY);
  return file;
}

// A copied dialog shows its drawings: each box gets blocks of its own that
// outlive the source resource.
TEST_F(TreeOps, CopiedGraphicBoxesKeepTheirDrawings) {
  int32_t t = make_tree({QE_G_BOX, QE_G_BOX}, 1);
  int32_t src = current_rsc();
  vector_element figure[2] = {{QE_GPOS, 0, 0, 0, 2, 2}, {QE_GFRECT, 5, 2, 0, 12, 6}};
  const std::vector<uint8_t> file = small_drawing(figure, 2);
  gbox_rec& drawn = rsc().gboxes[find_obj(t, 1)->structur];
  drawn.vector_object = qe_vector_object_structur_get(file.data(), static_cast<long>(file.size()));
  ASSERT_NE(drawn.vector_object, nullptr);
  drawn.texts[0] = mem_wcsdup(u"Pump");
  drawn.extra = static_cast<uint8_t*>(mem_alloc(500));
  drawn.extra[499] = 7;
  // One named figure, as a resource file carries it: 21 words and the name.
  ByteWriter names;
  names.i32(1);
  for (int w = 0; w < 21; ++w) names.i32(w == 0 ? 8 : 0);
  names.bytes("LAMP\0\0\0\0", 8);
  ByteReader in(names.data().data(), names.size());
  ASSERT_EQ(read_gbox_names(in, drawn), 0);
  // The second box shows elements of its own.
  gbox_rec& own = rsc().gboxes[find_obj(t, 2)->structur];
  own.stored[3] = 20, own.stored[4] = 10;
  own.elements = mem_alloc(sizeof figure);
  std::memcpy(own.elements, figure, sizeof figure);
  own.element_count = 2;
  save_rsc_globals();

  int32_t dst = make_rsc("ops2");
  ASSERT_EQ(obj_copy(src, t, -1, dst, -1, 1, -1), t);
  ASSERT_EQ(rs_change(src), src);
  ASSERT_EQ(rs_free(src, 1), 1);
  ASSERT_EQ(rs_change(dst), dst);
  const gbox_rec& a = rsc().gboxes[find_obj(t, 1)->structur];
  EXPECT_EQ(saved(a.vector_object), file);
  ASSERT_NE(a.texts[0], nullptr);
  EXPECT_EQ(std::u16string(a.texts[0]), u"Pump");
  ASSERT_NE(a.extra, nullptr);
  EXPECT_EQ(a.extra[499], 7);
  ASSERT_EQ(a.name_count, 1);
  EXPECT_STREQ(static_cast<const gbox_name*>(a.names)[0].name, "LAMP");
  const gbox_rec& b = rsc().gboxes[find_obj(t, 2)->structur];
  ASSERT_NE(b.vector_object, nullptr);
  const auto* vo = static_cast<const vector_object*>(b.vector_object);
  ASSERT_EQ(vo->list_count, 1);
  ASSERT_EQ(vo->lists[0].count, 2);
  EXPECT_EQ(std::memcmp(vo->lists[0].elements, figure, sizeof figure), 0);
}

TEST_F(TreeOps, FontPoolIdsAndNames) {
  EXPECT_EQ(obj_insert(QE_FONT_POOL, 0, 0, -1, nullptr, -1, -1), 256);
  EXPECT_EQ(obj_insert(QE_FONT_POOL, 0, 0, -1, nullptr, -1, -1), 512);
  const RscGlobals& g = rsc();
  ASSERT_EQ(g.font_pool_count, 2);
  EXPECT_STREQ(g.font_pool[0].name, "FONT_ID_1");
  EXPECT_STREQ(g.font_pool[1].name, "FONT_ID_2");
  EXPECT_EQ(add_pool_entry(QE_TEXT_POOL, -1, nullptr), 0);
  EXPECT_EQ(add_pool_entry(QE_TEXT_POOL, 0, "Greeting"), 1);  // id taken, name free
  EXPECT_STREQ(g.text_pool[1].name, "Greeting");
  EXPECT_EQ(add_pool_entry(QE_TEXT_POOL, 7, "Greeting"), 7);  // name taken
  EXPECT_STREQ(g.text_pool[2].name, "TXT_ID_7");
}

TEST_F(TreeOps, PoolCopyReusesAnEqualEntry) {
  int32_t a = current_rsc();
  int32_t id = add_pool_entry(QE_TEXT_POOL, 4, "Hello");
  rsc().text_pool[0].data = mem_wcsdup(u"hello");
  save_rsc_globals();
  int32_t b = make_rsc("target");
  ASSERT_EQ(pool_copy(QE_TEXT_POOL, a, b, id, 0), 4);
  ASSERT_EQ(rsc().text_pool_count, 1);
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(rsc().text_pool[0].data)), u"hello");
  EXPECT_EQ(pool_copy(QE_TEXT_POOL, a, b, id, 0), 4);
  EXPECT_EQ(rsc().text_pool_count, 1);
  // Built-in icon references pass through; missing entries fail.
  EXPECT_EQ(pool_copy(QE_ICON_POOL, a, b, 0x8003, 0), 0x8003);
  EXPECT_EQ(pool_copy(QE_TEXT_POOL, a, b, 99, 0), -1);
  EXPECT_EQ(current_rsc(), b);
}

TEST_F(TreeOps, PoolUsers) {
  int32_t t = make_tree({QE_TEXT, QE_TEXT}, 1);
  obj(t, 2)->attr |= kAttrTextFromPool;
  obj(t, 2)->text = 3;
  set_obj_font_id(obj(t, 1), 0x200);
  int32_t out[4] = {};
  EXPECT_EQ(pool_used(QE_TEXT_POOL, 3, out, 4), 1);
  EXPECT_EQ(out[0], (t << 16) | 2);
  EXPECT_EQ(pool_used(QE_FONT_POOL, 0x200, out, 4), 1);
  EXPECT_EQ(out[0], (t << 16) | 1);
  EXPECT_EQ(pool_used(QE_TEXT_POOL, -1, out, 4), -1);
}

TEST_F(TreeOps, StandardButtonsAndTypeDefaults) {
  int32_t t = make_tree({});
  EXPECT_EQ(obj_insert(t, -3, 0, 40, nullptr, -1, -1), -3);
  obj_rec* ok = obj(t, -3);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->typ, QE_OK_BOX);
  EXPECT_EQ(ok->design, 11);
  EXPECT_EQ(ok->handle, 9u);
  EXPECT_EQ(rsc().object_name_count, 0);
  int32_t line = obj_insert(t, QE_H_LINE, 0, -1, nullptr, -1, -1);
  EXPECT_NE(obj(t, line)->attr & kAttrBackground, 0u);
  EXPECT_EQ(obj(t, line)->design, 18);
  int32_t spin = obj_insert(t, QE_SPIN_CONTROL, 0, -1, nullptr, -1, -1);
  auto* s = static_cast<spin_rec*>(obj(t, spin)->ext_rec);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::u16string(s->format), u"%g");
  EXPECT_EQ(std::u16string(etext_template(obj(t, spin))).size(), 64u);
  ASSERT_EQ(obj_delete(t, spin, 0), 0);
}

// Bad input: the error word, -1 and the resource as it was.
TEST_F(TreeOps, BadInputLeavesTheResourceUnchanged) {
  int32_t t = make_tree({QE_TEXT}, 1);
  ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, -1, nullptr, -1, -1), 0);
  struct Case {
    const char* what;
    int32_t (*call)(int32_t tree);
    int32_t error;
  } cases[] = {
      {"insert below -1", [](int32_t) { return obj_insert(-5, QE_TEXT, 0, -1, nullptr, -1, -1); }, 0x0F0B0405},
      {"insert beyond slots", [](int32_t) { return obj_insert(40, QE_TEXT, 0, -1, nullptr, -1, -1); }, 0x0F0B0405},
      {"sub-menu item, negative menu", [](int32_t t) { return obj_insert(t, QE_SUB_MENU, 0, -1, nullptr, -1, -1); }, -2},
      {"type that is no object", [](int32_t t) { return obj_insert(t, QE_END_OF_TREE, 0, -1, nullptr, -1, -1); }, -2},
      {"delete missing object", [](int32_t t) { return obj_delete(t, 77, 0); }, 0x0F0B2E06},
      {"delete from empty slot", [](int32_t) { return obj_delete(3, 1, 0); }, 0x0F0B0405},
      {"pool id not in the pool", [](int32_t) { return obj_delete(QE_TEXT_POOL, 5, 0); }, -2},
      {"kind that is no pool", [](int32_t) { return add_pool_entry(-5, -1, nullptr); }, -2},
      {"copy from a missing tree", [](int32_t) { return obj_copy(-1, 9, -1, -1, -1, 0, -1); }, 0x0F0B0405},
      {"pool copy of no pool", [](int32_t) { return pool_copy(-5, 0, 0, 1, 0); }, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RscGlobals before = rsc();
    error_word = -1;
    EXPECT_EQ(c.call(t), -1);
    if (c.error == -2)
      EXPECT_EQ(error_word >> 24, kObjectModule);  // module object, numbers 2, 6, 10
    else
      EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(rsc().object_count, before.object_count);
    EXPECT_EQ(rsc().text_count, before.text_count);
    EXPECT_EQ(rsc().trees, before.trees);
    EXPECT_EQ(rsc().trees[t], before.trees[t]);
    EXPECT_EQ(rsc().text_pool_count, before.text_pool_count);
  }
  EXPECT_EQ(obj_insert(t, QE_SUB_MENU, 0, -1, nullptr, -1, -1), -1);
  EXPECT_EQ(error_word & 0xff, 10);
  EXPECT_EQ(obj_delete(QE_TEXT_POOL, 5, 0), -1);
  EXPECT_EQ(error_word & 0xff, 6);
}

TEST_F(TreeOps, DrawingOrder) {
  int32_t t = make_tree({QE_TEXT, QE_GROUP_BOX, QE_TEXT}, 1);
  obj_rec* a = obj(t, 1);
  a->x = 10, a->y = 10, a->width = 20, a->height = 10;
  obj_rec* frame = obj(t, 2);
  frame->x = 5, frame->y = 5, frame->width = 100, frame->height = 100;
  frame->attr &= ~kAttrBackground;
  obj_rec* c = obj(t, 3);
  c->x = 0, c->y = 200, c->width = 5, c->height = 5;
  obj_rec* head = sort_tree(rsc().trees[t]);
  // The containing frame first, then the higher top edge.
  EXPECT_EQ(head[1].name, 3);
  EXPECT_EQ(head[2].name, 2);
  EXPECT_EQ(head[3].name, 1);
  EXPECT_EQ(head[4].typ, QE_END_OF_TREE);
  ++no_sort_counter();
  obj_rec* last = &head[3];
  EXPECT_EQ(sort_tree(last), last);
  --no_sort_counter();
}

// The tree switches are turned on for one test and always off again.
class SwitchesOn {
 public:
  explicit SwitchesOn(const TreeSwitches& on) { tree_switches() = on; }
  ~SwitchesOn() { tree_switches() = TreeSwitches{}; }
  SwitchesOn(const SwitchesOn&) = delete;
  SwitchesOn& operator=(const SwitchesOn&) = delete;
};

TEST_F(TreeOps, NumberModeOrdersObjectsByNumber) {
  struct Placed {
    int32_t number;
    int16_t type;
    int32_t x, y, w, h;
    int16_t owner, page;
  };
  struct Case {
    const char* what;
    std::vector<Placed> objects;
    std::vector<int32_t> normal, by_number;  // the numbers after the window record
  };
  const Case cases[] = {
      {"higher top edge first, or the smaller number",
       {{3, QE_TEXT, 0, 90, 10, 10, -1, -1}, {1, QE_TEXT, 0, 10, 10, 10, -1, -1}, {2, QE_TEXT, 0, 50, 10, 10, -1, -1}},
       {3, 2, 1}, {1, 2, 3}},
      {"a container before what it holds, or the smaller number",
       {{1, QE_TEXT, 10, 10, 5, 5, -1, -1}, {7, QE_L_BOX, 5, 5, 50, 50, -1, -1}},
       {7, 1}, {1, 7}},
      {"background objects first in either mode",
       {{4, QE_GROUP_BOX, 0, 0, 10, 10, -1, -1}, {2, QE_TEXT, 100, 0, 10, 10, -1, -1}},
       {4, 2}, {4, 2}},
      {"the objects of a register page follow their register in either mode",
       {{9, QE_REGISTER, 0, 0, 100, 100, -1, -1}, {3, QE_TEXT, 5, 5, 10, 10, 9, 0}, {8, QE_TEXT, 5, 40, 10, 10, -1, -1}},
       {9, 3, 8}, {8, 9, 3}},
  };
  for (const Case& c : cases) {
    for (bool by_number : {false, true}) {
      SwitchesOn on({.number_order = by_number});
      const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
      ASSERT_GE(t, 0);
      for (const Placed& p : c.objects) ASSERT_EQ(obj_insert(t, p.type, 0, p.number, nullptr, -1, -1), p.number);
      for (const Placed& p : c.objects) {
        obj_rec* o = obj(t, p.number);
        o->x = p.x, o->y = p.y, o->width = p.w, o->height = p.h;
        o->refer_to_obj = p.owner, o->refer_to_nr = p.page;
        if (p.type == QE_REGISTER) one_page(o);
      }
      obj_rec* head = sort_tree(rsc().trees[t]);
      std::vector<int32_t> order;
      for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r) order.push_back(r->name);
      EXPECT_EQ(order, by_number ? c.by_number : c.normal) << c.what << (by_number ? ", number mode" : "");
      ASSERT_EQ(obj_delete(t, -1, 0), 0);
    }
  }
}

// A tree sorted twice is in order and a third sort may skip the work; any
// change to what the order reads must still be sorted in.
TEST_F(TreeOps, ASortedTreeIsSortedAgainWhenWhatTheOrderReadsChanges) {
  struct Case {
    const char* what;
    void (*change)(obj_rec* head, obj_rec* one, obj_rec* two, obj_rec* box);
    bool by_number;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"a lower object rises", [](obj_rec*, obj_rec*, obj_rec*, obj_rec* box) { box->y = 400; }, false, {3, 2, 1}},
      {"a taller object", [](obj_rec*, obj_rec*, obj_rec*, obj_rec* box) { box->height = 500; }, false, {3, 2, 1}},
      {"a left edge moves", [](obj_rec*, obj_rec* one, obj_rec*, obj_rec*) { one->x = -40; }, false, {1, 2, 3}},
      {"a group box as wide as the window", [](obj_rec*, obj_rec*, obj_rec*, obj_rec* box) { box->width = 1000; },
       false, {3, 2, 1}},
      {"a window as narrow as a group box", [](obj_rec* head, obj_rec*, obj_rec*, obj_rec*) { head->width = 20; },
       false, {3, 2, 1}},
      {"a background object", [](obj_rec*, obj_rec*, obj_rec*, obj_rec* box) { box->attr |= kAttrBackground; },
       false, {3, 2, 1}},
      {"an object of another owner", [](obj_rec*, obj_rec*, obj_rec* two, obj_rec*) { two->refer_to_obj = 3; },
       false, {1, 3, 2}},
      {"an object on a page", [](obj_rec*, obj_rec*, obj_rec* two, obj_rec*) { two->refer_to_nr = 0; }, false,
       {1, 3, 2}},
      {"an object turned into a menu", [](obj_rec*, obj_rec*, obj_rec*, obj_rec* box) { box->typ = QE_MAIN_MENU; },
       false, {3, 2, 1}},
      {"number mode", [](obj_rec*, obj_rec*, obj_rec*, obj_rec*) {}, true, {1, 2, 3}},
  };
  auto order = [&](int32_t t) {
    std::vector<int32_t> numbers;
    for (obj_rec* r = sort_tree(rsc().trees[t]) + 1; r->typ != QE_END_OF_TREE; ++r) numbers.push_back(r->name);
    return numbers;
  };
  for (const Case& c : cases) {
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    ASSERT_GE(t, 0);
    ASSERT_EQ(obj_insert(t, QE_TEXT, 0, 1, nullptr, -1, -1), 1);
    ASSERT_EQ(obj_insert(t, QE_TEXT, 0, 2, nullptr, -1, -1), 2);
    ASSERT_EQ(obj_insert(t, QE_GROUP_BOX, 0, 3, nullptr, -1, -1), 3);
    rsc().trees[t]->width = 1000, rsc().trees[t]->height = 1000;
    struct Place {
      int32_t number, x, y;
    };
    // Two texts on one top edge (the left one first), a group box below.
    for (const Place& p : {Place{1, 40, 300}, Place{2, 10, 300}, Place{3, 0, 100}}) {
      obj_rec* o = obj(t, p.number);
      o->x = p.x, o->y = p.y, o->width = 20, o->height = 10;
      o->refer_to_obj = -1, o->refer_to_nr = -1;
      o->attr &= ~kAttrBackground;
    }
    const std::vector<int32_t> before{2, 1, 3};
    EXPECT_EQ(order(t), before) << c.what;
    EXPECT_EQ(order(t), before) << c.what;
    c.change(rsc().trees[t], obj(t, 1), obj(t, 2), obj(t, 3));
    {
      SwitchesOn on({.number_order = c.by_number});
      EXPECT_EQ(order(t), c.after) << c.what;
    }
    ASSERT_EQ(obj_delete(t, -1, 0), 0);
  }
}

TEST_F(TreeOps, SwitchesWithoutAStateFlag) {
  // Off: an inserted menu moves the later ones and new records are marked.
  {
    const int32_t t = make_tree({});
    ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 10, nullptr, -1, -1), 10);
    ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 20, nullptr, 0, -1), 20);
    ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 21, nullptr, 0, 0), 21);
    ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 11, nullptr, 0, -1), 11);
    EXPECT_EQ(obj(t, 10)->position, 1);
    EXPECT_EQ(obj(t, 20)->group, 1);
    EXPECT_EQ(obj(t, 20)->position, 1);
    EXPECT_NE(obj(t, 11)->flag_b & kFlagBInserted, 0);
    EXPECT_NE(rsc().trees[t]->flag_b & kFlagBInserted, 0);
  }
  // On: nothing else moves and nothing is marked.
  {
    SwitchesOn on({.keep_menu_positions = true, .no_insert_mark = true});
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 30, nullptr, -1, -1), 30);
    ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 40, nullptr, 0, -1), 40);
    ASSERT_EQ(obj_insert(t, QE_SUB_MENU, 0, 41, nullptr, 0, 0), 41);
    ASSERT_EQ(obj_insert(t, QE_MAIN_MENU, 0, 31, nullptr, 0, -1), 31);
    EXPECT_EQ(obj(t, 30)->position, 0);
    EXPECT_EQ(obj(t, 31)->position, 0);
    EXPECT_EQ(obj(t, 40)->group, 0);
    EXPECT_EQ(obj(t, 40)->position, 0);
    EXPECT_EQ(obj(t, 41)->position, 0);
    // The new records still stand before the ones at their places.
    EXPECT_EQ(rsc().trees[t][1].name, 31);
    EXPECT_EQ(obj(t, 31)->flag_b & kFlagBInserted, 0);
    EXPECT_EQ(obj(t, 41)->flag_b & kFlagBInserted, 0);
    EXPECT_EQ(rsc().trees[t]->flag_b & kFlagBInserted, 0);
  }

  // Copies between resources of one name: a main menu copied into a tree
  // whose menus take other positions, and a text copied into another tree.
  const int32_t src = current_rsc();
  const int32_t from = make_tree({QE_TEXT}, 1);
  ASSERT_EQ(obj_insert(from, QE_MAIN_MENU, 0, 5, nullptr, -1, -1), 5);
  ASSERT_EQ(obj_insert(from, QE_MAIN_MENU, 0, 6, nullptr, -1, -1), 6);  // position 1
  const int32_t dst = make_rsc("ops");
  ASSERT_GE(dst, 0);
  while (obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1) < from) {
  }
  struct CopyCase {
    const char* what;
    TreeSwitches on;
    int32_t menu_position;
    uint8_t text_mark, text_source;
  };
  const CopyCase copies[] = {
      {"switches off", {}, 0, kFlagBSameNameCopy, uint8_t(from)},
      {"menus keep the source's position", {.copy_menu_positions = true}, 1, kFlagBSameNameCopy, uint8_t(from)},
      {"no source mark", {.no_copy_origin = true}, 0, 0, 0},
  };
  for (const CopyCase& c : copies) {
    SwitchesOn on(c.on);
    rs_change(dst);
    const int32_t into = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    ASSERT_GE(into, 0);
    ASSERT_NE(into, from) << "the copy must land in another tree";
    const int32_t menu = obj_copy(src, from, 6, dst, into, 0, -1);
    ASSERT_GE(menu, 0) << c.what;
    const int32_t text = obj_copy(src, from, 1, dst, into, 1, -1);
    ASSERT_GE(text, 0) << c.what;
    rs_change(dst);
    EXPECT_EQ(find_obj(into, menu)->position, c.menu_position) << c.what;
    EXPECT_EQ(find_obj(into, text)->flag_b & kFlagBSameNameCopy, c.text_mark) << c.what;
    EXPECT_EQ(find_obj(into, text)->byte_c, c.text_source) << c.what;
  }
}

TEST_F(TreeOps, CompactionMakesTablesFollowTreeOrder) {
  int32_t t = make_tree({QE_TEXT, QE_TEXT}, 1);
  set_obj_text(obj(t, 1), u"one");
  set_obj_text(obj(t, 2), u"two");
  obj(t, 1)->y = 0;   // lower: drawn later
  obj(t, 2)->y = 50;
  add_text(u"orphan");
  save_rsc_globals();
  compact_rsc_tables();
  EXPECT_EQ(rsc().text_count, 2);
  EXPECT_EQ(obj(t, 2)->text, 0);
  EXPECT_EQ(std::u16string(get_obj_text_ptr(obj(t, 1))), u"one");
  EXPECT_EQ(std::u16string(get_obj_text_ptr(obj(t, 2))), u"two");
}

TEST_F(TreeOps, WindowReferencesFollowMovedTrees) {
  int32_t t = make_tree({QE_TEXT, QE_ETEXT}, 1);
  window_stack().push_back({.tree = rsc().trees[t], .active_input = obj(t, 2), .resource = rsc_, .task = 1});
  for (int i = 0; i < 5; ++i) obj_insert(t, QE_TEXT, 0, -1, nullptr, -1, -1);
  EXPECT_EQ(window_stack()[0].tree, rsc().trees[t]);
  EXPECT_EQ(window_stack()[0].active_input, obj(t, 2));
  ASSERT_EQ(obj_delete(t, -1, 0), 0);
  EXPECT_EQ(window_stack()[0].tree, nullptr);
  EXPECT_EQ(rsc().tree_count, 0);
  EXPECT_EQ(rsc().object_count, 0);
}

}  // namespace
