#include "server/core/design_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/builtin_files.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/request_loop.h"
#include "server/render/server_palette.h"
#include "server/render/icon_grid.h"
#include "server/win32/cursors.h"
#include "server/win32/display_open.h"
#include "tests/server/server_support.h"
#include "tests/support/design_bytes.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qe::test::TempDir;

Bytes builtin(const char* name) {
  int32_t size = 0;
  auto* p = static_cast<uint8_t*>(qe::get_builtin_file(name, 1, &size, 0, nullptr));
  Bytes out(p, p + size);
  qe_free(p);
  return out;
}

// The built-in design as the library reads it.
struct BuiltinDesign {
  qe_design* d;
  BuiltinDesign() {
    Bytes data = builtin("qe.conf");
    d = qe_design_read(data.data(), long(data.size()), QE_DESIGN_READ_PLAIN, nullptr);
  }
  ~BuiltinDesign() { qe_design_destroy(d); }
};

// Gives the design n symbols, taken in turn from images.
void set_symbols(qe_design* d, int n, const std::vector<Bytes>& images) {
  for (qe_design_symbol& s : d->symbols) {
    if (s.data) qe_free(s.data);
    s = {};
  }
  for (int i = 0; i < n; ++i) {
    const Bytes& img = images[size_t(i) % images.size()];
    auto* data = static_cast<uint8_t*>(qe_alloc(long(img.size())));
    std::memcpy(data, img.data(), img.size());
    d->symbols[i] = {int32_t(img.size()), 0, data};
  }
  d->symbol_count = n;
}

// A design the writer takes for `version`: 766-byte icons below 13 (20 or 37 of them),
// the given vector objects from 13 on; mouse forms that tell the versions apart.
qe_design* design_of_version(int version, int vector_symbols = 3) {
  qe_design* d = qe_design_create_default();
  if (version < 13)
    set_symbols(d, version <= 9 ? 20 : 37, {builtin("arrow.ico"), builtin("busy.ico")});
  else
    set_symbols(d, vector_symbols, {builtin("Varnok.qvo"), builtin("CheckBox.qvo"), builtin("LineObject.qvo")});
  for (int i = 0; i < QE_DESIGN_MOUSE_FORMS; ++i) {
    d->mouse_forms[i].hot_x = int8_t(i + version);
    d->mouse_forms[i].hot_y = int8_t(-i);
  }
  return d;
}

Bytes write_design(const qe_design* d, int version) { return qe::test::design_bytes(d, version); }

// The same file as a machine of the other byte order writes it: header words swapped,
// bytes 308..323 as they are; the symbols carry their own byte order.
Bytes byte_swapped(Bytes file) {
  for (size_t at = 0; at < QE_DESIGN_HEADER_SIZE; at += 4)
    if (at < 308 || at >= 324) std::reverse(file.begin() + long(at), file.begin() + long(at) + 4);
  return file;
}

void put_le32(Bytes& file, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) file[at + size_t(k)] = uint8_t(v >> (8 * k));
}

Bytes slot_bytes(int i) {
  const qe::ImageSlot& s = qe::image_slots()[i];
  return Bytes(s.buffer, s.buffer + s.size);
}

Bytes symbol_bytes(const qe_design_symbol& s) { return Bytes(s.data, s.data + s.size); }

Bytes record_bytes() {
  const auto* p = reinterpret_cast<const uint8_t*>(qe::design_record());
  return Bytes(p, p + sizeof(qe::DesignRecord));
}

class DesignLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    qe::init_core_tables();
    qe::reset_server_palette(32);
    ASSERT_EQ(qe::load_design_file(""), 0);
  }

  std::string save(const Bytes& file, const std::string& name = "design.conf") {
    std::string path = dir.file(name);
    EXPECT_TRUE(qe::test::write_file(path, file));
    return path;
  }

  TempDir dir;
};

