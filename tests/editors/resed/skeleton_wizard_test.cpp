// The skeleton wizard without a server: which pages Next, Back and the
// register reach in each mode, the editor's command line and the file's
// writing.
#include "editors/resed/skeleton/skeleton_wizard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using qe::resed::skeleton::WizardPages;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum Act { kNext, kBack, kMain, kSubroutine, kIcon, kTab0, kTab1, kTab2, kTab3, kTab4 };

void act(WizardPages& w, Act a, bool* generate) {
  switch (a) {
    case kNext: *generate = w.next(); break;
    case kBack: w.back(); break;
    case kMain: w.choose_main(); break;
    case kSubroutine: w.choose_subroutine(); break;
    case kIcon: w.icon_done(); break;
    default: w.tab(int(a) - int(kTab0)); break;
  }
}

TEST(SkeletonWizardPages, WalksOfBothModes) {
  struct Case {
    const char* what;
    std::vector<Act> acts;
    int page;
    bool next_usable, back_usable, generate;
  } cases[] = {
      {"start", {}, 0, true, false, false},
      {"icon page waits for an icon", {kNext}, 1, false, true, false},
      {"Next without an icon stays", {kNext, kNext}, 1, false, true, false},
      {"the icon opens the encoding page", {kNext, kIcon}, 1, true, true, false},
      {"a tab beyond the reached pages is refused", {kTab3}, 0, true, false, false},
      {"main program to the last page", {kNext, kIcon, kNext, kNext, kNext}, 4, true, true, false},
      {"Next on the last page generates", {kNext, kIcon, kNext, kNext, kNext, kNext}, 4, true, true, true},
      {"subroutine skips the icon page", {kSubroutine, kNext}, 2, true, true, false},
      {"Back from page 2 returns to page 0", {kSubroutine, kNext, kBack}, 0, true, false, false},
      {"the icon page's tab is left out", {kSubroutine, kTab1}, 0, true, false, false},
      {"subroutine to the end", {kSubroutine, kNext, kNext, kNext, kNext}, 4, true, true, true},
      {"back to main: the later pages wait again",
       {kSubroutine, kNext, kNext, kBack, kBack, kMain, kTab2},
       0,
       true,
       false,
       false},
      {"main mode's Back from page 2 is page 1", {kNext, kIcon, kNext, kBack}, 1, true, true, false},
      {"a reached page by its tab", {kNext, kIcon, kNext, kNext, kTab1}, 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WizardPages w;
    bool generate = false;
    for (Act a : c.acts) act(w, a, &generate);
    EXPECT_EQ(w.page, c.page);
    EXPECT_EQ(w.next_usable(), c.next_usable);
    EXPECT_EQ(w.back_usable(), c.back_usable);
    EXPECT_EQ(generate, c.generate);
  }
}

TEST(SkeletonWizardPages, StartStates) {
  WizardPages w;
  EXPECT_EQ(w.state, (std::array<int, 5>{0, 0, 1, 1, 1}));
  w.choose_subroutine();
  EXPECT_FALSE(w.reachable(1));
  EXPECT_TRUE(w.reachable(2));
  w.choose_main();
  EXPECT_TRUE(w.reachable(1));
  for (int p = 2; p < 5; ++p) EXPECT_FALSE(w.reachable(p)) << p;
}

TEST(SkeletonOutput, EditorCommandQuotesThePath) {
  using qe::resed::skeleton::editor_command;
  EXPECT_EQ(editor_command("/data/my src/app.c"), "QeWrite \"/data/my src/app.c\"");
  // A quote cannot be held by one argument of a command line: no start.
  EXPECT_EQ(editor_command("/data/a\"b.c"), "");
  EXPECT_EQ(editor_command(""), "");
}

TEST(SkeletonOutput, WritesTheBytesWithTheUsualPermissions) {
  qe::test::TempDir dir;
  const std::string file = dir.file("app.c");
  const std::string bytes = std::string("#define UNICODE\r\n\0x\r\n", 20);
  ASSERT_TRUE(qe::resed::skeleton::skeleton_write(file, bytes));
  EXPECT_EQ(bytes_of(file), bytes);
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // Written again: shorter bytes leave nothing of the old ones.
  ASSERT_TRUE(qe::resed::skeleton::skeleton_write(file, "x"));
  EXPECT_EQ(bytes_of(file), "x");
  EXPECT_FALSE(qe::resed::skeleton::skeleton_write(dir.file("missing/app.c"), "x"));
  EXPECT_FALSE(qe::resed::skeleton::skeleton_write(dir.path(), "x"));
}

}  // namespace
