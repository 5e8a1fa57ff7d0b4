// Resource files: the hand-made fixture loads and saves back, byte-swapped
// and older files load alike, damaged files give their error numbers, and the
// text files map their keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/objects/rsc_format.h"
#include "server/objects/rsc_text.h"
#include "server/core/memory.h"
#include "server/vector/gbox/name_table.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/objects/rsc_fixture.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

class RscFiles : public ObjectModel {
 protected:
  void put(const std::string& base, const RscFixture& f, bool with_txt = true) {
    ASSERT_TRUE(write_file(dir_.file(base + ".rsc"), f.rsc));
    if (with_txt) {
      ASSERT_TRUE(write_file(dir_.file(base + ".txt"), f.txt));
    }
    ASSERT_TRUE(write_file(dir_.file(base + ".def"), f.def));
    ASSERT_TRUE(write_file(dir_.file(base + ".hin"), f.hin));
  }
  int32_t load(const std::string& base, int32_t kind = kLoadEditor) {
    error_word = -1;
    return rs_load(dir_.file(base + ".rsc").c_str(), 1, kind, 0, 0);
  }
  int32_t error_number() const { return error_word & 0xff; }
  std::u16string text_of(int32_t tree, int32_t number) {
    const char16_t* t = get_obj_text_ptr(find_obj(tree, number));
    return t ? t : u"";
  }
  TempDir dir_;
};

TEST_F(RscFiles, HandMadeFormat40LoadsAndSavesBackUnchanged) {
  RscFixture f = make_rsc_fixture(40, false, "form");
  put("form", f);
  int32_t n = load("form");
  ASSERT_GE(n, 0) << std::hex << error_word;
  EXPECT_EQ(current_rsc(), n);
  EXPECT_EQ(text_of(0, -1), u"Main window");
  EXPECT_EQ(text_of(0, 1), u"OK button");
  EXPECT_EQ(text_of(0, 3), u"List title");
  EXPECT_EQ(std::u16string(etext_value(find_obj(0, 2))), u"edit value");
  EXPECT_EQ(std::u16string(etext_template(find_obj(0, 2))), u"_____");
  const list_rec& l = rsc().lists[0];
  ASSERT_EQ(l.tab_count, 2);
  EXPECT_EQ(l.tabs[1], 100);
  EXPECT_EQ(std::u16string(row_texts(l, 1)[0]), u"Value");
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(find_pool_item(QE_TEXT_POOL, 5)->data)), u"Hello pool");
  EXPECT_STREQ(rsc().object_names[1], "OK_BUTTON");
  EXPECT_NE(std::u16string(rsc().dialog_text).find(u"#0#\nHello dialogue\n"), std::u16string::npos);

  ASSERT_EQ(rs_save(dir_.file("out").c_str()), 0) << std::hex << error_word;
  EXPECT_EQ(read_file(dir_.file("out.def")), f.def);
  std::vector<unsigned char> saved = read_file(dir_.file("out.rsc"));
  ASSERT_EQ(saved.size(), f.rsc.size());
  for (size_t i = 0; i < saved.size(); ++i)
    if (i / 4 != 21) {
      EXPECT_EQ(saved[i], f.rsc[i]) << "byte " << i;
    }
  int32_t edition;
  std::memcpy(&edition, saved.data() + 84, 4);
  EXPECT_EQ(edition, 8);
  // The text files differ in the file name of the box (out against form) as well.
  RscFixture named = make_rsc_fixture(40, false, "out");
  EXPECT_EQ(lines_without_date(read_file(dir_.file("out.txt"))), lines_without_date(named.txt));
  EXPECT_EQ(lines_without_date(read_file(dir_.file("out.hin"))), lines_without_date(named.hin));
}

TEST_F(RscFiles, SwappedAndOlderFormatsLoadAlikeAndSaveAsCurrentFormats) {
  struct Case {
    int format;
    bool swap;
  };
  for (Case c : {Case{32, false}, Case{36, true}, Case{38, true}, Case{39, false}, Case{39, true}, Case{40, true}}) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << (c.swap ? " swapped" : ""));
    std::string base = "f" + std::to_string(c.format) + (c.swap ? "s" : "");
    put(base, make_rsc_fixture(c.format, c.swap, base));
    put(base + "_le", make_rsc_fixture(c.format, false, base + "_le"));
    int32_t a = load(base);
    ASSERT_GE(a, 0) << std::hex << error_word;
    std::vector<Object> swapped_objects(rsc().trees[0], rsc().trees[0] + 5);
    int32_t b = load(base + "_le");
    ASSERT_GE(b, 0);
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(std::memcmp(&swapped_objects[k], static_cast<Object*>(&rsc().trees[0][k]), sizeof(Object)), 0) << k;
    EXPECT_EQ(text_of(0, 1), u"OK button");
    EXPECT_EQ(rsc().lists[0].tabs[0], 50);
    ASSERT_EQ(rs_change(a), a);
    ASSERT_EQ(rs_save(dir_.file(base + "_out").c_str()), 0);
    std::vector<unsigned char> out = read_file(dir_.file(base + "_out.rsc"));
    ASSERT_GE(out.size(), 96u);
    int32_t format;
    std::memcpy(&format, out.data() + 52, 4);
    EXPECT_EQ(format, 40);
    EXPECT_GE(load(base + "_out"), 0) << std::hex << error_word;
    EXPECT_EQ(text_of(0, 3), u"List title");
  }
}

