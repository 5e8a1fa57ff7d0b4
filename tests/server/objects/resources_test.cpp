#include <filesystem>
#include <string>

#include "library/files/files.h"
#include "library/core/heap.h"

#include "library/core/modules.h"
#include "server/core/server.h"
#include "server/core/standin_server_library.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/support/fixtures.h"

using namespace qe;
using namespace qe::test;

namespace {

using Resources = ObjectModel;

struct NameCase {
  const char* created;
  const char* asked;
  bool found;
};

TEST_F(Resources, NamesAreFoundWithTheirPathAndOnlyTheTwoRscSpellingsCut) {
  const NameCase cases[] = {
      {"a/B", "a/B.RSC", true},   {"a/B", "a/B.rsc", true},  {"a/B", "a/B.Rsc", false},
      {"a/B", "a\\B.rsc", true},  {"a/B", "B", false},        {"a/B", "a/B.rsc.rsc", true},
      {"x.rsc/B", "x.rsc/B", true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.created) + " / " + c.asked);
    int32_t n = make_rsc(c.created);
    ASSERT_GE(n, 0);
    rs_change(-1);
    error_word = -1;
    EXPECT_EQ(rs_change_name(c.asked), c.found ? n : -1);
    if (!c.found) {
      EXPECT_EQ(error_word, 0x0F094C04);
      EXPECT_EQ(current_rsc(), -1);
    }
    free_all_resources();
  }
}

TEST_F(Resources, SlotsAreReusedAndTheTableOnlyGrows) {
  EXPECT_EQ(make_rsc("one"), 0);
  EXPECT_EQ(rs_free(0, 1), 1);
  EXPECT_EQ(rsc_slot(0)->name, nullptr);
  EXPECT_EQ(rsc_slot(0)->owner_task, -1);
  EXPECT_EQ(make_rsc("two"), 0);
  EXPECT_EQ(make_rsc("three"), 1);
  EXPECT_EQ(rsc_slot_count(), 2);
  // The task's list of loaded resources follows.
  const uint8_t* list = server_area().entry(1)->resources;
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 0xff);
}

TEST_F(Resources, SharedResourceIsFreedByItsLastUser) {
  set_current_task(1);
  int32_t n = rs_creat("shared", 1, 1);
  ASSERT_GE(n, 0);
  EXPECT_EQ(rsc_slot(n)->share_count, 1);
  ++rsc_slot(n)->share_count;  // a second task loaded it shared
  obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  EXPECT_EQ(rs_free(n, 2), 0);
  EXPECT_NE(rsc_slot(n)->name, nullptr);
  EXPECT_NE(rsc_slot(n)->trees, nullptr);
  EXPECT_EQ(rs_free(n, 1), 1);
  EXPECT_EQ(rsc_slot(n)->name, nullptr);
  EXPECT_EQ(rsc_slot(n)->trees, nullptr);
  EXPECT_EQ(current_rsc(), -1);
}

TEST_F(Resources, PrivateResourcesAreSeenByTheirOwnerOnly) {
  int32_t priv = make_rsc("priv", 3);
  set_current_task(3);
  int32_t shared = rs_creat("pub", 3, 1);
  set_current_task(4);
  rs_change(-1);
  EXPECT_EQ(rs_change_name("priv"), -1);
  EXPECT_EQ(error_word, 0x0F094C04);
  EXPECT_EQ(rs_change_name("pub"), shared);
  set_current_task(3);
  EXPECT_EQ(rs_change_name("priv"), priv);
}

TEST_F(Resources, BadNumbersLeaveTheCurrentResource) {
  int32_t n = make_rsc("r");
  for (int32_t bad : {-2, 1, 100}) {
    error_word = -1;
    EXPECT_EQ(rs_change(bad), -1);
    EXPECT_EQ(error_word, 0x0F091B03);
    EXPECT_EQ(current_rsc(), n);
  }
  EXPECT_EQ(rs_change_name(""), -1);
  EXPECT_EQ(error_word, 0x0F092804);
  EXPECT_EQ(rs_free(-2, 1), -1);
  EXPECT_EQ(rs_free(5, 1), -1);
  EXPECT_EQ(rsc_slot(n)->share_count, 0);
}

