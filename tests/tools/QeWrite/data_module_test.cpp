// Texts in data modules: the layout both ways, and the module's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "tools/QeWrite/data_module.h"
#include "tools/QeWrite/encodings.h"

namespace qe::write {
namespace {

constexpr const char* kModule = "QeWriteTestText";

class DataModule : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAppl(), 1); }
  void TearDown() override { qe_free_shared_memory(kModule); }

  // A module of `size` bytes filled with `fill`, then `bytes` at its start.
  unsigned char* make(long size, const std::string& bytes, unsigned char fill = 0xEE) {
    auto* p = static_cast<unsigned char*>(qe_create_shared_memory(kModule, size, 0));
    if (!p) return nullptr;
    std::memset(p, fill, size);
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }
};

std::string wide(const char16_t* text, bool terminated = true) {
  std::string out;
  for (const char16_t* p = text; *p; ++p) out += {static_cast<char>(*p & 0xFF), static_cast<char>(*p >> 8)};
  if (terminated) out.append(2, '\0');
  return out;
}

TEST_F(DataModule, SixteenBitTextBothWays) {
  const std::string bytes = wide(u"\ufeffone\ntw\u00f6");
  unsigned char* p = make(64, bytes);
  ASSERT_NE(p, nullptr);
  TextFormat format;
  std::vector<Text> lines;
  ASSERT_TRUE(load_module(kModule, format, {}, lines));
  EXPECT_EQ(lines, (std::vector<Text>{u"one", u"tw\u00f6"}));
  EXPECT_EQ(format.kind, kKind16Bit);
  std::memset(p, 0xEE, 64);
  ASSERT_TRUE(save_module(kModule, lines, format, {}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), bytes.size()), bytes);
  EXPECT_EQ(p[bytes.size()], 0xEE);
}

TEST_F(DataModule, EightBitTextAndLongLines) {
  const std::string line(3000, 'x');
  unsigned char* p = make(4000, "a\n" + line, 0);
  ASSERT_NE(p, nullptr);
  TextFormat format;
  std::vector<Text> lines;
  ASSERT_TRUE(load_module(kModule, format, {}, lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].size(), 3000u);
  lines[0] = u"b";
  ASSERT_TRUE(save_module(kModule, lines, format, {}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p)), "b\n" + line);
}

TEST_F(DataModule, TextLargerThanTheModuleIsRefused) {
  unsigned char* p = make(16, "old");
  ASSERT_NE(p, nullptr);
  const size_t size = display_module_size(kModule);
  ASSERT_GE(size, 16u);
  std::vector<int> asked;
  Asker ask{[](void* c, int dialog, std::string_view) {
              static_cast<std::vector<int>*>(c)->push_back(dialog);
              return kAnswerOk;
            },
            &asked};
  const std::string before(reinterpret_cast<char*>(p), size);
  EXPECT_FALSE(save_module(kModule, {Text(size, u'y')}, TextFormat{}, ask));
  EXPECT_EQ(asked, std::vector<int>{kDialogCannotWrite});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), size), before);
  EXPECT_FALSE(save_module("QeWriteNoSuchModule", {u"x"}, TextFormat{}, ask));
  EXPECT_EQ(asked.size(), 2u);
}

TEST(ModuleText, ReadsStopAtTheModuleEnd) {
  const std::string unterminated(8, 'z');
  EXPECT_EQ(module_text_bytes(unterminated.data(), unterminated.size()), unterminated);
  const std::string odd = wide(u"\ufeffab", false) + "c";
  EXPECT_EQ(module_text_bytes(odd.data(), odd.size()), wide(u"\ufeffab", false));
  EXPECT_EQ(module_text_bytes(nullptr, 10), "");
}

TEST(Encodings, TableAndSelection) {
  const auto& table = default_encodings();
  EXPECT_STREQ(table[0].name, "ascii");
  EXPECT_STREQ(table[17].name, "cp1254");
  EXPECT_EQ(table[15].text_number, 59);
  EXPECT_EQ(find_encoding("koi8r"), 15);
  EXPECT_EQ(find_encoding("nosuch"), 0);
  TextFormat format;
  format.encoding = "utf-8";
  ASSERT_TRUE(select_encoding(format, kEncodingUnicode));
  EXPECT_EQ(format.kind, kKind16Bit);
  EXPECT_EQ(format.encoding, "");
  EXPECT_EQ(current_encoding(format), kEncodingUnicode);
  ASSERT_TRUE(select_encoding(format, kEncodingUtf8));
  EXPECT_EQ(format.kind, kKind8Bit);
  EXPECT_EQ(format.encoding, "utf-8");
  EXPECT_FALSE(select_encoding(format, 18));
}

}  // namespace
}  // namespace qe::write