TEST_F(RscFiles, BadFilesGiveTheirErrorNumbers) {
  RscFixture good = make_rsc_fixture();
  auto with_word = [&](int word, int32_t value) {
    RscFixture f = good;
    std::memcpy(f.rsc.data() + 4 * word, &value, 4);
    return f;
  };
  struct Case {
    const char* what;
    RscFixture files;
    bool with_txt;
    int32_t error;
  };
  RscFixture short_file = good;
  short_file.rsc.resize(99);
  RscFixture cut_objects = good;
  cut_objects.rsc.resize(96 + 80 * 3);
  RscFixture unterminated = good;
  unterminated.rsc.resize(unterminated.rsc.size() - 1);
  RscFixture no_keys = good;
  no_keys.txt.resize(2 + 82 * 2 * 8);
  RscFixture no_hin = good;
  no_hin.hin.clear();
  const Case cases[] = {
      {"newer format", with_word(kWFormat, 44), true, kRscErrTooNew},
      {"99 bytes", short_file, true, kRscErrDamaged},
      {"format 31", with_word(kWFormat, 31), true, kRscErrGeneric},
      {"objects cut", cut_objects, true, kRscErrDamaged},
      {"count beyond 16 bits", with_word(kWTexts, 40000), true, kRscErrDamaged},
      {"negative count", with_word(kWObjects, -1), true, kRscErrDamaged},
      {"more objects than the file", with_word(kWObjects, 30000), true, kRscErrDamaged},
      {"list index beyond the lists", with_word(kWLists, 0), true, kRscErrDamaged},
      {"string runs into the end", unterminated, true, kRscErrDamaged},
      {"missing .txt", good, false, kRscErrOpenTxt},
      {".txt without key lines", no_keys, true, kRscErrDamaged},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string base = "bad" + std::to_string(k++);
    put(base, c.files, c.with_txt);
    int32_t before = current_rsc();
    EXPECT_EQ(load(base, kLoadPlain), -1);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(error_word >> 24, kResourceModule);
    EXPECT_EQ(current_rsc(), before);
  }
  EXPECT_EQ(load("missing"), -1);
  EXPECT_EQ(error_number(), kRscErrOpen);
  // A dialogue text announced but no .hin file.
  put("nohin", good);
  std::remove(dir_.file("nohin.hin").c_str());
  EXPECT_EQ(load("nohin", kLoadEditor), -1);
  EXPECT_EQ(error_number(), kRscErrOpenHin);
  // A quiet load reports only damaged or too new files.
  EXPECT_EQ(load("missing", kLoadQuiet), -1);
  EXPECT_EQ(error_word, -1);
}

TEST_F(RscFiles, TextLinesInAnyOrderStillMapEveryText) {
  RscFixture f = make_rsc_fixture();
  std::u16string body = fixture_detail::box("form.txt", "T E X T F I L E", 40, 7);
  body += u"E000002:edit value\r\nT000003:List title\r\nA000005:Hello pool\r\nT000001:OK button\r\n"
          u"F000000:Main window\r\n";
  f.txt.clear();
  fixture_detail::utf16(f.txt, body);
  put("shuffled", f);
  ASSERT_GE(load("shuffled"), 0);
  EXPECT_EQ(text_of(0, -1), u"Main window");
  EXPECT_EQ(text_of(0, 1), u"OK button");
  EXPECT_EQ(text_of(0, 3), u"List title");
  EXPECT_EQ(std::u16string(etext_value(find_obj(0, 2))), u"edit value");
}