TEST_F(Resources, SwitchingToTheCurrentNumberKeepsUnsavedWorkingVariables) {
  int32_t n = make_rsc("r");
  rsc().dialog_section_count = 3;
  EXPECT_EQ(rs_change(n), n);
  EXPECT_EQ(rsc().dialog_section_count, 3);
  save_rsc_globals();
  int32_t other = make_rsc("other");
  rs_change(other);
  rs_change(n);
  int32_t info[25];
  ASSERT_EQ(get_rsc_info_words(n, info, true), 0);
  EXPECT_EQ(info[8], 3);
}

TEST_F(Resources, ResourceInformation) {
  int32_t n = make_rsc("info");
  make_tree({QE_TEXT, QE_ETEXT, QE_L_BOX});
  int32_t info[25];
  ASSERT_EQ(get_rsc_info_words(n, info, true), 0);
  EXPECT_EQ(info[0], 5);   // window, three objects, end record
  EXPECT_EQ(info[1], 3);   // object names
  EXPECT_EQ(info[2], 1);   // trees
  EXPECT_EQ(info[3], 2);   // texts of the text and the list
  EXPECT_EQ(info[4], 1);   // edit texts
  EXPECT_EQ(info[7], 1);   // lists
  EXPECT_EQ(info[13], 40);  // what a save writes now: no vectors, 768-byte icons
  EXPECT_EQ(info[22], kOriginCreated);
  EXPECT_EQ(get_rsc_info_words(n, nullptr, false), kOriginCreated);
  // -2: only the format word.
  for (int32_t& w : info) w = 77;
  ASSERT_EQ(get_rsc_info_words(-2, info, true), 0);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(info[k], k == 13 ? 40 : 0) << k;
  EXPECT_EQ(current_rsc(), n);
}

TEST_F(Resources, RenameCutsAnyRscSpelling) {
  int32_t n = make_rsc("old");
  EXPECT_EQ(rs_rename_to(n, nullptr, "dir\\x.Rsc"), 1);
  EXPECT_STREQ(rsc_slot(n)->name, "dir/x");
  EXPECT_EQ(rs_rename_to(-1, "dir/x.rsc", "y"), 1);
  EXPECT_STREQ(rsc_slot(n)->name, "y");
  EXPECT_EQ(rs_rename_to(n, nullptr, ""), -1);
  EXPECT_EQ(error_word, 0x0F0F4204);
  EXPECT_EQ(rs_rename_to(n, nullptr, nullptr), -1);
  EXPECT_EQ(error_word, 0x0F0F3B01);
  EXPECT_EQ(rs_rename_to(-1, "nothing", "z"), -1);
  EXPECT_STREQ(rsc_slot(n)->name, "y");
}

TEST_F(Resources, AResourceShownInAWindowIsNotFreed) {
  int32_t n = make_rsc("shown");
  int32_t t = make_tree({QE_TEXT});
  window_stack().push_back({});
  window_stack().push_back({.tree = rsc().trees[t], .active_input = nullptr, .resource = n, .task = 1});
  EXPECT_EQ(rs_free(n, 1), -1);
  EXPECT_EQ(error_word, 0x0F09E818);
  EXPECT_NE(rsc_slot(n)->name, nullptr);
}

TEST_F(Resources, TaskLanguageAndResourceLanguage) {
  auto* b = reinterpret_cast<uint8_t*>(server_area().entry(2));
  b[350] = 0xAB, b[351] = 0x01;
  EXPECT_EQ(task_language(2), 0xAB01);
  b[350] = 0xFF, b[351] = 5;
  EXPECT_EQ(task_language(2), 5);
  b[351] = 0xFF;
  EXPECT_EQ(task_language(2), -1);
  EXPECT_EQ(task_language(99), -1);
  b[350] = 0xFF, b[351] = 3;
  set_current_task(2);
  int32_t n = rs_creat("lang", 2, 0);
  EXPECT_EQ(rsc_slot(n)->language, 3);
}

// ---- Files ----

class ResourceFiles : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    auto* b = reinterpret_cast<uint8_t*>(server_area().entry(1));
    b[350] = 0xFF, b[351] = 0;  // German: directory "de"
    set_current_task(1);
  }
  std::string read_back(int32_t fd) {
    int32_t n = 0;
    char* text = static_cast<char*>(read_text_file(fd, 0, &n));
    std::string s = text ? std::string(text, static_cast<size_t>(n)) : "<null>";
    qe_free(text);
    return s;
  }
  TempDir dir_;
};

