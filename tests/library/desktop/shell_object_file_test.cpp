#include "library/desktop/shell_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/files/files.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Header {
  uint32_t words[10] = {6100, 0, 0, 0, 0, 0, 0, 0, 40, 40};
};

// A file of header, icon bytes and 16-bit text; swapped writes it big-endian.
Bytes link_file(const std::u16string& text, Header h = {}, Bytes icon = {}, bool swapped = false) {
  h.words[4] = uint32_t(icon.size());
  h.words[5] = uint32_t(text.size());
  h.words[9] = uint32_t(40 + icon.size());
  Bytes out;
  auto put = [&](uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) out.push_back(uint8_t(v >> (8 * (swapped ? bytes - 1 - b : b))));
  };
  for (uint32_t w : h.words) put(w, 4);
  out.insert(out.end(), icon.begin(), icon.end());
  for (char16_t c : text) put(c, 2);
  return out;
}

struct Freed {
  void operator()(shell_object* o) const { qe_shell_obj_free(o); }
};
using Object = std::unique_ptr<shell_object, Freed>;

Object parse(const Bytes& b) { return Object(qe::parse_shell_object(b.data(), b.size())); }

std::u16string text(const qe_wchar* t) { return t ? std::u16string(t) : u"(null)"; }

// The text part of a written file.
std::u16string text_of(const Bytes& file) {
  uint32_t at, units;
  std::memcpy(&at, file.data() + 36, 4);
  std::memcpy(&units, file.data() + 20, 4);
  std::u16string t;
  for (uint32_t i = 0; i < units; ++i) t += char16_t(file[at + 2 * i] | file[at + 2 * i + 1] << 8);
  return t;
}

uint32_t word(const Bytes& file, int i) {
  uint32_t v;
  std::memcpy(&v, file.data() + 4 * i, 4);
  return v;
}

TEST(ShellObjectFile, ReadsKeysAtLineStarts) {
  const struct {
    const char* what;
    std::u16string text;
    std::u16string name, task, icon_name;
  } cases[] = {
      {"name made of task and options", u"TASKNAME:prog\nOPTIONS:-a -b\n", u"prog -a -b", u"prog", u"(null)"},
      {"name made of task alone", u"TASKNAME:prog\n", u"prog", u"prog", u"(null)"},
      {"NAME not inside other keys", u"ICONNAME:i.ico\nTASKNAME:t\nXNAME:x\n", u"t", u"t", u"i.ico"},
      {"first line of a key wins", u"NAME:one\nNAME:two\nTASKNAME:t", u"one", u"t", u"(null)"},
      {"LF", u"NAME:n\nTASKNAME:t\nICONNAME:c\n", u"n", u"t", u"c"},
      {"CR", u"NAME:n\rTASKNAME:t\rICONNAME:c\r", u"n", u"t", u"c"},
      {"CR LF", u"NAME:n\r\nTASKNAME:t\r\nICONNAME:c", u"n", u"t", u"c"},
      {"no keys", u"HELP:h\n", u"(null)", u"(null)", u"(null)"},
  };
  for (const auto& c : cases) {
    for (bool swapped : {false, true}) {
      Object o = parse(link_file(c.text, {}, {}, swapped));
      ASSERT_TRUE(o) << c.what;
      EXPECT_EQ(text(o->name), c.name) << c.what << (swapped ? " (swapped)" : "");
      EXPECT_EQ(text(o->task_name), c.task) << c.what;
      EXPECT_EQ(text(o->icon_name), c.icon_name) << c.what;
    }
  }
}

TEST(ShellObjectFile, ReadsHeaderIconListsAndEnvironment) {
  Header h;
  h.words[1] = QE_SHELL_TERMINAL_REQUIRED;
  h.words[2] = 7;
  h.words[3] = 0xdeadbeef;
  h.words[6] = 4;
  h.words[7] = 2;
  const Bytes icon = {1, 2, 3};
  for (bool swapped : {false, true}) {
    Object o = parse(link_file(u"NAME03:three\nHELP03:h3\nNAME00:zero\nENVIRON00:A=1\nENVIRON01:TERM=vt100\n"
                               u"WORKINGDIR:/tmp\n",
                               h, icon, swapped));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->flags, QE_SHELL_TERMINAL_REQUIRED);
    EXPECT_EQ(o->value2, 7);
    EXPECT_EQ(uint32_t(o->value3), 0xdeadbeefu);
    ASSERT_EQ(o->icon_size, 3);
    EXPECT_GE(_qe_block_room(o->icon), 766);
    EXPECT_EQ(Bytes(o->icon, o->icon + 3), icon);
    EXPECT_EQ(o->name_count, 100);
    EXPECT_EQ(text(o->names[0]), u"zero");
    EXPECT_EQ(text(o->helps[0]), u"(null)");
    EXPECT_EQ(text(o->names[3]), u"three");
    EXPECT_EQ(text(o->helps[3]), u"h3");
    ASSERT_EQ(o->environ_count, 2);
    EXPECT_EQ(text(o->environ_list[1]), u"TERM=vt100");
    EXPECT_EQ(text(o->working_dir), u"/tmp");
  }
}