TEST_F(RscFiles, EightBitTextFilesFollowTheirEncodingEntry) {
  struct Case {
    const char* what;
    std::string box_entry;
    std::string bytes;  // the button's text as stored
    std::u16string want;
  };
  const Case cases[] = {
      {"utf-8 entry", "Encoding: utf-8", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", u"Grüße €"},
      {"no entry: Latin-1", "", "Gr\xFC\xDF" "e", u"Grüße"},
      {"a path is no table name", "Encoding: ../../etc/passwd", "Gr\xFC\xDF" "e", u"Grüße"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RscFixture f = make_rsc_fixture();
    std::string rule = "/" + std::string(78, '*') + "/\r\n";
    std::string txt = rule + "/*  " + c.box_entry + "\r\n" + rule + "A000005:x\r\nF000000:W\r\nT000001:" + c.bytes +
                      "\r\nT000003:L\r\nE000002:e\r\n";
    f.txt.assign(txt.begin(), txt.end());
    std::string base = "enc" + std::to_string(k++);
    put(base, f);
    ASSERT_GE(load(base), 0);
    EXPECT_EQ(text_of(0, 1), c.want);
  }
}

TEST_F(RscFiles, DecodingByteOrderMarks) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::u16string want;
  };
  const Case cases[] = {
      {{0xFF, 0xFE, 'a', 0, 0x16, 0x04}, u"a\u0416"},
      {{0xFE, 0xFF, 0, 'a', 0x04, 0x16}, u"a\u0416"},
      {{0xEF, 0xBB, 0xBF, 'a', 0xD0, 0x96}, u"a\u0416"},
      {{'a', 0xE9}, u"a\u00E9"},
      {{}, u""},
  };
  for (const Case& c : cases) {
    int32_t units = -1;
    char16_t* t = decode_text_buffer(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &units);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0xFEFF);
    EXPECT_EQ(std::u16string(t + 1, static_cast<size_t>(units - 1)), c.want);
    qe_free(t);
  }
}

// A resource built through the object calls survives writer and reader: wide
// strings switch the string block to UTF-16, the euro sign alone does not.
TEST_F(RscFiles, BuiltResourceRoundTripsWithWideStrings) {
  for (const std::u16string& header : {std::u16string(u"Preis \u20AC"), std::u16string(u"\u0416\u0418")}) {
    SCOPED_TRACE(std::string(header.begin(), header.end()));
    int32_t n = make_rsc("built");
    int32_t t = make_tree({QE_TEXT, QE_L_BOX, QE_ETEXT});
    set_obj_text(find_obj(t, 0), u"Text \u00E9");
    obj_rec* l = find_obj(t, 1);
    l->handle |= 0x10000;
    list_rec& lr = rsc().lists[l->structur];
    lr.tab_count = 1;
    lr.tabs = static_cast<int32_t*>(qe_alloc(4));
    lr.tabs[0] = 33;
    row_texts(lr, 0) = static_cast<char16_t**>(qe_alloc(sizeof(char16_t*)));
    row_texts(lr, 0)[0] = mem_wcsdup(header.c_str());
    row_text_count(lr, 0) = 1;
    ASSERT_GE(add_pool_entry(QE_TEXT_POOL, 3, "POOLED"), 0);
    find_pool_item(QE_TEXT_POOL, 3)->data = mem_wcsdup(u"pool text");
    ASSERT_EQ(rs_save(dir_.file("built").c_str()), 0);
    std::vector<unsigned char> bytes = read_file(dir_.file("built.rsc"));
    int32_t flags;
    std::memcpy(&flags, bytes.data() + 88, 4);
    EXPECT_EQ(flags & 1, header[0] == u'P' ? 0 : 1);
    rs_free(n, 1);
    int32_t m = rs_load(dir_.file("built").c_str(), 1, kLoadEditor, 0, 0);
    ASSERT_GE(m, 0) << std::hex << error_word;
    EXPECT_EQ(text_of(t, 0), u"Text \u00E9");
    const list_rec& back = rsc().lists[find_obj(t, 1)->structur];
    ASSERT_EQ(back.tab_count, 1);
    EXPECT_EQ(back.tabs[0], 33);
    EXPECT_EQ(std::u16string(row_texts(back, 0)[0]), header);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(find_pool_item(QE_TEXT_POOL, 3)->data)), u"pool text");
    rs_free(m, 1);
  }
}