TEST_F(DesignLoad, BuiltinDesignFillsRecordSlotsAndShapes) {
  BuiltinDesign b;
  ASSERT_NE(b.d, nullptr);
  const qe::DesignRecord* rec = qe::design_record();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->header.version, 13);
  EXPECT_EQ(std::memcmp(&rec->header, &b.d->header, sizeof rec->header), 0);
  EXPECT_EQ(std::memcmp(rec->mouse_forms, b.d->mouse_forms, sizeof rec->mouse_forms), 0);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(slot_bytes(i), symbol_bytes(b.d->symbols[i])) << i;
  for (int i = 37; i < qe::kImageSlots; ++i) {
    EXPECT_EQ(qe::image_slots()[i].size, 768);
    EXPECT_EQ(slot_bytes(i), Bytes(768, 0));
  }
  Bytes sw = builtin("SwitchBox.qvo");
  Bytes cb = builtin("CheckBox.qvo");
  EXPECT_EQ(Bytes(qe::switch_box_shape().data, qe::switch_box_shape().data + qe::switch_box_shape().size), sw);
  EXPECT_EQ(Bytes(qe::check_box_shape().data, qe::check_box_shape().data + qe::check_box_shape().size), cb);
}

TEST_F(DesignLoad, ByteSwappedFileLoadsLikeTheNativeOne) {
  qe_design* d = design_of_version(13);
  d->header.face_color = qe::pack_design_color({10, 20, 30});
  d->header.image_select_color = 77;
  d->header.legacy_83 = 0x12345678;
  const uint8_t settings[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(d->header.byte_settings, settings, 8);
  std::memcpy(d->header.reserved_316, "ABCDEFGH", 8);
  Bytes native = write_design(d, 13);
  qe_design_destroy(d);
  Bytes swapped = byte_swapped(native);
  ASSERT_NE(swapped, native);

  ASSERT_EQ(qe::read_design_record(native.data(), long(native.size())), 13);
  Bytes rec_native = record_bytes();
  std::vector<Bytes> slots_native;
  for (int i = 0; i < 3; ++i) slots_native.push_back(slot_bytes(i));
  // The swapped read must fill everything again.
  std::memset(qe::design_record(), 0, sizeof(qe::DesignRecord));
  for (int i = 0; i < 3; ++i) std::memset(qe::image_slots()[i].buffer, 0, size_t(qe::image_slots()[i].size));

  ASSERT_EQ(qe::read_design_record(swapped.data(), long(swapped.size())), 13);
  EXPECT_EQ(record_bytes(), rec_native);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(slot_bytes(i), slots_native[size_t(i)]) << i;
  const design_header& h = qe::design_record()->header;
  EXPECT_EQ(h.legacy_83, 0x12345678);
  EXPECT_EQ(std::memcmp(h.byte_settings, settings, 8), 0);
  EXPECT_EQ(std::memcmp(h.reserved_316, "ABCDEFGH", 8), 0);
}

// The image count of each version decides where the mouse forms lie; 766-byte icons do
// not push the built-in symbols of another size out of their slots.
TEST_F(DesignLoad, VersionsCarryTheirImageCounts) {
  BuiltinDesign b;
  for (int version : {9, 12, 13}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(qe::load_design_file(""), 0);
    qe_design* d = design_of_version(version);
    Bytes file = write_design(d, version);
    ASSERT_EQ(qe::read_design_record(file.data(), long(file.size())), version);
    EXPECT_EQ(std::memcmp(qe::design_record()->mouse_forms, d->mouse_forms, sizeof d->mouse_forms), 0);
    int taken = version == 13 ? 3 : 0;
    for (int i = 0; i < 37; ++i) {
      const qe_design_symbol& expected = i < taken ? d->symbols[i] : b.d->symbols[i];
      EXPECT_EQ(slot_bytes(i), symbol_bytes(expected)) << i;
    }
    qe_design_destroy(d);
  }
}

TEST_F(DesignLoad, ImpossibleFilesAreRefusedAndLeaveTheRecord) {
  qe_design* d = design_of_version(13);
  Bytes good = write_design(d, 13);
  qe_design_destroy(d);
  struct Case {
    const char* what;
    Bytes file;
    int result;
  };
  std::vector<Case> cases;
  Bytes many = good;
  put_le32(many, 3676, 1000);
  cases.push_back({"symbol count 1000", many, QE_DESIGN_BAD_COUNT});
  Bytes negative = good;
  put_le32(negative, 3676, 0xFFFFFFFFu);
  cases.push_back({"negative symbol count", negative, QE_DESIGN_BAD_COUNT});
  Bytes newer = good;
  put_le32(newer, 0, 14);
  cases.push_back({"version 14", newer, QE_DESIGN_BAD_VERSION});
  cases.push_back({"cut inside the symbols", Bytes(good.begin(), good.begin() + 3700), QE_DESIGN_TRUNCATED});
  cases.push_back({"shorter than the header", Bytes(good.begin(), good.begin() + 100), QE_DESIGN_TRUNCATED});
  Bytes huge_image = good;
  put_le32(huge_image, QE_DESIGN_HEADER_SIZE + 52 + 40, 0x10000000);  // element count of symbol 0
  cases.push_back({"element count beyond the file", huge_image, QE_DESIGN_TRUNCATED});

  Bytes before = record_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe_design_status st{};
    EXPECT_EQ(qe::read_design_record(c.file.data(), long(c.file.size()), &st), -1);
    EXPECT_EQ(st.result, c.result);
    EXPECT_NE(st.message[0], '\0');
    EXPECT_EQ(record_bytes(), before);
  }
}

