#include "server/web/white_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/web/web_state.h"
#include "tests/support/fixtures.h"

namespace {

using qe::WhiteListEntry;

class WhiteListTest : public testing::Test {
 protected:
  void SetUp() override { qe::web_state() = qe::WebState{}; }
  void TearDown() override { qe::web_state() = qe::WebState{}; }
};

constexpr const char* kNone = nullptr;

std::optional<std::string_view> opt(const char* s) {
  return s ? std::optional<std::string_view>(s) : std::nullopt;
}

// A start page's evaluation of text: entry, flags, slots and the list.
TEST_F(WhiteListTest, StartPageEvaluations) {
  const struct {
    const char* name;
    const char* text;
    const char* program;
    bool entry;
    uint32_t flags;
    int32_t slots;
    std::vector<std::string> listed;
  } cases[] = {
      {"mirror without Displays", "Synchronous display: yes\n", kNone, true, 0x100, 10, {}},
      {"Displays 2", "Synchronous display: yes\nDisplays: 2\n", kNone, true, 0x100, 2, {}},
      {"Displays -1", "Synchronous display: yes\nDisplays: -1\n", kNone, true, 0x100, 10, {}},
      {"Displays 0", "Synchronous display: yes\nDisplays: 0\n", kNone, false, 0, 0, {}},
      {"mirror not yes", "Synchronous display: Yes\nDisplays: 3\n", kNone, false, 0, 0, {}},
      {"value after tabs and colons, trailing blanks cut", "Synchronous display:\t: yes \t\n", kNone, true, 0x100, 10, {}},
      {"commented mirror", "#Synchronous display: yes\n", kNone, false, 0, 0, {}},
      {"programs in order, own program first",
       "Asynchronous display: yes\nProgram: DeDovu\nProgram: DeZuvu\nMenu: no\nProgram: DeDovu\nProgram: QeClock\n", kNone,
       true, 0x600, 0, {"DeDovu", "DeZuvu", "QeClock"}},
      {"program lines before the section are listed, none its own",
       "Program: QeClock\nAsynchronous display: yes\n", kNone, true, 0x200, 0, {"QeClock"}},
      {"any is not listed", "Asynchronous display: yes\nProgram: any\nProgram: DeDovu\n", kNone, true, 0xA00, 0,
       {"DeDovu"}},
      {"asynchronous not yes lists nothing", "Asynchronous display: no\nProgram: DeDovu\n", kNone, false, 0, 0, {}},
      {"a requested program is the only element",
       "Asynchronous display: yes\nProgram: DeDovu\nProgram: DeZuvu\n", "DeZuvu", true, 0x200, 0, {"DeZuvu"}},
      {"a requested program without asynchronous display", "Synchronous display: yes\nProgram: DeDovu\n", "DeDovu",
       false, 0x100, 10, {"DeDovu"}},
  };
  for (const auto& c : cases) {
    qe::web_state() = qe::WebState{};
    std::vector<std::string> listed{"stale"};
    uint32_t flags = 0xFFFF;
    std::optional<WhiteListEntry> e = qe::parse_white_list(std::string_view(c.text), opt(c.program), &listed, flags);
    EXPECT_EQ(e.has_value(), c.entry) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
    EXPECT_EQ(qe::web_state().display_slots, c.slots) << c.name;
    EXPECT_EQ(listed, c.listed) << c.name;
  }
}

// The keys a section gives its entry.
TEST_F(WhiteListTest, SectionKeys) {
  constexpr const char* kFile =
      "# the white list\n"
      "Synchronous display: yes\n"
      "#User: commented\n"
      " #User: commented too\n"
      "User: operator\n"
      "Fullscreen: no\n"
      "Asynchronous display: yes\n"
      "Program: DeDovu\r\n"
      "Password: S3cr3t\r\n"
      "MessageBeforeUnload: 1\r"
      "Viewport: 800x600\n"
      "Program: DeZuvu\n"
      "Menu: no\n"
      "Viewport: auto\n"
      "program: Hidden\n"
      "User: nobody\n"
      "Program: *\n"
      "Fullscreen: 1\n"
      "User: star\n";
  const struct {
    const char* program;
    bool entry;
    WhiteListEntry want;
    uint32_t flags;
  } cases[] = {
      {kNone, true, {"operator", "", 0, 1, 0, 0, 0}, 0x100 | 0x200},
      {"DeDovu", true, {"", "S3cr3t", 1, 1, 800, 600, 1}, 0x100 | 0x200},
      {"DeZuvu", true, {"", "", 1, 0, -1, -1, 0}, 0x100 | 0x200 | 0x1000},
      {"DeZuvu -m", true, {"", "", 1, 0, -1, -1, 0}, 0x100 | 0x200 | 0x1000},
      {"\"DeZuvu\" -m", true, {"", "", 1, 0, -1, -1, 0}, 0x100 | 0x200 | 0x1000},
      // A lower-case key ends a section but starts none: the "*" section.
      {"Hidden", true, {"star", "", 1, 1, 0, 0, 0}, 0x100 | 0x200},
      {"Unknown", true, {"star", "", 1, 1, 0, 0, 0}, 0x100 | 0x200},
  };
  qe::web_state().display_slots = 1;
  for (const auto& c : cases) {
    uint32_t flags = 0;
    std::optional<WhiteListEntry> e = qe::parse_white_list(std::string_view(kFile), opt(c.program), nullptr, flags);
    const char* name = c.program ? c.program : "(mirror)";
    ASSERT_EQ(e.has_value(), c.entry) << name;
    EXPECT_EQ(e->user, c.want.user) << name;
    EXPECT_EQ(e->password, c.want.password) << name;
    EXPECT_EQ(e->full_screen, c.want.full_screen) << name;
    EXPECT_EQ(e->menu, c.want.menu) << name;
    EXPECT_EQ(e->viewport_width, c.want.viewport_width) << name;
    EXPECT_EQ(e->viewport_height, c.want.viewport_height) << name;
    EXPECT_EQ(e->message_before_unload, c.want.message_before_unload) << name;
    EXPECT_EQ(flags, c.flags) << name;
  }
}

TEST_F(WhiteListTest, FallbackSectionsAndEntryFlags) {
  constexpr const char* kFile =
      "Asynchronous display: yes\n"
      "Program: DeDovu\n"
      "Program: DeZuvu\n"
      "Menu: no\n"
      "User: u\n"
      "Program: any\n"
      "Password: p\n"
      "MessageBeforeUnload: yes\n";
  const std::pair<const char*, uint32_t> cases[] = {
      {"DeDovu", 0x2008},
      {"DeZuvu", 0x000A},        // no menu entry
      {"QeClock -x", 0x2000 | 0x8 | 0x4 | 0x10},  // the "any" section
      {kNone, 0x2008},            // the asynchronous section
  };
  for (auto [program, flags] : cases)
    EXPECT_EQ(qe::white_list_entry_flags(std::string_view(kFile), opt(program)), flags) << (program ? program : "-");
  // Without "any" or "*" an unknown program has no entry.
  EXPECT_EQ(qe::white_list_entry_flags(std::string_view("Asynchronous display: yes\nProgram: DeDovu\n"), "QeClock"), 0u);
}

TEST_F(WhiteListTest, WithoutAWhiteListNothingIsAllowed) {
  std::vector<std::string> listed;
  uint32_t flags = 0xFFFF;
  EXPECT_FALSE(qe::parse_white_list(std::nullopt, std::nullopt, &listed, flags).has_value());
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(qe::white_list_entry_flags(std::nullopt, "DeDovu"), 0u);
}

TEST_F(WhiteListTest, MirrorSwitchedOffAndSessionInstance) {
  constexpr std::string_view kFile = "Synchronous display: yes\nAsynchronous display: yes\nProgram: DeDovu\n";
  std::vector<std::string> listed;
  uint32_t flags = 0;
  qe::web_state().mirror_off = true;
  ASSERT_TRUE(qe::parse_white_list(kFile, std::nullopt, &listed, flags).has_value());
  EXPECT_EQ(qe::web_state().display_slots, 0);
  EXPECT_EQ(flags, 0x600u);

  qe::web_state() = qe::WebState{};
  qe::web_state().session_instance = true;
  qe::parse_white_list(kFile, std::nullopt, &listed, flags);
  EXPECT_TRUE(listed.empty());
  qe::parse_white_list(kFile, "DeDovu", &listed, flags);
  EXPECT_TRUE(listed.empty());
}

TEST_F(WhiteListTest, LargeFilesAreEvaluated) {
  std::string text = "Synchronous display: yes\nAsynchronous display: yes\n";
  for (int i = 0; i < 1000; ++i) text += "Program: P" + std::to_string(i) + "\nMenu: no\n";
  for (int i = 0; i < 100000; ++i) text += "filler line " + std::to_string(i) + "\n";
  std::vector<std::string> listed;
  uint32_t flags = 0;
  qe::WhiteList list(text);
  ASSERT_TRUE(list.evaluate(std::nullopt, &listed, flags).has_value());
  EXPECT_EQ(listed.size(), 1000u);
  EXPECT_EQ(qe::white_list_entry_flags(text, "P999"), 0x8u);

  // More programs than a page lists.
  std::string many = "Asynchronous display: yes\n";
  for (int i = 0; i < 1500; ++i) many += "Program: P" + std::to_string(i) + "\n";
  qe::parse_white_list(std::string_view(many), std::nullopt, &listed, flags);
  EXPECT_EQ(listed.size(), qe::kMaxListedPrograms);
}

TEST_F(WhiteListTest, LineEndsAndTheFileReader) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\rc\n\r\nd\r", "a\nb\nc\n\nd\n"}, {"", ""}, {"\r\r\n", "\n\n"}, {"x", "x"},
  };
  for (auto [in, out] : cases) {
    std::string b = in;
    b.resize(qe::normalize_line_ends(b.data(), b.size()));
    EXPECT_EQ(b, out);
  }

  qe::test::TempDir dir;
  qe::web_state().white_list_file = dir.file("list.txt");
  std::string holder = "old";
  EXPECT_EQ(qe::load_white_list(holder), -1);
  EXPECT_TRUE(holder.empty());
  ASSERT_TRUE(qe::test::write_file(dir.file("list.txt"), std::string("Displays: 2\r\nUser: x\r")));
  int fd = qe::load_white_list(holder);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(holder, "Displays: 2\nUser: x\n");
  qe::close_and_free(fd, holder);
  EXPECT_TRUE(holder.empty());
}

}  // namespace
