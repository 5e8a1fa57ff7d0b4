// 8-bit <-> 16-bit conversion: single-byte and UTF-8 modes, inline codes,
// bad input, the allocating and temporary forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "library/core/heap.h"
#include "library/core/paths.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace {

// Every test starts and ends in single-byte mode without a table.
class Text : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    qe_set_encoding(nullptr, 0);
    qe_set_text_formating(2);
  }
};

std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

std::string hex(const std::u16string& units) {
  std::string out;
  char b[8];
  for (char16_t u : units) {
    std::snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(u));
    out += b;
  }
  return out;
}

// The source sits at the very end of its own heap block, so that reading
// past its terminator is an error under the address sanitizer.
std::unique_ptr<char[]> exact(const std::string& bytes) {
  auto block = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(block.get(), bytes.c_str(), bytes.size() + 1);
  return block;
}

std::unique_ptr<char16_t[]> exact(const std::u16string& units) {
  auto block = std::make_unique<char16_t[]>(units.size() + 1);
  std::memcpy(block.get(), units.c_str(), 2 * (units.size() + 1));
  return block;
}

struct To16 {
  int result;
  std::u16string text;
};

To16 to16(const std::string& bytes) {
  auto src = exact(bytes);
  std::u16string dst(bytes.size() + 1, u'\xAAAA');
  const int n = ansi_to_unicode(src.get(), dst.data());
  dst.resize(std::char_traits<char16_t>::length(dst.c_str()));
  return {n, dst};
}

std::string to8(const std::u16string& units) {
  auto src = exact(units);
  std::string dst(3 * units.size() + 1, '\xAA');
  const int n = unicode_to_ansi(src.get(), dst.data());
  EXPECT_EQ(static_cast<size_t>(n), std::strlen(dst.c_str()));
  dst.resize(n);
  return dst;
}

enum class Mode { kSingleByte, kUtf8 };
enum class Way { kBoth, kTo16, kTo8 };

