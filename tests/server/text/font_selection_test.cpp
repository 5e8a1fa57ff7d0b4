// Font selection with the platform's faces beside the bitmap ones: which face a
// request gets at its first attempt, what it reports, and the cache entries
// repeated requests leave.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "library/trace/debug_channel.h"
#include "server/objects/lookup.h"
#include "server/text/font_cache.h"
#include "server/win32/windows_fonts.h"
#include "tests/server/text/qef_writer.h"
#include "tests/server/win32/fon_file.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

constexpr int kFlagWindowsFaces = 36;

std::map<std::string, int> g_opens;

int counting_open(const char* path, int mode) {
  ++g_opens[path];
  return qe_openA(path, mode);
}

// Diagnostics reach this process's stderr while no debug output runs on its
// display; checks of them look only for lines that must not be there.
class FontSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    set_debug_channel_fallback(true);
    clear_font_cache_for_tests();
    set_font_opener(counting_open);
    g_opens.clear();
  }
  void TearDown() override {
    clear_font_cache_for_tests();
    set_font_opener(nullptr);
    clear_state_flag(kFlagWindowsFaces);
    interface_font().face.clear();
  }
};

TEST_F(FontSelection, RequestsGetTheirFaceAtTheFirstAttempt) {
  struct Case {
    const char16_t* name;  // null: by the type
    int32_t type;
    bool windows_faces;  // state flag 36, with an interface face known
    const char16_t* entry_name;
    const char* face;
  };
  const Case cases[] = {
      {u"Arial", 0, false, u"Arial", "Arial"},
      {u"Courier New", kFontBold | kFontItalic, false, u"Courier New", "Courier New"},
      {u"Times New Roman", 7, false, u"Times New Roman", "Times New Roman"},
      {u"Arial", kFamilyDiacritical, false, u"Arial", "Arial"},
      {u"Times New Roman", kFamilyDiacritical | kFontItalic, false, u"Times New Roman", "Times New Roman"},
      {u"Courier New", kFamilyDiacritical | 7, false, u"Courier New", "Courier New"},
      {nullptr, kFamilyHelvetica, true, u"Arial14", "Arial"},
      {nullptr, kFamilyHelvetica | kFontBold, true, u"ArialB14", "Arial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << ", type " << c.type);
    clear_font_cache_for_tests();
    g_opens.clear();
    if (c.windows_faces) {
      set_state_flag(kFlagWindowsFaces);
      interface_font().face = "DejaVu Sans";
    }
    testing::internal::CaptureStderr();
    const int index = LoadFont(14, reinterpret_cast<const qe_wchar*>(c.name), c.type);
    const std::string messages = testing::internal::GetCapturedStderr();
    clear_state_flag(kFlagWindowsFaces);
    interface_font().face.clear();
    ASSERT_GE(index, 0);
    const font_entry* e = font_cache_at(index);
    ASSERT_NE(e->windows, nullptr);
    EXPECT_EQ(e->windows->face, c.face);
    EXPECT_EQ(std::u16string(e->name), c.entry_name);
    EXPECT_EQ(e->type, c.type);
    EXPECT_TRUE(g_opens.empty()) << g_opens.begin()->first;  // no bitmap file tried
    EXPECT_EQ(messages, "");
  }
}

// A face the installation has as a bitmap file is not covered by a platform face
// standing in for its name, whatever the type.
TEST_F(FontSelection, ANamedFaceWithItsOwnFileLoadsFromIt) {
  const std::string fonts = InstallDir::fon().substr(0, InstallDir::fon().rfind('/'));
  const auto image = qef_image(small_font(14));
  ASSERT_TRUE(write_file(fonts + "/Fb14.qef", std::vector<unsigned char>(image.begin(), image.end())));
  for (int32_t type : {0, kFamilyTimes | kFontItalic, kFamilySans, kFamilyDiacritical}) {
    SCOPED_TRACE(type);
    clear_font_cache_for_tests();
    g_opens.clear();
    testing::internal::CaptureStderr();
    const int index = LoadFont(14, u"Fb", type);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_GE(index, 0);
    const font_entry* e = font_cache_at(index);
    EXPECT_EQ(e->windows, nullptr);
    ASSERT_NE(e->bitmap, nullptr);
    EXPECT_STREQ(e->bitmap->base_name, "Fb14");
    EXPECT_EQ(g_opens[fonts + "/Fb14.qef"], 1);
  }
}

// Without a bitmap file the DeReded faces come from the server's face file,
// not from another family's face.
TEST_F(FontSelection, DeRededWithoutItsBitmapFileTakesTheServersFace) {
  testing::internal::CaptureStderr();
  const int index = LoadFont(12, nullptr, 0);
  const std::string messages = testing::internal::GetCapturedStderr();
  ASSERT_GE(index, 0);
  const font_entry* e = font_cache_at(index);
  ASSERT_NE(e->windows, nullptr);
  EXPECT_EQ(e->windows->face, "DeReded12");
  EXPECT_EQ(font_of(e->windows->handle)->face(), "DeReded12");
  EXPECT_EQ(std::u16string(e->name), u"DeReded12");
  // The missing file is named; the request itself loaded.
  const std::string fonts = InstallDir::fon().substr(0, InstallDir::fon().rfind('/'));
  EXPECT_NE(messages.find("Sarvint9: Can't load font \"" + fonts + "/DeReded12.qef\", No such file or directory\n"),
            std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("Can't load font \"DeReded12\""), std::string::npos) << messages;
}

TEST_F(FontSelection, RepeatedStyledRequestsKeepOneEntry) {
  for (int32_t type : {kFamilyTimes | kFontItalic, kFamilyHelvetica | kFontBold | kFontItalic}) {
    SCOPED_TRACE(type);
    clear_font_cache_for_tests();
    for (int n = 0; n < 10; ++n) set_font(14, type);
    EXPECT_EQ(font_cache_count(), 1);
    ASSERT_NE(font_state().entry, nullptr);
    EXPECT_EQ(font_state().entry->type, type);
    ASSERT_NE(font_state().entry->windows, nullptr);
    EXPECT_TRUE(font_of(font_state().entry->windows->handle)->metrics().italic);
  }
}

}  // namespace
}  // namespace qe::test
