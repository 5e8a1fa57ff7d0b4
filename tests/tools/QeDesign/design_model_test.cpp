// The editor's working design: reading old and damaged files, writing with the
// derived fields, conf.path and the names the editor chooses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "tests/support/design_bytes.h"
#include "tests/support/fixtures.h"
#include "tests/tools/QeDesign/design_fixtures.h"
#include "tools/QeDesign/design_model.h"

namespace {

using namespace qe::qedesign;

int32_t word_at(const std::vector<uint8_t>& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

class DesignFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = dir_.file("install");
    mkdir(install_.c_str(), 0700);
    mkdir((install_ + "/CONFIG").c_str(), 0700);
    // Default symbols marked 200 + index, so that their origin shows.
    SymbolTable defaults;
    for (int i = 0; i < kSymbols; ++i) defaults[size_t(i)] = qe::test::marked_icon(uint8_t(200 + i));
    ASSERT_TRUE(write_file_bytes(default_symbol_file(install_), write_symbols(defaults)));
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(write_file_bytes(path, bytes));
    return path;
  }
  // An icon design of a version, written by the library's writer.
  std::string old_design(int version, void (*change)(qe_design&) = nullptr) {
    qe_design* d = qe::test::icon_design(version <= 9 ? 20 : 37);
    d->header.font_group_count = 10;
    if (change) change(*d);
    const std::string path = write("v" + std::to_string(version) + ".conf", qe::test::design_bytes(d, version));
    qe_design_destroy(d);
    return path;
  }
  uint8_t marker(const Working& w, int i) const { return w.symbols[size_t(i)].at(200); }

  qe::test::TempDir dir_;
  std::string install_;
};

TEST_F(DesignFiles, OldVersionsTakeTheDefaultSymbolsBehindTheirOwn) {
  struct Case {
    int version;
    int own;  // symbols taken from the file
  };
  for (const Case c : {Case{9, 20}, Case{11, 29}, Case{12, 29}}) {
    Working w = editor_defaults();
    ASSERT_TRUE(load_design(w, old_design(c.version), install_, nullptr)) << c.version;
    for (int i = 0; i < kSymbols; ++i)
      EXPECT_EQ(marker(w, i), i < c.own ? 100 + i : 200 + i) << c.version << " symbol " << i;
    EXPECT_FALSE(w.modified);
  }
}

TEST_F(DesignFiles, MouseFormsFromVersion12AndFontTableFromNineGroups) {
  auto edited = [](qe_design& d) {
    d.mouse_forms[3].hot_x = 9;
    std::strcpy(d.font_table.face[0][0], "Mine");
  };
  Working w = editor_defaults();
  ASSERT_TRUE(load_design(w, old_design(11, edited), install_, nullptr));
  EXPECT_FALSE(w.mouse_forms.has_value());  // the editor's built-in forms
  ASSERT_TRUE(w.font_table.has_value());
  ASSERT_TRUE(load_design(w, old_design(12, edited), install_, nullptr));
  ASSERT_TRUE(w.mouse_forms.has_value());
  EXPECT_EQ((*w.mouse_forms)[3].hot_x, 9);
  auto eight_groups = [](qe_design& d) {
    std::strcpy(d.font_table.face[0][0], "Mine");
    d.header.font_group_count = 8;
  };
  ASSERT_TRUE(load_design(w, old_design(12, eight_groups), install_, nullptr));
  EXPECT_FALSE(w.font_table.has_value());
  EXPECT_STREQ(font_table_of(w).face[0][5], "Arial");
}