TEST_F(Text, ConversionCases) {
  const std::u16string icon = u"\x0004" u"a/12345";
  struct Case {
    const char* what;
    Mode mode;
    Way way;
    std::string bytes;
    std::u16string units;
    int result16;  // of 8-bit -> 16-bit
  };
  const Case cases[] = {
      {"byte E4 is U+00E4", Mode::kSingleByte, Way::kBoth, "\xE4", u"\x00E4", 1},
      {"no byte for U+4E2D", Mode::kSingleByte, Way::kTo8, "?", u"\x4E2D", 0},
      {"byte 80 is U+0080", Mode::kSingleByte, Way::kBoth, "a\x80", u"a\x0080", 2},
      {"text control", Mode::kSingleByte, Way::kBoth, "x\x05" "123y", u"x\xFFFF" u"123y", 6},
      {"icon", Mode::kSingleByte, Way::kBoth, "\x04" "a/12345z", icon + u"z", 9},
      {"control args take low bytes", Mode::kSingleByte, Way::kTo8, "\x05" "12\xE4", u"\xFFFF" u"12\x24E4", 0},
      {"U+00E4 is C3 A4", Mode::kUtf8, Way::kBoth, "\xC3\xA4", u"\x00E4", 1},
      {"U+4E2D is E4 B8 AD", Mode::kUtf8, Way::kBoth, "\xE4\xB8\xAD", u"\x4E2D", 1},
      {"U+20AC is the byte 80", Mode::kUtf8, Way::kTo8, "\x80", u"\x20AC", 0},
      {"U+20AC has no single byte", Mode::kSingleByte, Way::kTo8, "?", u"\x20AC", 0},
      {"lone C3 at the end", Mode::kUtf8, Way::kTo16, "\xC3", u"", -1},
      {"surrogates one by one", Mode::kUtf8, Way::kBoth, "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00", 2},
      {"text control in UTF-8 mode", Mode::kUtf8, Way::kBoth, "\x05" "1\xC3\xA4", u"\xFFFF" u"1\x00C3\x00A4", 4},
      {"icon args are bytes, not UTF-8", Mode::kUtf8, Way::kBoth, "\x04\xE4\xB8\xAD" "abcd", u"\x0004\x00E4\x00B8\x00AD" u"abcd", 8},
      {"text after an icon is UTF-8", Mode::kUtf8, Way::kBoth, "\x04" "a/12345\xC3\xA4", icon + u"\x00E4", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe_set_utf8(c.mode == Mode::kUtf8);
    if (c.way != Way::kTo8) {
      const To16 got = to16(c.bytes);
      EXPECT_EQ(got.result, c.result16);
      EXPECT_EQ(hex(got.text), hex(c.units));
    }
    if (c.way != Way::kTo16) {
      EXPECT_EQ(hex(to8(c.units)), hex(c.bytes));
    }
  }
}

TEST_F(Text, InvalidUtf8NeverReadsPastTheTerminator) {
  qe_set_utf8(1);
  struct Case {
    const char* what;
    std::string bytes;
    int result;
    std::u16string units;  // what stands in the destination afterwards
  };
  const Case cases[] = {
      {"stray continuation bytes are skipped", "\x80" "a\xBF\x9F" "b", 2, u"ab"},
      {"4-byte lead kept as one unit", "\xF0\x9F\x98\x80!", 2, u"\x00F0!"},
      {"leads above F4 likewise", "\xFF\xF8", 2, u"\x00FF\x00F8"},
      {"2-byte sequence cut", "a\xC3", -1, u"a"},
      {"3-byte sequence cut after one byte", "ab\xE4", -1, u"ab"},
      {"3-byte sequence cut after two bytes", "\xE4\xB8", -1, u""},
      {"text control cut", "\x05" "12", 3, u"\xFFFF" u"12"},
      {"icon cut", "\x04" "abc", 4, u"\x0004" u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const To16 got = to16(c.bytes);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(hex(got.text), hex(c.units));
  }
  // Arguments of inline codes cut by the terminator in 16-bit text.
  EXPECT_EQ(hex(to8(u"\xFFFF" u"1")), hex(std::string("\x05" "1")));
  qe_set_utf8(0);
  EXPECT_EQ(hex(to8(u"\x0004" u"12")), hex(std::string("\x04" "12")));
}

TEST_F(Text, RawTextFlagMakesInlineBytesOrdinary) {
  qe_set_utf8(1);
  qe_set_text_formating(3);
  EXPECT_EQ(hex(to16("\x05\xC3\xA4").text), hex(std::u16string(u"\x0005\x00E4")));
  qe_set_text_formating(2);
  EXPECT_EQ(hex(to16("\x05\xC3\xA4").text), hex(std::u16string(u"\xFFFF\x00C3\x00A4")));
}

TEST_F(Text, SameBufferServesAsSourceAndDestination) {
  for (int utf8 = 0; utf8 <= 1; ++utf8) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "single-byte");
    qe_set_utf8(utf8);
    char16_t buffer[16] = {};
    std::memcpy(buffer, "ab\xC3\xA4\x05" "123z", 10);
    const int n = ansi_to_unicode(reinterpret_cast<char*>(buffer), buffer);
    const std::u16string want = utf8 ? u"ab\x00E4\xFFFF" u"123z" : u"ab\x00C3\x00A4\xFFFF" u"123z";
    EXPECT_EQ(n, static_cast<int>(want.size()));
    EXPECT_EQ(hex(std::u16string(buffer)), hex(want));
    // And back through the temporary of wcs_to_mb.
    char* narrow = reinterpret_cast<char*>(buffer);
    EXPECT_EQ(wcs_to_mb(buffer, narrow), 9);
    EXPECT_EQ(hex(std::string(narrow)), hex(std::string("ab\xC3\xA4\x05" "123z")));
  }
}

