#include "tools/QeKeyboard/layout_list.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

std::vector<std::string> paths(const std::vector<LayoutEntry>& e) {
  std::vector<std::string> out;
  for (const LayoutEntry& x : e) out.push_back(x.path);
  return out;
}

TEST(LayoutList, ListsCatalogueFilesInCatalogueOrder) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{"us.kbd", "foo.kbd", "de.kbd"}, {"/c/de.kbd", "/c/us.kbd"}},
      {{"arabic101.kbd", "chs.kbd"}, {"/c/chs.kbd", "/c/arabic101.kbd"}},
      {{"DE.kbd", "de"}, {}},
      {{}, {"en.kbd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(paths(list_layouts("/c", c.files)), c.paths);
  const std::vector<LayoutEntry> fallback = list_layouts("/c", {});
  EXPECT_EQ(fallback[0].icon, 23);
  EXPECT_EQ(fallback[0].text, 5);
  EXPECT_EQ(layout_catalogue().size(), 27u);
}

TEST(LayoutList, SortsByDisplayNamePastAnInlineIcon) {
  const std::u16string icon = u"\x04" u"abcdefg";  // eight units
  std::vector<LayoutEntry> e(3);
  e[0].display_name = icon + u" Swedish";
  e[1].display_name = u" English";
  e[2].display_name = icon + u" French";
  e[0].path = "sv";
  e[1].path = "us";
  e[2].path = "fr";
  sort_layouts(e);
  EXPECT_EQ(paths(e), (std::vector<std::string>{"us", "fr", "sv"}));
}

TEST(LayoutList, FindsTheEntryOfAFile) {
  const std::vector<LayoutEntry> e = list_layouts("/c", {"us.kbd", "usi.kbd", "de.kbd"});
  const struct {
    const char* file;
    const char* path;
  } cases[] = {{"/x/y/de.kbd", "/c/de.kbd"}, {"usi", "/c/usi.kbd"}, {"us.kbd", "/c/us.kbd"}, {"fr.kbd", nullptr}};
  for (const auto& c : cases) {
    const LayoutEntry* hit = entry_for_file(e, c.file);
    EXPECT_EQ(hit ? hit->path : std::string("none"), c.path ? c.path : "none") << c.file;
  }
}

}  // namespace
}  // namespace qe