struct Gate {
  const char* name;
  int32_t design_header::*field;
  int first_version;
};

// Words a file's version does not carry keep the built-in values.
TEST_F(DesignLoad, ApplyTakesHeaderWordsByVersion) {
  BuiltinDesign b;
  const Gate gates[] = {
      {"window_color", &design_header::window_color, 1},
      {"flags_b", &design_header::flags_b, 4},
      {"edit_back_color", &design_header::edit_back_color, 5},
      {"button_color", &design_header::button_color, 5},
      {"image_select_color", &design_header::image_select_color, 6},
      {"caption_text_color", &design_header::caption_text_color, 6},
      {"caption_height_2", &design_header::caption_height_2, 7},
      {"flags_a", &design_header::flags_a, 11},
      {"box_frame_color", &design_header::box_frame_color, 11},
  };
  for (int version : {3, 4, 5, 6, 7, 9, 10, 11, 13}) {
    SCOPED_TRACE(version);
    qe_design* d = design_of_version(version);
    for (size_t g = 0; g < std::size(gates); ++g) d->header.*gates[g].field = int32_t(1000 + g);
    d->header.font_height = 18;
    d->header.font_type = 40;
    d->header.group_font = 0x0E1020;
    std::memcpy(d->header.byte_settings, "\x50\x10\x08\x02\x00\x01\x00\x02", 8);
    std::string path = save(write_design(d, version));
    qe_design_destroy(d);

    ASSERT_EQ(qe::load_design_file(path.c_str()), 1);
    qe::apply_design_colors();
    const design_header& s = qe::design_state().settings;
    for (size_t g = 0; g < std::size(gates); ++g) {
      int32_t expected = version >= gates[g].first_version ? int32_t(1000 + g) : b.d->header.*gates[g].field;
      EXPECT_EQ(s.*gates[g].field, expected) << gates[g].name;
    }
    if (version >= 11)
      EXPECT_EQ(s.group_font, 0x0E1020);
    else
      EXPECT_EQ(s.group_font, int32_t((uint32_t(b.d->header.group_font) & 0xFFFF0000u) | 40 | 18 << 8));
    const uint8_t* expected_bytes = version >= 9 ? reinterpret_cast<const uint8_t*>("\x50\x10\x08\x02\x00\x01\x00\x02")
                                                 : b.d->header.byte_settings;
    EXPECT_EQ(std::memcmp(s.byte_settings, expected_bytes, 8), 0);
  }
}

TEST_F(DesignLoad, StyleTablesTakeTheirEntries) {
  BuiltinDesign b;
  for (int version : {3, 13}) {
    SCOPED_TRACE(version);
    qe_design* d = design_of_version(version);
    for (int i = 0; i < 20; ++i) d->header.frame_styles[i] = {4, i + 1, i, -1};
    for (int i = 0; i < 10; ++i) d->header.control_styles[i].word[18] = 12;
    d->header.control_styles[6].word[10] = 13;
    d->header.control_styles[6].word[11] = 30;
    std::string path = save(write_design(d, version));
    ASSERT_EQ(qe::load_design_file(path.c_str()), 1);
    qe::apply_design_colors();
    const frame_style* f = qe::core_tables().frame_styles;
    EXPECT_EQ(f[5].width, 6);
    EXPECT_EQ(f[16].width, 17);
    EXPECT_EQ(f[11].width, version < 4 ? 1 : 12);
    for (int i : {10, 17, 18, 19}) EXPECT_EQ(f[i].width, b.d->header.frame_styles[i].width) << i;
    const control_style* c = qe::core_tables().text_styles;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c[i].word[18], 0);
    EXPECT_EQ(qe::design_state().frame_inset, 30);  // the deepest 3-D frame
    const design_style* ds = qe::core_tables().design_styles;
    EXPECT_EQ(std::memcmp(&ds[1], &ds[6], sizeof ds[1]), 0);
    qe_design_destroy(d);
  }
}