TEST_F(Text, NullAndEmptyArguments) {
  char16_t wide[4] = {u'x', u'x', 0, 0};
  char narrow[4] = "xx";
  EXPECT_EQ(ansi_to_unicode(nullptr, wide), 0);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(unicode_to_ansi(nullptr, narrow), 0);
  EXPECT_EQ(narrow[0], 0);
  EXPECT_EQ(ansi_to_unicode("abc", nullptr), 0);
  EXPECT_EQ(unicode_to_ansi(u"abc", nullptr), 0);
  wide[0] = u'x';
  EXPECT_EQ(mb_to_unicode("", wide), 0);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wcs_to_mb(nullptr, narrow), 0);
  EXPECT_EQ(wcs_to_unicode(nullptr, u"a"), 0);
  wide[0] = u'x';
  EXPECT_EQ(unicode_to_wcs(nullptr, wide), 0);
  EXPECT_EQ(wide[0], 0);
}

TEST_F(Text, Utf8FormsRestoreTheMode) {
  char narrow[8];
  char16_t wide[8];
  EXPECT_EQ(wcs_to_utf8(u"\x00E4", narrow), 2);
  EXPECT_STREQ(narrow, "\xC3\xA4");
  EXPECT_EQ(utf8_to_wcs("\xE4\xB8\xAD", wide), 1);
  EXPECT_EQ(wide[0], 0x4E2D);
  EXPECT_EQ(qe_set_utf8(-1), 0);
  qe_set_utf8(1);
  EXPECT_EQ(utf8_to_wcs("a", wide), 1);
  EXPECT_EQ(qe_set_utf8(-1), 1);
}

TEST_F(Text, UnitCopiesMayOverlap) {
  char16_t buffer[12] = u"abcdef";
  EXPECT_EQ(unicode_to_wcs(buffer, buffer + 2), 6);
  EXPECT_EQ(std::u16string(buffer), u"ababcdef");
  EXPECT_EQ(wcs_to_unicode(buffer, buffer + 4), 4);
  EXPECT_EQ(std::u16string(buffer), u"cdef");
}

