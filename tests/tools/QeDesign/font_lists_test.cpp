// The font dialog's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/fixtures.h"
#include "tools/QeDesign/font_lists.h"

namespace {

using namespace qe::qedesign;
using qe::platform::FontFamily;

TEST(BitmapFamilies, FilesGiveOneSortedNameEach) {
  qe::test::TempDir dir;
  for (const char* f : {"Times12.qef", "Times16.qef", "Zeta8.qef", "abc123.qef", "Other.txt", "Beta.qef"})
    qe::test::write_file(dir.file(f), std::string("x"));
  const std::vector<std::string> names = bitmap_families(dir.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), "Times"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Zeta"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "abc1"), 1);  // at most two digits go
  EXPECT_EQ(std::count(names.begin(), names.end(), "Beta"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Other"), 0);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(bitmap_families(dir.file("none")).size(), 19u);
  EXPECT_EQ(names.front(), "ARPLKaitiMBig5");  // byte order: capitals first
}

FontFamily family(const char* name, uint32_t code_pages, bool fixed) {
  FontFamily f;
  f.name = name;
  f.code_pages = {code_pages, 0};
  f.pitch_and_family = fixed ? 1 : 2;
  return f;
}

TEST(SystemFaces, GroupsByCodePageAndFixedPitchForKindsThreeAndFour) {
  const uint32_t latin = 1u << 0, cyrillic = 1u << 2, greek = 1u << 3;
  const std::vector<Face> faces = system_faces({
      family("Zed Sans", latin | cyrillic, false),
      family("@Vertical", latin, false),
      family("DeReded12", latin, true),
      family("DeReded16", latin, true),
      family("Mono", latin | greek, true),
      family("Mono", cyrillic, false),  // the same face in another set: merged
      family(std::string(40, 'L').c_str(), latin, false),
  });
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].name, "DeReded");
  EXPECT_EQ(faces[1].name, "Mono");
  EXPECT_EQ(faces[2].name, "Zed Sans");
  EXPECT_EQ(faces_for(faces, 0, 0), (std::vector<std::string>{"DeReded", "Mono", "Zed Sans"}));
  EXPECT_EQ(faces_for(faces, 3, 0), (std::vector<std::string>{"Mono", "Zed Sans"}));
  EXPECT_EQ(faces_for(faces, 2, 1), (std::vector<std::string>{"Mono"}));
  EXPECT_EQ(faces_for(faces, 0, 3), (std::vector<std::string>{"DeReded", "Mono"}));
  EXPECT_EQ(faces_for(faces, 3, 4), (std::vector<std::string>{"Mono"}));
  EXPECT_TRUE(faces_for(faces, 1, 0).empty());
  EXPECT_TRUE(faces_for(faces, 10, 0).empty());
}

TEST(SystemFaces, InstalledFacesOfTwoScriptsAreListedInBoth) {
  // The system's own faces: one that covers Western and Cyrillic shows in groups 0 and 3.
  const std::vector<Face> faces = system_faces(qe::platform::font_families());
  bool found = false;
  for (const Face& f : faces) {
    if ((f.code_pages & 1) && (f.code_pages & 4)) {
      found = true;
      const auto g0 = faces_for(faces, 0, 0), g3 = faces_for(faces, 3, 0);
      EXPECT_EQ(std::count(g0.begin(), g0.end(), f.name), 1);
      EXPECT_EQ(std::count(g3.begin(), g3.end(), f.name), 1);
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no installed face covers both scripts";
}

TEST(SystemFaces, NamesAreCutAtThirtyNineBytes) {
  char slot[40];
  std::memset(slot, 'x', sizeof slot);
  set_face_name(slot, std::string(50, 'a'));
  EXPECT_EQ(std::string(slot), std::string(39, 'a'));
  set_face_name(slot, "Arial");
  EXPECT_STREQ(slot, "Arial");
}

}  // namespace