// Graphic boxes carry their vector object and name table through a save
// (format 42 for a name table) and back.
TEST_F(RscFiles, VectorRecordsAndNameTablesRoundTrip) {
  int32_t n = make_rsc("vec");
  int32_t t = make_tree({QE_G_BOX});
  obj_rec* box = find_obj(t, 0);
  ASSERT_GE(box->structur, 0);
  gbox_rec& g = rsc().gboxes[box->structur];
  g.vector_object = make_object({{element(QE_GLINE, 10, 20), element(QE_GLINE, 30, 40)}});
  auto* block = static_cast<uint8_t*>(qe_alloc(sizeof(gbox_name) + 64));
  auto* entry = reinterpret_cast<gbox_name*>(block);
  entry->value[2] = 0x880;
  entry->value[5] = 1;
  entry->value[6] = 9;
  entry->split[0] = -3;
  entry->split[1] = 7;
  entry->name = reinterpret_cast<char*>(block + sizeof(gbox_name));
  std::strcpy(entry->name, "figure");
  entry->text = reinterpret_cast<char16_t*>(block + sizeof(gbox_name) + 16);
  std::memcpy(entry->text, u"label", 12);
  g.names = block;
  g.name_count = 1;
  EXPECT_EQ(rsc_save_format(), 42);
  ASSERT_EQ(rs_save(dir_.file("vec").c_str()), 0);
  rs_free(n, 1);
  ASSERT_GE(rs_load(dir_.file("vec").c_str(), 1, kLoadEditor, 0, 0), 0) << std::hex << error_word;
  const gbox_rec& back = rsc().gboxes[find_obj(t, 0)->structur];
  auto* v = static_cast<vector_object*>(back.vector_object);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->list_count, 1);
  EXPECT_EQ(v->lists[0].count, 2);
  ASSERT_EQ(back.name_count, 1);
  const gbox_name& e = static_cast<const gbox_name*>(back.names)[0];
  EXPECT_STREQ(e.name, "figure");
  EXPECT_EQ(std::u16string(e.text), u"label");
  EXPECT_EQ(e.split[0], -3);
  EXPECT_EQ(e.split[1], 7);
  EXPECT_EQ(e.value[8], 9);  // derived width: word 6 - word 5 + 1
  EXPECT_EQ(back.stored[23] & 1, 1);  // drawn new
}

// A name table built since loading goes into the file with its current
// positions and values; what the loaded table kept beside them stays.
TEST_F(RscFiles, BuiltNameTableSavesCurrentPositions) {
  int32_t n = make_rsc("built_names");
  int32_t t = make_tree({QE_G_BOX});
  gbox_rec& g = rsc().gboxes[find_obj(t, 0)->structur];
  auto* block = static_cast<uint8_t*>(qe_alloc(sizeof(gbox_name) + 16));
  auto* loaded = reinterpret_cast<gbox_name*>(block);
  loaded->value[2] = 0x880;
  loaded->split[0] = -3, loaded->split[1] = 7;
  loaded->name = reinterpret_cast<char*>(block + sizeof(gbox_name));
  std::strcpy(loaded->name, "valve");
  g.names = block;
  g.name_count = 1;
  auto* entries = static_cast<gbox_name_entry*>(mem_alloc(2 * sizeof(gbox_name_entry)));
  const struct {
    const char* name;
    uint32_t flags;
    int32_t pos, value;
  } built[] = {{"lamp", 0x200, 40, 4}, {"valve", 0x880, 60, 6}};
  for (int i = 0; i < 2; ++i) {
    gbox_name_entry& e = entries[i];
    e.name = mem_strdup(built[i].name);
    e.element_index = 3 * i;
    e.flags = built[i].flags;
    e.s.pos_min = 0, e.s.pos_max = 100, e.s.pos = built[i].pos;
    e.s.first = 0, e.s.last = 10, e.s.value = built[i].value;
  }
  entries[0].text = mem_wcsdup(u"hot");
  g.entries = entries;
  g.entry_count = 2;
  ASSERT_EQ(rs_save(dir_.file("built_names").c_str()), 0);
  rs_free(n, 1);
  ASSERT_GE(rs_load(dir_.file("built_names").c_str(), 1, kLoadEditor, 0, 0), 0) << std::hex << error_word;
  const gbox_rec& back = rsc().gboxes[find_obj(t, 0)->structur];
  ASSERT_EQ(back.name_count, 2);
  EXPECT_EQ(back.entries, nullptr);  // built again at first use
  for (int i = 0; i < 2; ++i) {
    const gbox_name& e = static_cast<const gbox_name*>(back.names)[i];
    SCOPED_TRACE(built[i].name);
    EXPECT_STREQ(e.name, built[i].name);
    EXPECT_EQ(e.value[1], 3 * i);
    EXPECT_EQ(e.value[7], built[i].pos);
    EXPECT_EQ(e.value[11], built[i].value);
    EXPECT_EQ(e.value[8], 101);
  }
  const gbox_name* names = static_cast<const gbox_name*>(back.names);
  EXPECT_EQ(std::u16string(names[0].text), u"hot");
  EXPECT_EQ(names[1].text, nullptr);
  EXPECT_EQ(names[1].split[0], -3);  // as loaded
  EXPECT_EQ(names[1].split[1], 7);
}

}  // namespace
}  // namespace qe::test