TEST_F(Text, AllocatingFormsPassIdsThrough) {
  for (intptr_t id : {intptr_t{0}, intptr_t{5}, intptr_t{-2000}, intptr_t{2000}}) {
    const auto* wide = reinterpret_cast<const qe_wchar*>(id);
    const auto* narrow = reinterpret_cast<const char*>(id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(alloc_ansi_from_unicode(wide)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(alloc_ansi_from_wcs(wide)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(alloc_wcs_from_ansi(narrow)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(wcs_alloc_string(wide)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(qe_alloc_mb_filename_from_wcs(wide)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(qe_alloc_wcs_filename_from_mb(narrow)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(temp_unicode_to_ansi(wide)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(temp_wcs_to_ansi(wide)), id);
    EXPECT_EQ(reinterpret_cast<intptr_t>(temp_ansi_to_wcs(narrow)), id);
  }
}

TEST_F(Text, AllocatingFormsConvert) {
  qe_set_utf8(1);
  const std::u16string text = u"\x4E2D\x4E2D\x4E2D";  // 3 units, 9 bytes
  char* a = alloc_ansi_from_unicode(text.c_str());
  char* b = alloc_ansi_from_wcs(text.c_str());
  char* c = qe_alloc_mb_filename_from_wcs(text.c_str());
  EXPECT_STREQ(a, "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD");
  EXPECT_STREQ(b, a);
  EXPECT_STREQ(c, a);
  qe_wchar* d = alloc_wcs_from_ansi(a);
  qe_wchar* e = qe_alloc_wcs_filename_from_mb(a);
  qe_wchar* f = wcs_alloc_string(text.c_str());
  EXPECT_EQ(std::u16string(d), text);
  EXPECT_EQ(std::u16string(e), text);
  EXPECT_EQ(std::u16string(f), text);
  qe_wchar* g = qe_alloc_wcs(3);
  EXPECT_EQ(std::u16string(g, 4), std::u16string(4, u'\0'));
  for (void* block : {static_cast<void*>(a), static_cast<void*>(b), static_cast<void*>(c), static_cast<void*>(d),
                      static_cast<void*>(e), static_cast<void*>(f), static_cast<void*>(g)})
    EXPECT_EQ(qe_free(block), 0);
  EXPECT_EQ(qe_alloc_wcs(-1), nullptr);
}

TEST_F(Text, TemporaryFormsShareOneBlock) {
  long used = 0, blocks_before = 0, blocks_after = 0, x = 0;
  qe_wchar* wide = temp_ansi_to_wcs("abc\xE4");
  EXPECT_EQ(std::u16string(wide), u"abc\x00E4");
  qe_alloc_check(&used, &blocks_before, &x, &x, &x, &x);
  // Each call frees the block the previous one returned.
  char* narrow = temp_wcs_to_ansi(wide);
  EXPECT_STREQ(narrow, "abc\xE4");
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(temp_unicode_to_ansi(u"xy"), "xy");
  EXPECT_EQ(std::u16string(temp_ansi_to_wcs("z")), u"z");
  qe_alloc_check(&used, &blocks_after, &x, &x, &x, &x);
  EXPECT_EQ(blocks_after, blocks_before);
}

TEST_F(Text, EncodingControl) {
  struct Case {
    const char* name;
    int utf8;
  };
  const Case names[] = {{"utf-8", 1},  {"de_DE.UTF-8", 1}, {"UTF_8", 1}, {"xutf_8y", 1},
                        {"utf8", 0},   {"Utf-8", 0},       {"", 0},      {nullptr, 0}};
  for (const Case& c : names) EXPECT_EQ(qe_is_utf8(c.name), c.utf8) << (c.name ? c.name : "null");

  EXPECT_EQ(qe_set_utf8(1), 0);
  EXPECT_EQ(qe_set_utf8(-1), 1);
  EXPECT_EQ(qe_set_utf8(0), 1);
  EXPECT_EQ(qe_set_encoding("UTF-8", 0), 1);
  EXPECT_EQ(qe_set_utf8(-1), 1);
  EXPECT_TRUE(qe::multibyte_active());
  EXPECT_EQ(qe_set_encoding(nullptr, 0), 0);
  EXPECT_EQ(qe_set_utf8(-1), 0);
  EXPECT_FALSE(qe::multibyte_active());
  EXPECT_EQ(to8(u"\x4E2D"), "?");
}

TEST_F(Text, LocaleChoosesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", true},     {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "C", false},              {nullptr, nullptr, nullptr, false},
      {nullptr, "C", "de_DE.UTF-8", false},        {"de_DE.ISO-8859-1", "C.UTF-8", "C.UTF-8", false},
      {"", "sr_RS.UTF-8@latin", nullptr, true},    {nullptr, nullptr, "de_DE.ISO-8859-15", false},
  };
  const char* keys[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string saved[3];
  bool had[3];
  for (int k = 0; k < 3; ++k) {
    const char* v = std::getenv(keys[k]);
    had[k] = v != nullptr;
    if (v) saved[k] = v;
  }
  for (const Case& c : cases) {
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int k = 0; k < 3; ++k) values[k] ? setenv(keys[k], values[k], 1) : unsetenv(keys[k]);
    EXPECT_EQ(qe::locale_wants_utf8(), c.utf8) << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-")
                                               << " " << (c.lang ? c.lang : "-");
  }
  for (int k = 0; k < 3; ++k) had[k] ? setenv(keys[k], saved[k].c_str(), 1) : unsetenv(keys[k]);
}

TEST_F(Text, InstallDirFromEnvironmentOrProgram) {
  const char* old = std::getenv("SARVINT9");
  const std::string saved = old ? old : "";
  setenv("SARVINT9", "/opt/sarvint9/", 1);
  EXPECT_EQ(qe::install_dir(), "/opt/sarvint9");
  unsetenv("SARVINT9");
  // Tests run from bin/, the build tree's stand-in for BIN32.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string dir = exe;
  dir.resize(dir.rfind('/'));
  dir.resize(dir.rfind('/'));
  EXPECT_EQ(qe::install_dir(), dir);
  if (old) setenv("SARVINT9", saved.c_str(), 1);
}

}  // namespace