// Built-in tables are not kept as edited copies, so the file holds the built-in ones.
TEST_F(DesignFiles, UnchangedFormsAndTableAreDropped) {
  Working w = editor_defaults();
  keep_mouse_forms(w, mouse_forms_of(w));
  keep_font_table(w, font_table_of(w));
  EXPECT_FALSE(w.mouse_forms.has_value());
  EXPECT_FALSE(w.font_table.has_value());
  MouseForms forms = mouse_forms_of(w);
  forms[0].icon[300] ^= 1;
  keep_mouse_forms(w, forms);
  EXPECT_TRUE(w.mouse_forms.has_value());
  const std::vector<uint8_t> file = design_file_image(editor_defaults(), nullptr);
  qe_design_status st{};
  ASSERT_EQ(qe_design_check(file.data(), long(file.size()), QE_DESIGN_READ_PLAIN, &st), QE_DESIGN_OK);
  const size_t fonts = size_t(st.facts.font_table_offset);
  EXPECT_EQ(0, std::memcmp(file.data() + fonts, &builtin_font_table(), QE_DESIGN_FONT_TABLE_SIZE));
  EXPECT_EQ(0, std::memcmp(file.data() + fonts - QE_DESIGN_MOUSE_BLOCK_SIZE, builtin_design().mouse_forms,
                           QE_DESIGN_MOUSE_BLOCK_SIZE));
}

TEST_F(DesignFiles, StylesWithoutFlagsAreConverted) {
  struct Case {
    int32_t kind, width, word5, flags_b;
    int32_t word0, word1, word4, word28;
    uint32_t word32_bits;
  };
  const Case cases[] = {
      {2, 3, 0, 0, 2, 3, 2, int32_t(0x8000F300), 0x20200000},
      {7, 1, 0, 0, 7, 0x20001, 11, int32_t(0x8003CC08), 0x83830000},
      {3, 1, 0, 0x20, 7, 1, 11, int32_t(0x8008CC00), 0x200000},
  };
  for (const Case& c : cases) {
    static Case current;
    current = c;
    const std::string path = old_design(12, [](qe_design& d) {
      design_style& s = d.header.design_styles[0];
      s = design_style{};
      s.word[0] = current.kind;
      s.word[1] = current.width;
      s.word[4] = 11;
      s.word[5] = current.word5;
      s.word[32] = 1;
      d.header.flags_b = current.flags_b;
      d.header.active_caption_color = 5;
      d.header.inactive_caption_color = 6;
    });
    Working w = editor_defaults();
    ASSERT_TRUE(load_design(w, path, install_, nullptr));
    const design_style& s = w.header.design_styles[0];
    const design_style& four = w.header.design_styles[4];
    const std::string at = std::to_string(&c - cases);
    EXPECT_EQ(s.word[0], c.word0) << at;
    EXPECT_EQ(s.word[1], c.word1) << at;
    EXPECT_EQ(s.word[4], c.word4) << at;
    EXPECT_EQ(s.word[28], c.word28) << at;
    EXPECT_EQ(uint32_t(s.word[32]), c.word32_bits | 1) << at;
    for (int k : {2, 6, 10, 30}) EXPECT_EQ(s.word[k], 5 + 65536 * 6) << at << " word " << k;
    EXPECT_EQ(four.word[28], s.word[28]) << at;
    EXPECT_EQ(four.word[32], s.word[32]) << at;
    for (int k = 4; k <= 7; ++k) EXPECT_EQ(four.word[k], s.word[k]) << at;
  }
}