TEST_F(DesignLoad, SearchOrderInTheInstallation) {
  TempDir install;
  ASSERT_EQ(setenv("SARVINT9", install.path().c_str(), 1), 0);
  ASSERT_EQ(system(("mkdir -p '" + install.path() + "/CONFIG'").c_str()), 0);
  auto design_with_face = [&](int version, int32_t face, const std::string& file) {
    qe_design* d = design_of_version(version);
    d->header.face_color = face;
    ASSERT_TRUE(qe::test::write_file(install.file("CONFIG/" + file), write_design(d, version)));
    qe_design_destroy(d);
  };
  design_with_face(13, 1111, "Mine.conf");
  design_with_face(1, 2222, "Old.conf");
  design_with_face(13, 3333, "Mine");

  struct Case {
    const char* name;
    int result;
    int32_t face;  // 0: the built-in design
  };
  const Case cases[] = {
      {"Mine", 1, 3333},       // the name in CONFIG before the name with ".conf"
      {"Mine.conf", 1, 1111},
      {"Old", 0, 2222},        // read, but version 1
      {"Nothing", 0, 0},
      {"/Mine.conf", 0, 0},    // absolute names are only tried as they are
  };
  BuiltinDesign b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qe::load_design_file(c.name), c.result);
    EXPECT_EQ(qe::design_record()->header.face_color, c.face ? c.face : b.d->header.face_color);
  }
  unsetenv("SARVINT9");
}

TEST(DesignChoice, FoundByOptionThenConfPath) {
  TempDir user, install;
  ASSERT_EQ(setenv("USER_PATH", user.path().c_str(), 1), 0);
  ASSERT_EQ(setenv("SARVINT9", install.path().c_str(), 1), 0);
  auto find = [](std::vector<std::string> args) {
    args.insert(args.begin(), "Sarvint9");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return qe::find_design_file(int(args.size()), argv.data());
  };
  EXPECT_EQ(find({}), "");
  ASSERT_TRUE(qe::test::write_file(user.file("conf.path"), std::string("/designs/user.conf")));
  ASSERT_TRUE(qe::test::write_file(install.file("conf.path"), std::string("/designs/install.conf")));
  EXPECT_EQ(find({"-debug"}), "/designs/user.conf");
  EXPECT_EQ(find({"-nouser"}), "/designs/install.conf");
  EXPECT_EQ(find({"-design=/a.conf", "-design=/b.conf"}), "/a.conf");
  EXPECT_EQ(find({"-e", "prog", "-design=/a.conf"}), "/designs/user.conf");
  ASSERT_TRUE(qe::test::write_file(user.file("conf.path"), std::string()));
  EXPECT_EQ(find({}), "");
  unsetenv("USER_PATH");
  unsetenv("SARVINT9");
}

// ---- colours ------------------------------------------------------------------------

qe::Rgb entry(int index) {
  const auto& e = qe::server_palette().entries[size_t(index)];
  return {e[2], e[1], e[0]};
}

struct ThreeD {
  int depth;
  int32_t face;
  qe::Rgb base, light, dark, middle_light, middle_dark;
};

