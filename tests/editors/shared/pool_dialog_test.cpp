// The resource pool dialog and its entry editors. The sort and name rules are
// checked as plain functions; the dialogs run in driver processes on the
// display in memory over the designer's forms, their events queued to the
// driver's own task in the order a user would give them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editors/shared/pools/char_class.h"
#include "editors/shared/pools/pool_dialog.h"
#include "editors/shared/pools/pool_editors.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "library/vectors/vector.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::pools;
using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

TEST(PoolDialogRules, StartPageAndKinds) {
  struct Case {
    int32_t kinds;
    int start;
    int32_t current;
    int page;
  } const cases[] = {
      {0x86, 1, 0x8005, kSymbolPage},  // a symbol opens the built-in page
      {0x86, 1, 7, kIconPage},
      {0x86, -1, 7, kIconPage},        // the first page shown
      {0x1 | 0x40, -1, 0, kTextPage},
      {0x40, -1, 0, kFontPage},
      {32, -1, 0, kIconPage},          // 32 is icons and vector objects
      {0x8, 5, 0, kBitmapPage},        // 5 is taken as 3
      {0x10, 5, 0, kBitmapPage},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pool_start_page(c.kinds, c.start, c.current), c.page) << std::hex << c.kinds << " " << c.start;
  EXPECT_EQ(pool_kinds(32), 0x82);
  EXPECT_EQ(pool_kinds(0x86), 0x86);
}