// Whatever is wrong with a file, the working design stays as it was.
TEST_F(DesignFiles, DamagedFilesLeaveTheCurrentDesign) {
  qe_design* d = qe::test::icon_design(37);
  const std::vector<uint8_t> whole = qe::test::design_bytes(d, 12);
  qe_design_destroy(d);
  std::vector<uint8_t> swapped = whole;
  for (size_t i = 0; i + 4 <= 3680; i += 4)
    if (i < 308 || i >= 324) std::swap(swapped[i], swapped[i + 3]), std::swap(swapped[i + 1], swapped[i + 2]);
  Working w = editor_defaults();
  w.header.window_color = 77;
  ASSERT_TRUE(load_design(w, write("swapped.conf", swapped), install_, nullptr));
  EXPECT_EQ(w.header.version, 12);
  EXPECT_EQ(marker(w, 5), 105);

  std::vector<uint8_t> huge = whole;
  huge[3676] = 0x7F;  // an impossible symbol count in a version-13 file
  huge[0] = 13;
  std::vector<uint8_t> bad_version = whole;
  bad_version[0] = 99;
  w.header.window_color = 77;
  w.path = "kept";
  std::string why;
  for (const auto& bytes : {std::vector<uint8_t>(whole.begin(), whole.begin() + 18999), huge, bad_version}) {
    EXPECT_FALSE(load_design(w, write("bad.conf", bytes), install_, &why));
    EXPECT_FALSE(why.empty());
  }
  EXPECT_FALSE(load_design(w, dir_.path(), install_, nullptr));
  EXPECT_FALSE(load_design(w, dir_.file("none.conf"), install_, nullptr));
  EXPECT_EQ(w.header.window_color, 77);
  EXPECT_EQ(w.path, "kept");
  // Cut anywhere: read as far as the reader can follow, or left alone.
  for (size_t cut = 0; cut < whole.size(); cut += 997) {
    Working c = editor_defaults();
    const bool read = load_design(c, write("cut.conf", {whole.begin(), whole.begin() + long(cut)}), install_, nullptr);
    EXPECT_EQ(read, cut >= 19000 && cut >= 3680 + 37 * 766 + 2) << cut;
  }
}

// The writer's derived fields, checked in the bytes of the file.
TEST_F(DesignFiles, WrittenFileCarriesTheDerivedFields) {
  Working w = editor_defaults();
  design_header& h = w.header;
  for (int k = 0; k < 24; ++k) h.window_frame_table.word[k] = 0x100 + k;  // only the low byte counts
  h.caption_height = 31;
  h.menu_select_color = -1;
  h.menu_select_text_color = -1;
  h.menu_select_color2 = 4;
  h.design_styles[0].word[27] = 0x0000000C;  // byte 1 zero: copies get 12 * 257
  h.design_styles[0].word[32] = 0x1234;
  h.design_styles[1].word[27] = 0x00000506;
  h.box_frame_color = 33;
  h.menu_text_color = 21;
  h.menu_color = 22;
  h.frame_styles[0] = {12, 5, 1, 2};
  h.control_styles[2].word[18] = 44;
  const std::vector<uint8_t> f = design_file_image(w, nullptr);
  ASSERT_GT(f.size(), 3680u);
  EXPECT_EQ(word_at(f, 0), 13);  // vector symbols
  EXPECT_EQ(word_at(f, 180), 31);
  EXPECT_EQ(word_at(f, 340), 300000);
  EXPECT_EQ(word_at(f, 3228), 20);
  EXPECT_EQ(word_at(f, 3232), 10);
  EXPECT_EQ(word_at(f, 3676), 37);
  const uint32_t flags_a = uint32_t(word_at(f, 80));
  EXPECT_EQ(flags_a & 0x6C8000u, 0x6C8000u);
  EXPECT_EQ(uint32_t(word_at(f, 144)) & 0x10000000u, 0x10000000u);
  const uint32_t old_frame[7] = {0x100801, 0x80000000, 0x040203, 0x0B090A, 0x14131112, 0x17150F0D, 0x160E};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(uint32_t(word_at(f, 52 + 4 * size_t(k))), old_frame[k]) << "old frame " << k;
  auto style_word = [&](int style, int word) { return word_at(f, 672 + 132 * size_t(style) + 4 * size_t(word)); };
  for (int s : {2, 7}) EXPECT_EQ(style_word(s, 27), 12 * 257) << s;
  for (int s : {3, 5, 6, 8}) EXPECT_EQ(style_word(s, 27), 0x506) << s;
  EXPECT_EQ(style_word(0, 27), 12);  // the edited entry itself stays
  EXPECT_EQ(style_word(4, 0), 0);
  EXPECT_EQ(style_word(4, 1), 0);
  EXPECT_EQ(style_word(4, 32), 0x1234);
  EXPECT_EQ(style_word(5, 0), 0);
  EXPECT_EQ(style_word(5, 1), 1);
  EXPECT_EQ(style_word(5, 12), 7);
  EXPECT_EQ(style_word(7, 2), 33);
  for (int s = 0; s < 10; ++s)
    for (int k : {24, 25, 26}) EXPECT_EQ(style_word(s, k), 8) << s << " " << k;
  EXPECT_EQ(style_word(0, 29), 21);
  EXPECT_EQ(style_word(0, 31), 22);
  auto frame_word = [&](int entry, int word) { return word_at(f, 352 + 16 * size_t(entry) + 4 * size_t(word)); };
  EXPECT_EQ(frame_word(13, 0), 9);
  EXPECT_EQ(frame_word(13, 1), 0);
  EXPECT_EQ(frame_word(15, 0), 7);
  EXPECT_EQ(frame_word(15, 1), 6);
  EXPECT_EQ(frame_word(3, 0), 12);
  EXPECT_EQ(frame_word(3, 1), 5);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(word_at(f, 1992 + 92 * size_t(c) + 72), 44) << c;
  // The parameter-list frame switch and a style 5 accepted in the window-style dialog.
  w.options = QE_DESIGN_PARAMETER_FRAME;
  const std::vector<uint8_t> framed = design_file_image(w, nullptr);
  EXPECT_EQ(word_at(framed, 672 + 132 * 5), 2);
  EXPECT_EQ(word_at(framed, 672 + 132 * 5 + 4), 2);
  w.options = QE_DESIGN_EDITED_STYLE_5;
  h.design_styles[5].word[0] = 13;
  EXPECT_EQ(word_at(design_file_image(w, nullptr), 672 + 132 * 5), 13);
}