TEST(DesignColors, ThreeDColoursFromTheFaceColour) {
  qe::init_core_tables();
  ASSERT_EQ(qe::load_design_file(""), 0);
  const ThreeD cases[] = {
      {32, qe::pack_design_color({100, 150, 200}), {100, 150, 200}, {177, 202, 227}, {50, 75, 100}, {138, 176, 213}, {75, 112, 150}},
      // Not set: the default face; its light shade would be too light and becomes white.
      {32, -1, {210, 208, 200}, {255, 255, 255}, {105, 104, 100}, {232, 231, 227}, {157, 156, 150}},
      {32, 9, {255, 0, 0}, {255, 127, 127}, {127, 0, 0}, {255, 63, 63}, {191, 0, 0}},  // palette entry 9
      // Greys on palette displays.
      {8, qe::pack_design_color({128, 120, 136}), {128, 120, 136}, {191, 191, 191}, {64, 64, 64}, {159, 159, 159}, {96, 96, 96}},
      {8, qe::pack_design_color({250, 250, 250}), {250, 250, 250}, {220, 220, 220}, {204, 204, 204}, {230, 230, 230}, {220, 220, 220}},
  };
  // The pointer shapes are made on a display.
  qe::screen_state().display = qe::platform::display_open_memory();
  for (const ThreeD& c : cases) {
    SCOPED_TRACE(c.face);
    qe::reset_server_palette(c.depth);
    qe::cursor_slots().fill(0);
    qe::icon_grid() = {};
    qe::design_record()->header.face_color = c.face;
    qe::apply_design_colors();
    EXPECT_EQ(entry(qe::kFaceEntry), c.base);
    EXPECT_EQ(entry(qe::kLightEntry), c.light);
    EXPECT_EQ(entry(qe::kDarkEntry), c.dark);
    EXPECT_EQ(entry(qe::kMiddleLightEntry), c.middle_light);
    EXPECT_EQ(entry(qe::kMiddleDarkEntry), c.middle_dark);
    // Every pointer shape of the design is made again, and the icon grid set.
    for (int i = 0; i < QE_DESIGN_MOUSE_FORMS; ++i) EXPECT_NE(qe::cursor_slots()[size_t(i)], 0) << i;
    EXPECT_EQ(qe::icon_grid().column_pitch, 120);
    EXPECT_EQ(qe::icon_grid().label_height, 12);
    // A packed face colour keeps the design's own 3-D shades.
    const qe::DesignShadePair& pair = qe::design_state().shade_pairs[0];
    if (qe::is_packed_color(c.face)) {
      EXPECT_EQ(pair.colour, c.face);
      EXPECT_EQ(pair.light, qe::kLightEntry);
      EXPECT_EQ(pair.dark, qe::kDarkEntry);
    } else {
      EXPECT_EQ(pair.colour, -1);
    }
  }
  qe::screen_state().display.reset();
}

TEST(DesignColors, ResolveDesignColor) {
  qe::reset_server_palette(32);
  int32_t light = 0, dark = 0;

  EXPECT_EQ(qe::resolve_design_color(-1, 0, &light, &dark, -1), -1);
  EXPECT_EQ(qe::resolve_design_color(1000, 0, nullptr, nullptr, -1), 1000);

  EXPECT_EQ(qe::resolve_design_color(5, 0, &light, &dark, -1), 5);
  // A palette value takes the fixed shades of its entry.
  EXPECT_EQ(light, 85);
  EXPECT_EQ(dark, 59);

  int32_t packed = qe::pack_design_color({11, 22, 33});
  int32_t index = qe::resolve_design_color(packed, 0, &light, &dark, -1);
  ASSERT_GE(index, qe::kFirstAllocatedEntry);
  EXPECT_EQ(entry(index), (qe::Rgb{11, 22, 33}));
  EXPECT_EQ(entry(light), (qe::Rgb{133, 138, 144}));
  EXPECT_EQ(entry(dark), (qe::Rgb{5, 11, 16}));

  EXPECT_EQ(qe::resolve_design_color(qe::pack_design_color({240, 240, 240}), 1, nullptr, nullptr, -1), 15);
  int32_t darker = qe::resolve_design_color(qe::pack_design_color({100, 60, 20}), 2, nullptr, nullptr, -1);
  EXPECT_EQ(entry(darker), (qe::Rgb{50, 30, 10}));

  EXPECT_EQ(qe::resolve_design_color(packed, 0, nullptr, nullptr, 200), packed);
  EXPECT_EQ(entry(200), (qe::Rgb{11, 22, 33}));
  qe::resolve_design_color(qe::pack_design_color({240, 240, 240}), 1, nullptr, nullptr, 201);
  EXPECT_EQ(entry(201), (qe::Rgb{255, 255, 255}));

  qe::error_word = -1;
  EXPECT_EQ(qe::resolve_design_color(packed, 1, nullptr, nullptr, 300), -1);
  EXPECT_EQ(qe::error_word, qe::kPaletteIndexErrorWord);
}

TEST(DesignColors, ApplyingAgainReleasesTheFormerEntries) {
  qe::reset_server_palette(32);
  qe::init_core_tables();
  ASSERT_EQ(qe::load_design_file(""), 0);
  qe::design_record()->header.text_color = qe::pack_design_color({1, 2, 3});
  qe::design_record()->header.select_color = qe::pack_design_color({1, 2, 3});
  qe::apply_design_colors();
  int32_t index = qe::design_state().text_color;
  ASSERT_GE(index, qe::kFirstAllocatedEntry);
  EXPECT_EQ(qe::design_state().select_color, index);
  EXPECT_EQ(qe::server_palette().use_counts[size_t(index)], 2);
  qe::apply_design_colors();
  EXPECT_EQ(qe::design_state().text_color, index);
  EXPECT_EQ(qe::server_palette().use_counts[size_t(index)], 2);

  qe::unpack_color_triple(0x00030201);
  EXPECT_EQ(qe::design_state().current_colors[0], 1);
  EXPECT_EQ(qe::design_state().current_colors[2], 3);
}