TEST(ShellObjectFile, WritesListKeysAndSlotCount) {
  qe_wchar* names[100] = {};
  qe_wchar* helps[100] = {};
  qe_wchar zero[] = u"zero", three[] = u"three", h3[] = u"h3", task[] = u"prog";
  names[0] = zero;
  names[3] = three;
  helps[3] = h3;
  shell_object o{};
  o.names = names;
  o.helps = helps;
  o.name_count = 100;
  o.task_name = task;
  const Bytes file = qe::encode_shell_object(o);
  EXPECT_EQ(word(file, 0), 6100u);
  EXPECT_EQ(word(file, 6), 4u);
  EXPECT_EQ(word(file, 8), 40u);
  EXPECT_EQ(text_of(file), u"NAME00:zero\nNAME03:three\nHELP03:h3\nTASKNAME:prog\n");
}

// Read and written again, a file stays the same; one without NAME gains the
// NAME (made of TASKNAME and OPTIONS) and HELP lines.
TEST(ShellObjectFile, WriteReadWriteKeepsTheBytes) {
  Header h;
  h.words[1] = 3;
  h.words[6] = 2;
  h.words[7] = 1;
  const Bytes full = link_file(u"NAME:n\nHELP:h\nNAME01:one\nHELP01:x\nTASKNAME:t\nOPTIONS:-o\nWORKINGDIR:/w\n"
                               u"ICONNAME:i\nENVIRON00:A=1\n",
                               h, Bytes(766, 9));
  Object o = parse(full);
  ASSERT_TRUE(o);
  EXPECT_EQ(qe::encode_shell_object(*o), full);

  Object bare = parse(link_file(u"TASKNAME:t\nOPTIONS:-o\n"));
  ASSERT_TRUE(bare);
  const Bytes first = qe::encode_shell_object(*bare);
  EXPECT_EQ(text_of(first), u"NAME:t -o\nHELP:\nTASKNAME:t\nOPTIONS:-o\n");
  Object again = parse(first);
  ASSERT_TRUE(again);
  EXPECT_EQ(qe::encode_shell_object(*again), first);
}

TEST(ShellObjectFile, MalformedFilesGiveNull) {
  const Bytes good = link_file(u"NAME:n\nTASKNAME:t\n", {}, Bytes(10, 1));
  auto with_word = [&](int i, uint32_t v) {
    Bytes b = good;
    std::memcpy(b.data() + 4 * i, &v, 4);
    return b;
  };
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"40 bytes", Bytes(good.begin(), good.begin() + 40)},
      {"still swapped", with_word(0, 0x01020304)},
      {"text offset negative", with_word(9, 0xfffffff0)},
      {"text offset beyond the file", with_word(9, uint32_t(good.size() + 1))},
      {"text runs past the end", with_word(5, uint32_t(good.size() / 2))},
      {"text length negative", with_word(5, 0x80000000)},
      {"icon runs past the end", with_word(4, uint32_t(good.size()))},
      {"icon offset beyond the file", with_word(8, uint32_t(good.size()))},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse(c.file)) << c.what;
  // Cut anywhere: an exact copy of the first n bytes, so that a read past it
  // would leave the block.
  for (size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + n);
    EXPECT_FALSE(parse(cut)) << n;
  }
  EXPECT_TRUE(parse(good));
}

TEST(ShellObjectFile, CountsAreBoundedByTheLists) {
  Header h;
  h.words[6] = 5000;
  h.words[7] = 0x7fffffff;
  Object o = parse(link_file(u"NAME99:last\nNAME100:beyond\nENVIRON00:A=1\n", h));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->name_count, 100);
  EXPECT_EQ(text(o->names[99]), u"last");
  EXPECT_LE(o->environ_count, 4);
  EXPECT_EQ(text(o->environ_list[0]), u"A=1");
}

TEST(ShellObjectFile, GetAndSetThroughFiles) {
  qe::test::TempDir dir;
  const std::string path = dir.file("x.qelnk");
  ASSERT_TRUE(qe::test::write_file(path, link_file(u"NAME:Caf\u00e9\nTASKNAME:prog\nENVIRON00:A=1\n", [] {
    Header h;
    h.words[7] = 1;
    return h;
  }())));

  shell_object_desc* a = qe_shell_obj_getA(path.c_str());
  ASSERT_TRUE(a);
  EXPECT_STREQ(a->task_name, "prog");
  EXPECT_STREQ(a->environ_list[0], "A=1");
  // Written back from the 8-bit record, the file reads as before.
  const std::string copy = dir.file("copy.qelnk");
  EXPECT_GE(qe_shell_obj_setA(copy.c_str(), a), 0);
  qe_shell_obj_free(a);
  const std::u16string wide(copy.begin(), copy.end());
  Object back(qe_shell_obj_getW(wide.c_str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(text(back->name), u"Caf\u00e9");
  EXPECT_EQ(text(back->environ_list[0]), u"A=1");

  EXPECT_EQ(qe_shell_obj_getA(dir.file("missing.qelnk").c_str()), nullptr);
  EXPECT_EQ(qe_shell_obj_setA(dir.file("x.qelnk").c_str(), nullptr), -1);
  shell_object empty{};
  const std::u16string bad = u"/nonexistent-dir/x.qelnk";
  EXPECT_EQ(qe_shell_obj_setW(bad.c_str(), &empty), -1);
  qe_shell_obj_free(nullptr);
}

}  // namespace