TEST(PoolDialogRules, ColumnClicksChooseAndReverseTheSort) {
  struct Case {
    int mode, column, after;
  } const cases[] = {
      {1, 0, 3}, {3, 0, -3}, {-3, 0, 3},  // twice on the number: ascending, then descending
      {1, 1, 2}, {-2, 1, 2}, {3, 2, 1}, {1, 2, -1}, {-1, 2, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(sort_mode_for_column(c.mode, c.column), c.after) << c.mode << "/" << c.column;
}

TEST(PoolDialogRules, CaptionMarkerStandsAtTheSortedColumn) {
  char16_t up[16] = {}, down[16] = {};
  ASSERT_EQ(qe_make_text_iconW(up, -1, kIconPool, 74), 8);
  ASSERT_EQ(qe_make_text_iconW(down, -1, kIconPool, 2), 8);
  const std::u16string u(up), d(down);
  EXPECT_EQ(sorted_caption(u"No\tName\tText", 3), u"No" + u + u"\tName\tText");
  EXPECT_EQ(sorted_caption(u"No\tName\tText", -2), u"No\tName" + d + u"\tText");
  EXPECT_EQ(sorted_caption(u"No\tName\tText", 1), u"No\tName\tText" + u);
  // An old marker goes; a caption without columns gets it at its end.
  EXPECT_EQ(sorted_caption(u"No" + u + u"\tName\tText", -3), u"No" + d + u"\tName\tText");
  EXPECT_EQ(sorted_caption(u"Texts", 1), u"Texts" + u);
}

TEST(PoolEntryNames, DefaultNamesByPool) {
  EXPECT_EQ(default_entry_name(kTextPool, 7), "TXT_ID_7");
  EXPECT_EQ(default_entry_name(kIconPool, 0), "ICON_ID_0");
  EXPECT_EQ(default_entry_name(kBitmapPool, 12), "BITMAP_ID_12");
  EXPECT_EQ(default_entry_name(kFontPool, 512), "FONT_ID_2");
  EXPECT_EQ(default_entry_name(kVectorPool, 3), "VECTOR_ID_3");
}

std::vector<uint8_t> bmp_of_depth(int bits, uint32_t compression) {
  std::vector<uint8_t> b = qe::test::bmp24(4, 4, 0x20);
  b[28] = static_cast<uint8_t>(bits);
  b[30] = static_cast<uint8_t>(compression);
  return b;
}

TEST(PoolEntryPictures, OnlyPlainBmpsOfTheUsualDepths) {
  struct Case {
    int bits;
    uint32_t compression;
    bool taken;
  } const cases[] = {{4, 0, true}, {8, 0, true}, {24, 0, true}, {32, 0, true},
                     {16, 0, false}, {1, 0, false}, {8, 1, false}, {24, 3, false}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = bmp_of_depth(c.bits, c.compression);
    EXPECT_EQ(pool_bmp_acceptable(b.data(), static_cast<long>(b.size())), c.taken) << c.bits << "/" << c.compression;
  }
  const std::vector<uint8_t> b = bmp_of_depth(24, 0);
  EXPECT_FALSE(pool_bmp_acceptable(b.data(), 40));
  EXPECT_FALSE(pool_bmp_acceptable(nullptr, 0));
}

// ---- Vector objects in icon files ----

std::vector<uint8_t> vector_bytes() {
  vector_element e{QE_GRECT, 0, 0, 0, 4, 4};
  element_list list{};
  list.count = 1;
  list.elements = &e;
  vector_object o{};
  o.version = 2, o.header_size = QE_VO_HEADER_SIZE, o.box_width = 32, o.box_height = 32;
  o.list_count = 1, o.lists = &list;
  const long n = qe_vector_object_saveW(nullptr, &o, QE_VO_SAVE_MEMORY);
  std::vector<uint8_t> bytes(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) qe_vector_object_saveW(bytes.data(), &o, QE_VO_SAVE_MEMORY);
  return bytes;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// An icon file of a 32 x 32 image and a last entry (w x h) holding `vo` 40 bytes into its data.
std::vector<uint8_t> icon_file_with(const std::vector<uint8_t>& vo, uint8_t w, uint8_t h) {
  constexpr size_t kFirst = 6 + 2 * 16, kImage = 744;
  std::vector<uint8_t> f(kFirst + kImage + 40 + vo.size(), 0);
  f[2] = 1, f[4] = 2;
  f[6] = 32, f[7] = 32, f[8] = 16, f[10] = 1, f[12] = 4;
  put32(f, 14, kImage), put32(f, 18, kFirst);
  f[22] = w, f[23] = h, f[26] = 1;
  put32(f, 30, static_cast<uint32_t>(40 + vo.size())), put32(f, 34, kFirst + kImage);
  put32(f, kFirst, 40), put32(f, kFirst + 4, 32), put32(f, kFirst + 8, 64);
  f[kFirst + 12] = 1, f[kFirst + 14] = 4;
  std::copy(vo.begin(), vo.end(), f.begin() + static_cast<long>(kFirst + kImage + 40));
  return f;
}

TEST(IconVectorObject, CopiesTheVectorObjectAnImageIsOrCarries) {
  const std::vector<uint8_t> vo = vector_bytes();
  ASSERT_GT(vo.size(), 52u);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    bool found;
  } const cases[] = {
      {"a vector object", vo, true},
      {"an icon file whose last image is wider than high", icon_file_with(vo, 64, 32), true},
      {"a last image as high as wide", icon_file_with(vo, 32, 32), false},
      {"an icon file without a vector object", icon_file_with(std::vector<uint8_t>(vo.size(), 0x11), 64, 32), false},
      {"a BMP", qe::test::bmp24(4, 4, 0x20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    long size = -1;
    void* copy = icon_vector_object(c.image.data(), &size);
    EXPECT_EQ(copy != nullptr, c.found);
    if (copy) {
      EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(copy), static_cast<uint8_t*>(copy) + size), vo);
      qe_free(copy);
    } else {
      EXPECT_EQ(size, 0);
    }
  }
  long size = -1;
  EXPECT_EQ(icon_vector_object(nullptr, &size), nullptr);
}

// ---- On a server ----

#define CHECK_OR(cond, code) \
  do {                       \
    if (!(cond)) return code; \
  } while (0)

// Requests still batched go first: a form closed after the answer was sent
// would take the answer with it.
void queue(std::initializer_list<int> codes) {
  qe_flush();
  for (int c : codes) qe_send_task_event(qe_getpid(), c);
}

// Nothing queued is left: every answer was taken by the dialog it was meant for.
bool queue_empty() { return qe_check_event() == -1; }

int g_changes = 0;

// The designer's forms and a new edited resource; the pool module set up.
bool open_pools(const char* name, bool designer) {
  static char program[] = "pool_driver";
  char* own[] = {program, nullptr};
  if (qe_init_appl(1, own) < 1) return false;
  // A refused request is a fault of the step: it is logged, not shown in a box.
  qe_error_action(QE_ERROR_CALLBACK, [](qe_error_record* r) {
    std::fprintf(stderr, "refused: command %d error %08x args %d %d %d %d\n", r->command, r->error, r->args[0],
                 r->args[1], r->args[2], r->args[3]);
    return 0;
  });
  const int forms = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
  const int work = qe_rs_creatA(name);
  if (forms < 0 || work < 0) return false;
  PoolContext& c = pool_context();
  c.forms = forms, c.resource = work, c.designer = designer;
  c.changed = [] { ++g_changes; };
  qe__rs_change(work);
  return true;
}

int add_entry(int pool, int type, int32_t number, const char* name) {
  qe__rs_change(pool_context().resource);
  if (qe_obj_insert(pool, type, 0, number, reinterpret_cast<intptr_t>(name), -1, -1) < 0) return -1;
  return qe_set_name(pool, number, name);
}

int add_text(int32_t number, const char* name, const char16_t* text) {
  if (add_entry(kTextPool, 1, number, name) < 0) return -1;
  return qe_set_text_unformatedW(kTextPool, number, text, -1);
}

std::vector<std::string> list_lines(int tree, int list) {
  qe__rs_change(pool_context().forms);
  std::vector<char> text(1 << 16, 0);
  qe_get_ltextA(tree, list, 0, text.data(), nullptr, 0, nullptr, nullptr);
  text.back() = 0;
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text.data(); *p; ++p) {
    if (*p == '\n' || *p == '\r') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool active(int object) {
  qe__rs_change(pool_context().forms);
  const int h = qe_get_handling(kPoolTree, object);
  return h != -1 && (h & 1);
}

// The register pages that cannot be chosen, one bit each.
int greyed_pages() {
  qe__rs_change(pool_context().forms);
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  int count = 0, pos = -1, bits = 0;
  qe_get_registerW(kPoolTree, kRegister, nullptr, &values, &kinds, nullptr, &count, &pos);
  for (int p = 0; kinds && p < count; ++p)
    if (kinds[p] & 1) bits |= 1 << p;
  qe_free(values);
  qe_free(kinds);
  return count == kPageCount ? bits : -1;
}

Qe_event caption_click(int list, int column) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = -59, e.dest_name = list, e.dest_pos = column;
  return e;
}

Qe_event plain_event(int code) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = code, e.doubleclick = 0;
  return e;
}

// Select mode over icons and symbols, the title of kinds 32, sorting by
// column clicks and the window editor's inactive delete buttons.
QE_CHILD(chooser_driver) {
  if (!open_pools("chooser", false)) return 100;
  for (int i = 0; i < 3; ++i) CHECK_OR(add_entry(kIconPool, 20, i, ("ICON_" + std::to_string(i)).c_str()) >= 0, 101);
  CHECK_OR(add_text(5, "TXT_B", u"beta") >= 0, 102);
  CHECK_OR(add_text(2, "TXT_C", u"Alpha") >= 0, 103);
  CHECK_OR(add_text(9, "TXT_A", u"gamma") >= 0, 104);

  // The built-in page with the symbol selected; OK gives it with pool -1.
  pool_dialog_open(0x86, kSelectMode, QE_SYMBOL_MINIMIZE, 1);
  qe__rs_change(pool_context().forms);
  CHECK_OR(qe_get_pos(kPoolTree, kRegister) == kSymbolPage, 1);
  CHECK_OR(qe_get_pos(kPoolTree, 53) == 5, 2);
  // Only the icon, symbol and vector pages can be chosen.
  CHECK_OR(greyed_pages() == (0x7F & ~(1 << kIconPage | 1 << kSymbolPage | 1 << kVectorPage)), 7);
  int pool = 0;
  CHECK_OR(pool_dialog_close(-3, &pool) == 0x8005 && pool == -1, 3);
  // The same through the whole dialog.
  queue({-3});
  pool = 0;
  CHECK_OR(pool_dialog(0x86, kSelectMode, QE_SYMBOL_MINIMIZE, 1, &pool) == 0x8005 && pool == -1, 4);
  // An icon chosen by number; Cancel chooses nothing.
  queue({-3});
  CHECK_OR(pool_dialog(0x86, kSelectMode, 2, 1, &pool) == 2 && pool == kIconPool, 5);
  queue({-2});
  CHECK_OR(pool_dialog(0x86, kSelectMode, 2, 1, &pool) == -1 && pool == -1, 6);

  // Kinds 32 takes its title from text 37.
  for (int kinds : {32, 0x82}) {
    pool_dialog_open(kinds, kSelectMode, -1, -1);
    qe__rs_change(pool_context().forms);
    std::vector<char16_t> title(256, 0), want(256, 0);
    qe_get_captionW(kPoolTree, -1, title.data());
    qe_get_textW(-2, kinds == 32 ? 37 : 38, want.data(), -1);
    pool_dialog_close(-2, nullptr);
    CHECK_OR(want[0] && std::u16string(title.data()) == want.data(), kinds == 32 ? 10 : 11);
  }
  // Each opening sets every page anew; the symbols never without the icons.
  struct Pages {
    int32_t kinds;
    int chosen;
  } const page_cases[] = {
      {32, 1 << kIconPage | 1 << kVectorPage},
      {0x4 | 0x8, 1 << kBitmapPage},
      {0x7F | 0x80, 0x7F},
      {0x1 | 0x40, 1 << kTextPage | 1 << kFontPage},
  };
  for (const Pages& c : page_cases) {
    pool_dialog_open(c.kinds, kSelectMode, -1, -1);
    const int greyed = greyed_pages();
    pool_dialog_close(-2, nullptr);
    CHECK_OR(greyed == (0x7F & ~c.chosen), 12);
  }

  // The number column: ascending, then descending, the marker following.
  pool_sort_mode() = 1;
  pool_dialog_open(0x1, 0, -1, -1);
  CHECK_OR(list_lines(kPoolTree, 5).at(0).rfind("2\tTXT_C\tAlpha", 0) == 0, 20);
  char16_t up[16] = {}, down[16] = {};
  qe_make_text_iconW(up, -1, kIconPool, 74);
  qe_make_text_iconW(down, -1, kIconPool, 2);
  auto caption = [] {
    qe__rs_change(pool_context().forms);
    std::vector<char16_t> b(1024, 0);
    qe_get_captionW(kPoolTree, 5, b.data());
    return std::u16string(b.data());
  };
  CHECK_OR(pool_dialog_event(-59, caption_click(5, 0)) == 0 && pool_sort_mode() == 3, 21);
  CHECK_OR(list_lines(kPoolTree, 5).at(0).rfind("2\t", 0) == 0 && list_lines(kPoolTree, 5).at(2).rfind("9\t", 0) == 0, 22);
  CHECK_OR(caption().find(up) != std::u16string::npos, 23);
  CHECK_OR(pool_dialog_event(-59, caption_click(5, 0)) == 0 && pool_sort_mode() == -3, 24);
  CHECK_OR(list_lines(kPoolTree, 5).at(0).rfind("9\t", 0) == 0, 25);
  CHECK_OR(caption().find(down) != std::u16string::npos && caption().find(up) == std::u16string::npos, 26);

  // The window editor: full pools, yet no delete button becomes active and
  // a delete event removes nothing.
  pool_dialog_enable_buttons();
  CHECK_OR(active(90) && active(115) && !active(89) && !active(206), 30);
  qe__rs_change(pool_context().forms);
  qe_set_pos(kPoolTree, 5, 0);
  CHECK_OR(pool_dialog_event(89, plain_event(89)) == 0 && pool_table(kTextPool).size() == 3 && g_changes == 0, 31);
  CHECK_OR(pool_dialog_close(-3, nullptr) == 0, 32);
  CHECK_OR(queue_empty(), 40);
  qe_deinit_appl();
  return 0;
}

// The designer deletes: an entry in use shows its two users and stays; the
// last entry goes and the new last line is selected. OK on the class page
// writes the classes.
QE_CHILD(designer_driver) {
  if (!open_pools("designer", true)) return 100;
  CHECK_OR(add_text(0, "TXT_USED", u"a used") >= 0, 101);
  CHECK_OR(add_text(1, "TXT_MID", u"b middle") >= 0, 102);
  CHECK_OR(add_text(2, "TXT_LAST", u"c last") >= 0, 103);
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  CHECK_OR(tree >= 0, 104);
  for (int object : {12, 13}) {
    qe_obj_insert(tree, 2, 0, object, 0, -1, -1);
    qe_set_text_from(tree, object, qe_rs_name(), kTextPool, 0);
  }
  pool_sort_mode() = 1;
  pool_dialog_open(0x1 | 0x10, 0, -1, -1);
  pool_dialog_enable_buttons();
  CHECK_OR(active(89), 1);

  qe__rs_change(pool_context().forms);
  qe_set_pos(kPoolTree, 5, 0);
  queue({-3});  // closes the usage list
  CHECK_OR(pool_dialog_event(89, plain_event(89)) == 0, 2);
  CHECK_OR(queue_empty(), 3);
  const std::vector<std::string> users = list_lines(kUsageTree, kUsageList);
  CHECK_OR(users.size() == 2, 4);
  CHECK_OR(pool_table(kTextPool).size() == 3 && g_changes == 0, 5);

  qe__rs_change(pool_context().forms);
  qe_set_pos(kPoolTree, 5, 2);
  CHECK_OR(pool_dialog_event(89, plain_event(89)) == 0, 10);
  CHECK_OR(pool_table(kTextPool).size() == 2 && g_changes == 1, 11);
  qe__rs_change(pool_context().forms);
  CHECK_OR(qe_get_pos(kPoolTree, 5) == 1, 12);
  CHECK_OR(list_lines(kPoolTree, 5).size() == 2, 13);

  // A class of middle dots only: 0x20..0x7F refused, the rest kept.
  char16_t* table = class_table(3);
  for (int c = 0; c < 256; ++c) table[c] = static_cast<char16_t>(c);
  table[0xB7] = 0x41;
  apply_char_class_field(table, std::u16string(96, kRefusedMark));
  qe__rs_change(pool_context().forms);
  qe_set_switch(kPoolTree, 229, 1);
  qe_set_switch(kPoolTree, 185, 0);
  qe_set_pos(kPoolTree, kRegister, kClassPage);
  CHECK_OR(pool_dialog_close(-3, nullptr) == 1, 20);
  qe__rs_change(pool_context().resource);
  std::vector<char16_t> back(256, 0xEEEE);
  CHECK_OR(qe_get_etext_validW('3', back.data()) >= 0, 21);
  for (int c = 0x20; c < 0x80; ++c) CHECK_OR(back[static_cast<size_t>(c)] == 0, 22);
  for (int c = 0x80; c < 0x100; ++c) CHECK_OR(back[static_cast<size_t>(c)] == (c == 0xB7 ? 0x41 : c), 23);
  qe_deinit_appl();
  return 0;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The entry editors: a new font number between two, names checked against
// the resource, a new icon, pictures refused with dialog 14.
QE_CHILD(entry_driver) {
  if (!open_pools("entries", false)) return 100;
  const std::string dir = argv[0];
  CHECK_OR(add_entry(kFontPool, 1, 256, "FONT_ID_1") >= 0, 101);
  CHECK_OR(add_entry(kFontPool, 1, 768, "FONT_ID_3") >= 0, 102);
  CHECK_OR(add_text(0, "TXT_A", u"first") >= 0, 103);
  CHECK_OR(add_text(1, "TXT_B", u"second") >= 0, 104);
  // A window named as the next new text would be.
  qe__rs_change(pool_context().resource);
  const int window = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  CHECK_OR(window >= 0 && qe_set_name(window, -1, "TXT_ID_2") >= 0, 105);
  load_font_pool(true);
  load_text_pool(true);
  load_icon_pool(true);

  queue({-3});
  edit_font_entry(-1);
  const std::vector<PoolEntry>& fonts = pool_table(kFontPool);
  const int at = find_pool_number(fonts, 512);
  CHECK_OR(at >= 0 && std::strcmp(fonts[static_cast<size_t>(at)].name, "FONT_ID_2") == 0, 1);
  {
    qe__rs_change(pool_context().resource);
    char name[256] = {};
    CHECK_OR(qe_get_name(kFontPool, 512, name) >= 0 && std::strcmp(name, "FONT_ID_2") == 0, 2);
  }
  CHECK_OR(g_changes == 1, 3);

  // Its own name passes; another's does not.
  CHECK_OR(entry_name_free("TXT_A", "TXT_A") == 1, 10);
  CHECK_OR(entry_name_free("TXT_B", "TXT_A") == 0, 11);
  CHECK_OR(entry_name_free("TXT_NEW", nullptr) == 1, 12);
  const int a = find_pool_number(pool_table(kTextPool), 0);
  queue({-3});
  edit_text_entry(a);
  CHECK_OR(queue_empty() && g_changes == 2, 13);
  // A new text under a taken default name: dialog 29, then Cancel.
  queue({-3, -3, -2});
  edit_text_entry(-1);
  CHECK_OR(queue_empty() && pool_table(kTextPool).size() == 2 && g_changes == 2, 14);

  // A new icon is 766 bytes of 0xFF, in the table and the pool.
  queue({-3});
  edit_icon_entry(-1);
  const std::vector<PoolEntry>& icons = pool_table(kIconPool);
  CHECK_OR(icons.size() == 1 && icons[0].data == std::vector<uint8_t>(766, 0xFF), 20);
  CHECK_OR(std::strcmp(icons[0].name, "ICON_ID_0") == 0, 21);

  // Pictures: a 16-bit BMP and a ".qvo" that is none are refused with dialog 14.
  write_bytes(dir + "/deep.bmp", bmp_of_depth(16, 0));
  write_bytes(dir + "/plain.bmp", bmp_of_depth(24, 0));
  write_bytes(dir + "/junk.qvo", std::vector<uint8_t>(300, 0x42));
  std::vector<uint8_t> vo = vector_bytes();
  write_bytes(dir + "/good.qvo", vo);
  write_bytes(dir + "/carrier.ico", icon_file_with(vo, 64, 32));
  std::vector<uint8_t> taken = {1};
  queue({-3});
  CHECK_OR(!take_bitmap_file(wide(dir + "/deep.bmp").c_str(), &taken) && taken.size() == 1, 30);
  CHECK_OR(queue_empty(), 31);
  CHECK_OR(take_bitmap_file(wide(dir + "/plain.bmp").c_str(), &taken) && taken == bmp_of_depth(24, 0), 32);
  queue({-3});
  CHECK_OR(!take_vector_file(wide(dir + "/junk.qvo").c_str(), &taken) && queue_empty(), 33);
  CHECK_OR(take_vector_file(wide(dir + "/good.qvo").c_str(), &taken) && taken == vo, 34);
  // The icon file's last image is a vector object: that is what is taken.
  CHECK_OR(take_icon_file(wide(dir + "/carrier.ico").c_str(), &taken) && taken == vo, 35);
  CHECK_OR(!take_icon_file(wide(dir + "/missing.ico").c_str(), &taken) && taken == vo, 36);
  qe_deinit_appl();
  return 0;
}

// The window choice of the action dialog: named windows without a structure,
// by name, the edited one left out; kind 7 only the named window.
QE_CHILD(window_choice_driver) {
  if (!open_pools("windows", false)) return 100;
  const int work = pool_context().resource;
  qe__rs_change(work);
  // The third window has a structure of its own.
  const char* names[] = {"Main", "Alarm", "Embedded", "Zeta"};
  int trees[4];
  for (int i = 0; i < 4; ++i) {
    trees[i] = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    CHECK_OR(trees[i] >= 0, 101);
    qe_set_name(trees[i], -1, names[i]);
    qe::Object w{};
    qe_get_obj_desc(trees[i], -1, &w);
    w.structur = static_cast<int16_t>(i == 2 ? 4 : 0);
    qe_set_obj_desc(trees[i], -1, &w);
  }
  const int forms = qe_rs_creatA("choice_form");
  const int dialog = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  CHECK_OR(qe_obj_insert(dialog, 8, 0, 5, 0, -1, -1) >= 0, 102);
  CHECK_OR(fill_window_choice(dialog, 5, work, trees[0], trees[3], 0) == 2, 1);
  char** list = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  CHECK_OR(qe_get_para_objA(dialog, 5, &list, &values, &count, &pos) >= 0 && count == 2, 2);
  CHECK_OR(std::strcmp(list[0], "Alarm") == 0 && values[0] == trees[1] && values[1] == trees[3] && pos == 1, 3);
  qe_free_list(list, count);
  qe_free(values);
  CHECK_OR(fill_window_choice(dialog, 5, work, trees[0], -1, 7) == 1, 4);
  CHECK_OR(qe_rs_name() == forms, 5);
  qe_deinit_appl();
  return 0;
}

// The class editor over key reports of its field: a DELETE at position 5
// refuses '%' and nothing after it moves; a backspace changes no mapping.
QE_CHILD(char_class_driver) {
  if (!open_pools("classes", false)) return 100;
  char16_t table[256] = {};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<char16_t>(c);
  const auto field_key = [](int key, int caret) {
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = 128, e.button = key, e.dest_name = 128, e.source_pos = 0x8000 + caret;
    return e;
  };
  qe_flush();
  for (const Qe_event& e : {field_key(127, 5), field_key(8, 40)}) qe_send_task_event_ext(qe_getpid(), &e);
  queue({-3});
  CHECK_OR(edit_char_class(table) == 1, 1);
  CHECK_OR(queue_empty(), 2);
  CHECK_OR(table[0x25] == 0, 3);
  for (int c = 0x20; c < 0x100; ++c)
    if (c != 0x25) CHECK_OR(table[c] == c, 4);
  qe_deinit_appl();
  return 0;
}

// The palette's register scrolls as far as the lowest object of the shown
// page reaches above it; objects of other pages and of no page do not count.
QE_CHILD(palette_area_driver) {
  if (!open_pools("palette", false)) return 100;
  constexpr int kPalette = 38, kPaletteRegister = 395;
  qe__rs_change(pool_context().forms);
  auto place = [&](int page, int y, int on) {
    const int object = qe_obj_insert(kPalette, 2, 0, -1, 0, -1, -1);
    qe::Object o{};
    qe_get_obj_desc(kPalette, object, &o);
    o.y = y;
    o.refer_to_obj = static_cast<int16_t>(on), o.refer_to_nr = static_cast<int16_t>(page);
    qe_set_obj_desc(kPalette, object, &o);
    return object;
  };
  CHECK_OR(place(3, -412, kPaletteRegister) >= 0 && place(3, -172, kPaletteRegister) >= 0, 101);
  CHECK_OR(place(4, -900, kPaletteRegister) >= 0 && place(3, -2000, -1) >= 0, 102);
  auto area = [&](int key) {
    qe__rs_change(pool_context().forms);
    set_register_work_area(key);
    qe::Object o{};
    qe_get_obj_desc(kPalette, kPaletteRegister, &o);
    return o.v_length;
  };
  CHECK_OR(area(3) == 412, 1);
  CHECK_OR(area(4) == 900, 2);
  // Page 0 holds only the form's own buttons, all above the lowest placed one.
  const int first = area(0);
  CHECK_OR(first > 0 && first < 412, 3);
  CHECK_OR(area(3) == 412, 4);
  qe_deinit_appl();
  return 0;
}

class PoolDialogs : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    display_ = "pooldlg" + std::to_string(getpid()) + "_" + std::to_string(++serial_);
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }
  std::string display_;
  static inline int serial_ = 0;
  qe::test::TempDir dir_;
};

TEST_P(PoolDialogs, DriverHolds) {
  const pid_t child = spawn_child(GetParam(), {dir_.path()});
  ASSERT_GT(child, 0);
  // The exit code names the step that failed.
  EXPECT_EQ(exit_code(wait_child(child, 120000)), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Pools, PoolDialogs,
                         ::testing::Values("chooser_driver", "designer_driver", "entry_driver", "window_choice_driver",
                                           "palette_area_driver", "char_class_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