TEST(CoreTables, TemplatesAndRasterTable) {
  qe::init_core_tables();
  const qe::CoreTables& t = qe::core_tables();
  ASSERT_NE(t.edit_template, nullptr);
  EXPECT_EQ(std::u16string(t.edit_template), std::u16string(63, u'_'));
  EXPECT_EQ(std::u16string(t.char_classes), std::u16string(63, u'9'));
  EXPECT_NE(t.input_fifo, nullptr);
  EXPECT_EQ(t.name_buffer_size, 4100);
  struct Entry {
    int i;
    uint8_t b0, b1, b2;
  };
  const Entry entries[] = {{0, 0x7F, 128, 0x20},   {1, 0x80, 128, 0x20}, {127, 0xFD, 128, 0x20},
                           {128, 0xFF, 0, 0},       {129, 0xFD, 64, 0x10}, {130, 0xFD, 64, 0x10},
                           {255, 0x80, 64, 0x10}};
  for (const Entry& e : entries) {
    const uint8_t* p = t.raster_table + 4 * e.i;
    EXPECT_EQ(p[0], e.b0) << e.i;
    EXPECT_EQ(p[1], e.b1) << e.i;
    EXPECT_EQ(p[2], e.b2) << e.i;
  }
}

// ---- the real server ------------------------------------------------------------------

using qe::test::Captured;
using qe::test::run_capture;
using qe::test::server_binary;
using qe::test::unique_display;

Bytes default_design_file() {
  qe_design* d = qe_design_create_default();
  Bytes file = write_design(d, 13);
  qe_design_destroy(d);
  return file;
}

TEST(ServerDesign, FileBelowTheMinimumEndsTheServerWithAFailure) {
  TempDir dir;
  Bytes file = default_design_file();
  ASSERT_EQ(file.size(), size_t(QE_DESIGN_SERVER_MIN_SIZE));
  std::string path = dir.file("short.conf");
  ASSERT_TRUE(qe::test::write_file(path, Bytes(file.begin(), file.end() - 1)));
  Captured c = run_capture({server_binary(), "-noinfo", "-design=" + path}, {{"QEDISPLAY", unique_display("dsmall")}});
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_NE(c.output.find("Configuration file \"" + path + "\" to new or damaged\n"), std::string::npos) << c.output;
}

TEST(ServerDesign, FileOfTheMinimumSizeLoads) {
  TempDir dir;
  std::string path = dir.file("exact.conf");
  ASSERT_TRUE(qe::test::write_file(path, default_design_file()));
  std::string display = unique_display("dexact");
  qe::test::ServerGuard server(display, {"-design=" + path});
  qe::test::AreaView area;
  EXPECT_TRUE(area.open(display));
  EXPECT_TRUE(server.running());
  EXPECT_EQ(server.output().find("to new or damaged"), std::string::npos);
}

TEST(ServerDesign, DamagedFilesEndTheServerWithAMessageNotACrash) {
  TempDir dir;
  Bytes good = default_design_file();
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {{"symbol count", 3676, 1000}, {"version", 0, 99}, {"symbol length", 3680 + 52 + 40, 0x7FFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    put_le32(bad, c.at, c.value);
    std::string path = dir.file("bad.conf");
    ASSERT_TRUE(qe::test::write_file(path, bad));
    Captured r = run_capture({server_binary(), "-noinfo", "-design=" + path}, {{"QEDISPLAY", unique_display("dbad")}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("Configuration file \"" + path + "\" to new or damaged\n"), std::string::npos) << r.output;
  }
}

TEST(ServerDesign, ConfPathNamesTheDesign) {
  TempDir user, dir;
  std::string path = dir.file("short.conf");
  ASSERT_TRUE(qe::test::write_file(path, Bytes(100, 0)));
  ASSERT_TRUE(qe::test::write_file(user.file("conf.path"), path));
  Captured c = run_capture({server_binary(), "-noinfo"}, {{"QEDISPLAY", unique_display("dconf")}, {"USER_PATH", user.path()}});
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_NE(c.output.find("Configuration file \"" + path + "\" to new or damaged\n"), std::string::npos) << c.output;
}

}  // namespace