TEST_F(ResourceFiles, LanguageDirectoriesAndFallbacks) {
  std::string d = dir_.path();
  std::filesystem::create_directories(d + "/de");
  std::filesystem::create_directories(d + "/en");
  write_file(d + "/de/x.rsc", std::string("german"));
  write_file(d + "/y.txt", std::string("plain"));
  write_file(d + "/en/only.rsc", std::string("english"));
  write_file(d + "/flat.rsc", std::string("flat"));
  struct Case {
    std::string path, ext, expected;
    int32_t mode;
  } cases[] = {
      {d + "/x.rsc;" + d + "/y.txt", ".rsc", "german", 0},
      {d + "/x.rsc;" + d + "/y.txt", ".txt", "plain", 0},
      {d + "/x", ".rsc", "german", 2},
      {d + "/de/x", ".rsc", "german", 0},         // already in its language directory
      {d + "/only", ".rsc", "english", 0},        // language 1 as the last resort
      {d + "/flat", ".rsc", "flat", 3},           // without a language directory
      {d + "/flat", ".rsc", "flat", 0},
      {d + "/de/x.rsc", ".rsc", "german", 1},    // other modes: no language directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.ext);
    int32_t fd = open_rsc_file(c.path.c_str(), c.mode, c.ext.c_str(), 0, 0, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_back(fd), c.expected);
  }
  EXPECT_EQ(open_rsc_file((d + "/missing").c_str(), 0, ".rsc", 0, 0, 0), -1);
  EXPECT_EQ(open_rsc_file(nullptr, 0, ".rsc", 0, 0, 0), -1);
}

TEST_F(ResourceFiles, TextFilesGetUnixLineEndsAndTheEuroSign) {
  std::string p = dir_.file("t.txt");
  write_file(p, std::string("a\r\nb\rc\n"));
  int32_t fd = open_rsc_file(p.c_str(), 1, "", 0, 0, 0);
  EXPECT_EQ(read_back(fd), "a\nb\nc\n");

  std::vector<unsigned char> utf16 = {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0x80, 0, 'z', 0};
  write_file(p, utf16);
  fd = open_rsc_file(p.c_str(), 1, "", 0, 0, 0);
  int32_t n = 0;
  auto* text = static_cast<char16_t*>(read_text_file(fd, 2, &n));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, static_cast<size_t>(n)), std::u16string(u"\uFEFFa\n\u20ACz"));
  qe_free(text);
}

TEST_F(ResourceFiles, BufferedInputCrossesItsBuffer) {
  std::string p = dir_.file("big.bin");
  std::string big(250001, 'q');
  big[100000] = 'X';
  write_file(p, big);
  int32_t fd = open_rsc_file(p.c_str(), 1, "", 0, 0, 0);
  ASSERT_GE(fd, 0);
  std::string got(big.size() + 10, 0);
  EXPECT_EQ(rsc_read(fd, got.data(), 99999), 99999);
  EXPECT_EQ(rsc_read(fd, got.data() + 99999, 200000), 150002);
  got.resize(big.size());
  EXPECT_EQ(got, big);
  EXPECT_EQ(rsc_read(fd, got.data(), 10), 0);
  qe_close(fd);
  rsc_input_close();
}

// ---- The display list ----

using DisplayEntry = qe::display_entry;
using DisplayList = qe::display_list;

const DisplayEntry* find_display(const DisplayList* l, const std::string& name) {
  for (int32_t i = 0; i < l->count && i < 20; ++i)
    if (name == l->entry[i].display) return &l->entry[i];
  return nullptr;
}

TEST_F(Resources, DisplayListEntryIsAddedRefreshedAndFreed) {
  server_state().display = "objtest" + std::to_string(getpid());
  update_display_list(1, "Sarvint9");
  update_display_list(1, "Sarvint9");
  qe_set_displayname(nullptr);
  auto* l = static_cast<DisplayList*>(qe_shared_memory_open("QeDisplays"));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->marker, 1);
  const DisplayEntry* e = find_display(l, server_state().display);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->server, "Sarvint9");
  EXPECT_EQ(e->pid, getpid());
  int32_t count = l->count;
  update_display_list(0, "Sarvint9");
  EXPECT_EQ(e->pid, 0);
  EXPECT_EQ(l->count, count);
  // A damaged count is not followed beyond the 20 entries.
  l->count = 1000;
  update_display_list(1, "Sarvint9");
  EXPECT_EQ(e->pid, getpid());
  l->count = count;
  update_display_list(0, "Sarvint9");
  qe_shared_memory_close("QeDisplays");
  server_state().display.clear();
}

}  // namespace