TEST_F(DesignFiles, VersionFollowsTheSymbols) {
  Working w = editor_defaults();
  for (int i = 0; i < kSymbols; ++i) w.symbols[size_t(i)] = qe::test::marked_icon(uint8_t(i));
  w.symbols[4].resize(768);  // an icon in a 768-byte buffer
  const std::vector<uint8_t> icons = design_file_image(w, nullptr);
  EXPECT_EQ(word_at(icons, 0), 12);
  EXPECT_EQ(icons.size(), size_t(3680 + 37 * 766 + 2 + 15360 + 4000));
  Working back = editor_defaults();
  ASSERT_TRUE(load_design(back, write("icons.conf", icons), install_, nullptr));
  EXPECT_EQ(marker(back, 28), 28);
  EXPECT_EQ(marker(back, 29), 229);  // version 12 keeps the defaults there

  w.symbols[36] = builtin_design().symbols[36].data ? Image(builtin_design().symbols[36].data,
                                                            builtin_design().symbols[36].data +
                                                                builtin_design().symbols[36].size)
                                                    : Image{};
  const std::vector<uint8_t> mixed = design_file_image(w, nullptr);
  EXPECT_EQ(word_at(mixed, 0), 13);
  EXPECT_EQ(mixed.size(), size_t(3680 + 36 * 766 + builtin_design().symbols[36].size + 15360 + 4000));
  // A missing symbol ends the leading ones: version 13 with their count.
  w.symbols[10].clear();
  const std::vector<uint8_t> gap = design_file_image(w, nullptr);
  EXPECT_EQ(word_at(gap, 0), 13);
  EXPECT_EQ(word_at(gap, 3676), 10);
}

TEST_F(DesignFiles, SaveWritesOrKeepsNothing) {
  Working w = editor_defaults();
  std::string why;
  ASSERT_TRUE(save_design(w, dir_.file("a.conf"), &why)) << why;
  EXPECT_EQ(qe::test::read_file(dir_.file("a.conf")), std::vector<unsigned char>(design_file_image(w, nullptr)));
  EXPECT_FALSE(save_design(w, dir_.file("no/a.conf"), &why));
  EXPECT_NE(why.find(dir_.file("no/a.conf")), std::string::npos);
}

TEST_F(DesignFiles, ConfPathHoldsExactlyThePath) {
  const std::string user = dir_.file("user");
  mkdir(user.c_str(), 0700);
  EXPECT_EQ(conf_path_file(user), user + "/conf.path");
  EXPECT_EQ(read_conf_path(user), "");
  ASSERT_TRUE(write_conf_path(user, "/x/my design.conf"));
  const std::vector<unsigned char> content = qe::test::read_file(user + "/conf.path");
  EXPECT_EQ(std::string(content.begin(), content.end()), "/x/my design.conf");
  EXPECT_EQ(read_conf_path(user), "/x/my design.conf");
  ASSERT_TRUE(delete_conf_path(user));
  EXPECT_EQ(read_conf_path(user), "");
  EXPECT_TRUE(delete_conf_path(user));
  EXPECT_FALSE(write_conf_path(dir_.file("none"), "/x.conf"));
}

// The start: argument, conf.path, the default design file, the defaults.
TEST_F(DesignFiles, StartFallsBackThroughTheCandidates) {
  const std::string user = dir_.file("user");
  mkdir(user.c_str(), 0700);
  const std::string v12 = old_design(12);
  const std::string def = default_design_file(install_);
  Working w = editor_defaults();
  load_start_design(w, "", user, install_);
  EXPECT_EQ(w.path, "");  // nothing to read: the editor's defaults
  ASSERT_TRUE(write_file_bytes(def, design_file_image(editor_defaults(), nullptr)));
  struct Case {
    const char* conf_path;  // nullptr: no conf.path
    std::string argument;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "", def},
      {"", "", def},
      {"missing.conf", "", def},
      {"dir", "", def},
      {"v12", "", v12},
      {"v12", def, def},
      {nullptr, dir_.file("none.conf"), def},
  };
  for (const Case& c : cases) {
    delete_conf_path(user);
    if (c.conf_path) {
      const std::string p = std::string(c.conf_path) == "v12" ? v12 : std::string(c.conf_path) == "dir" ? dir_.path() : c.conf_path;
      write_conf_path(user, p);
    }
    Working s = editor_defaults();
    load_start_design(s, c.argument, user, install_);
    EXPECT_EQ(s.path, c.expected) << (&c - cases);
  }
}

TEST(DesignNames, SaveAsAndArguments) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{"abc", "abc.conf"}, Case{"abc.conf", "abc.conf"}, Case{".conf", ".conf.conf"},
                       Case{"/d/x.CONF", "/d/x.CONF.conf"}, Case{"/d/x.conf.bak", "/d/x.conf.bak.conf"}})
    EXPECT_EQ(with_conf_suffix(c.in), c.out) << c.in;
  char a0[] = "QeDesign", a1[] = "-expert", a2[] = "/d/X.CONF", a3[] = "b.conf";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  EXPECT_EQ(design_argument(4, argv), "/d/X.CONF");
  EXPECT_EQ(design_argument(2, argv), "");
}

TEST(DesignNames, ActiveDesignChoice) {
  qe::test::TempDir dir;
  qe::test::write_file(dir.file("a.conf"), std::string("x"));
  EXPECT_EQ(active_choice(""), ActiveChoice::default_design);
  EXPECT_EQ(active_choice("/inst/CONFIG/qe.conf"), ActiveChoice::default_design);
  EXPECT_EQ(active_choice(dir.file("a.conf")), ActiveChoice::file);
  EXPECT_EQ(active_choice(dir.file("b.conf")), ActiveChoice::missing);
  EXPECT_EQ(active_choice(dir.path()), ActiveChoice::missing);
}

}  // namespace
