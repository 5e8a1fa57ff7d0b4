// Languages beside a project: language.cfg in its encodings, dates and times
// in the current language, and the language directories an enumeration
// finds, checks and keeps.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/languages.h"
#include "library/text/text.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

using Bytes = std::vector<unsigned char>;

const char* const kGerman =
    "LANGUAGE:Deutsch\r\nJANUARY: Januar\r\nFEBRUARY:Februar\r\nMARCH:M\xC3\xA4rz\r\nAPRIL:April\r\nMAY:Mai\r\n"
    "JUNE:Juni\r\nJULY:Juli\r\nAUGUST:August\r\nSEPTEMBER:September\r\nOCTOBER:Oktober\r\nNOVEMBER:November\r\n"
    "DECEMBER:Dezember\r\nSUNDAY:Sonntag\r\nMONDAY:Montag\r\nTUESDAY:Dienstag\r\nWEDNESDAY:Mittwoch\r\n"
    "THURSDAY:Donnerstag\r\nFRIDAY:Freitag\r\nSATURDAY:Samstag\r\nDATE:dd.mm.yyyy\r\nDATE:d. Month yyyy \t\r\n"
    "TIME:12\r\n";

std::u16string utf16(const std::string& utf8) {
  std::u16string wide(utf8.size() + 1, u'\0');
  utf8_to_wcs(utf8.c_str(), wide.data());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return wide;
}

Bytes utf16_file(const std::string& text, bool little) {
  Bytes b = little ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF};
  for (char16_t u : utf16(text)) {
    const unsigned char lo = u & 0xFF, hi = u >> 8;
    b.push_back(little ? lo : hi);
    b.push_back(little ? hi : lo);
  }
  return b;
}

Bytes utf8_file(const std::string& text, bool mark) {
  const std::string bytes = (mark ? std::string("\xEF\xBB\xBF") : std::string()) + text;
  return Bytes(bytes.begin(), bytes.end());
}

hmi_language read(const Bytes& b) {
  hmi_language l{};
  hmi::read_language_cfg(b.data(), b.size(), &l);
  return l;
}

// The current language as the library starts with it, back after each test.
class Languages : public ::testing::Test {
 protected:
  void SetUp() override {
    qe_set_encoding("utf-8", 1);
    english_ = current();
  }
  void TearDown() override {
    hmi_set_project_language(nullptr, 0x409, &english_);
    hmi::drop_language_cache();
    if (had_tz_) setenv("TZ", tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static hmi_language current() {
    hmi_language l{};
    std::memcpy(l.months, hmi_month_names(), sizeof l.months);
    std::memcpy(l.days, hmi_day_names(), sizeof l.days);
    std::memcpy(l.date_formats, hmi::language_tables().date_formats, sizeof l.date_formats);
    l.clock_hours = hmi::language_tables().clock_hours;
    return l;
  }
  // Local time in a zone of its own: the texts must follow TZ.
  int64_t local(int year, int month, int day, int hour, int minute) {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (tz) tz_ = tz;
    setenv("TZ", "EST5", 1);
    tzset();
    struct tm tm {};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
    tm.tm_isdst = -1;
    return mktime(&tm);
  }
  hmi_language english_{};
  bool had_tz_ = false;
  std::string tz_;
};

TEST_F(Languages, SameRecordFromEveryEncoding) {
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"UTF-16LE", utf16_file(kGerman, true)},
      {"UTF-16BE", utf16_file(kGerman, false)},
      {"UTF-8 with mark", utf8_file(kGerman, true)},
      {"UTF-8 without mark", utf8_file(kGerman, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const hmi_language l = read(c.file);
    EXPECT_STREQ(l.name, "Deutsch");
    EXPECT_STREQ(l.months[0], " Januar");  // the leading blank stays
    EXPECT_STREQ(l.months[2], "M\xC3\xA4rz");
    EXPECT_STREQ(l.months[11], "Dezember");
    EXPECT_STREQ(l.days[0], "Sonntag");
    EXPECT_STREQ(l.days[6], "Samstag");
    // Two DATE: lines give the first two; trailing blanks and tabs go.
    EXPECT_STREQ(l.date_formats[0], "dd.mm.yyyy");
    EXPECT_STREQ(l.date_formats[1], "d. Month yyyy");
    EXPECT_STREQ(l.date_formats[2], "Day, Month dd, yyyy");
    EXPECT_STREQ(l.date_formats[3], "Month, dd, yyyy");
    EXPECT_EQ(l.clock_hours, 12);
  }
}

TEST_F(Languages, DefaultsAndKeys) {
  const hmi_language plain = read(utf8_file("LANGUAGE:English\nJANUARY:January\n", false));
  EXPECT_STREQ(plain.date_formats[0], "mm-dd-yyyy");
  EXPECT_STREQ(plain.date_formats[1], "Mon dd, yyyy");
  EXPECT_STREQ(plain.months[1], "");
  EXPECT_EQ(plain.clock_hours, 24);

  // The first occurrence of a key counts; a double quote ends a value.
  const std::u16string text = u"X LANGUAGE:\"Fran\u00e7ais\"\nLANGUAGE:Other\nMAY:mai\" rest\n";
  char out[32];
  EXPECT_EQ(hmi_cfg_valueW(text.c_str(), "LANGUAGE:", out, sizeof out), 3);
  EXPECT_STREQ(out, "");
  EXPECT_GT(hmi_cfg_valueW(text.c_str(), "MAY:", out, sizeof out), 0);
  EXPECT_STREQ(out, "mai");
  EXPECT_EQ(hmi_cfg_valueW(text.c_str(), "JUNE:", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(Languages, BadFilesStayInTheirFields) {
  // 200 bytes of two-byte characters: cut to 31 bytes at a character.
  std::string wide_name;
  for (int i = 0; i < 100; ++i) wide_name += "\xC3\xA4";
  hmi_language l = read(utf8_file("LANGUAGE:" + wide_name + "\nDATE:" + std::string(200, 'y') + "\n", true));
  EXPECT_EQ(std::strlen(l.name), 30u);
  EXPECT_EQ(std::string(l.name), wide_name.substr(0, 30));
  EXPECT_EQ(std::strlen(l.date_formats[0]), 31u);

  // A longer file: what lies past the work area is not read.
  std::string big = "LANGUAGE:Front\n" + std::string(29980, '#') + "\nDECEMBER:Behind\n";
  l = read(utf8_file(big, false));
  EXPECT_STREQ(l.name, "Front");
  EXPECT_STREQ(l.months[11], "");
  l = read(utf16_file(big, true));
  EXPECT_STREQ(l.name, "Front");
  EXPECT_STREQ(l.months[11], "");

  // An odd length: the last byte is no character.
  Bytes odd = utf16_file("LANGUAGE:Odd", true);
  odd.push_back('X');
  l = read(odd);
  EXPECT_STREQ(l.name, "Odd");
  EXPECT_EQ(read(Bytes{0xFF}).name[0], 0);
}

TEST_F(Languages, DatesAndTimes) {
  hmi_language german = read(utf8_file(kGerman, false));
  const int64_t march3 = local(2025, 3, 3, 13, 5);
  const int64_t june = local(2025, 6, 10, 0, 5), september = local(2025, 9, 10, 12, 0);
  char text[1000];
  const struct {
    const char* format;
    int64_t when;
    const char* shown;
  } dates[] = {
      {"dd.mm.yyyy", march3, "3.03.2025"},
      {"Day, Month dd, yyyy", march3, "Monday, March 3, 2025"},
      {"mmm yyyy", september, "Sep. 2025"},
      {"mmm yyyy", june, "June 2025"},
      {"Mon dd, yyyy", september, "Sep. 10, 2025"},
      {"yyyy-mm-dd m", june, "2025-06-10 m"},
  };
  for (const auto& d : dates) {
    EXPECT_EQ(hmi_date_text(text, d.format, d.when), static_cast<int>(std::strlen(d.shown))) << d.format;
    EXPECT_STREQ(text, d.shown) << d.format;
  }
  const struct {
    int clock;
    int64_t when;
    const char* format;
    const char* shown;
  } times[] = {
      {24, march3, "hh:mm", "13:05"},
      {12, march3, "hh:mm", "1:05pm"},
      {12, june, "hh:mm", "12:05am"},
      {12, september, "hh:mm", "12:00pm"},
      {24, june, "hh:mm:ss", "0:05:00"},
  };
  for (const auto& t : times) {
    german.clock_hours = t.clock;
    hmi_set_project_language(nullptr, 0x407, &german);
    hmi::time_text(text, t.format, t.when);
    EXPECT_STREQ(text, t.shown) << t.clock << " " << t.format;
  }

  // "März" is four characters but five bytes: "Mon" keeps it, "mmm" does not.
  hmi_date_text(text, "Mon / mmm", march3);
  EXPECT_STREQ(text, "M\xC3\xA4rz / M\xC3\xA4r.");
}

TEST_F(Languages, BoundDatesFollowTheLanguage) {
  const int64_t march3 = local(2025, 3, 3, 13, 5);
  data_node r{};
  r.type = HMI_SINT32;
  r.attributes = const_cast<char*>("$(yyyy Month dd)");
  hmi_value v{};
  v.s32 = static_cast<int32_t>(march3);
  char out[1000];
  hmi_format_value(&r, &v, out);
  EXPECT_STREQ(out, "March 3, 2025");
  const hmi_language german = read(utf8_file(std::string(kGerman) + "DATE:dd. Month yyyy\nDATE:Mon\n", false));
  hmi_set_project_language(nullptr, qe_get_lang_id("de"), &german);
  hmi_format_value(&r, &v, out);
  EXPECT_STREQ(out, "3. M\xC3\xA4rz 2025");
  // Id -1 switches nothing.
  hmi_set_project_language(nullptr, -1, &english_);
  hmi_format_value(&r, &v, out);
  EXPECT_STREQ(out, "3. M\xC3\xA4rz 2025");
}

// A 32 by 32 icon file of 16 colours: 766 bytes.
Bytes flag_icon() {
  Bytes b(766, 0x11);
  const unsigned char head[] = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0,
                                40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0};
  for (size_t i = 0; i < sizeof head; ++i) b[i] = head[i];
  return b;
}

std::string cfg(const char* name) { return std::string("LANGUAGE:") + name + "\r\nJANUARY:" + name + "-1\r\n"; }

// Beside the project: de (whole), notes (no language code), EN (its
// language.cfg only in the installation), fr (no language.cfg), it (no
// flag), a code of 20 characters.
class LanguageDirectories : public Languages {
 protected:
  void SetUp() override {
    Languages::SetUp();
    const auto put = [&](const std::string& path, const Bytes& bytes) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      ASSERT_TRUE(write_file(path, bytes));
    };
    const Bytes text = utf8_file("x", false);
    for (const char* code : {"de", "EN", "fr", "it", "abcdefghijklmnopqrst"}) put(dir_.file(std::string(code) + "/Plant.txt"), text);
    put(dir_.file("de/language.cfg"), utf16_file(cfg("Deutsch"), true));
    put(dir_.file("de/Flag.ico"), flag_icon());
    put(dir_.file("notes/language.cfg"), utf8_file(cfg("Notes"), false));
    put(dir_.file("notes/readme.txt"), text);
    put(dir_.file("it/language.cfg"), utf8_file(cfg("Italiano"), true));
    put(dir_.file("abcdefghijklmnopqrst/language.cfg"), utf8_file(cfg("Long"), true));
    put(install().file("RSC/en/language.cfg"), utf8_file(cfg("English"), false));
    put(install().file("RSC/en/Flag.ico"), flag_icon());
    ASSERT_TRUE(write_file(dir_.file("Plant.xml"), project_xml("")));
  }
  std::string project() const { return dir_.file("Plant.xml"); }
  // The library keeps the installation directory it found first: one for all.
  static TempDir& install() {
    static TempDir* dir = [] {
      auto* d = new TempDir;
      setenv("SARVINT9", d->path().c_str(), 1);
      return d;
    }();
    return *dir;
  }
  TempDir dir_;
};

TEST_F(LanguageDirectories, EnumeratedSortedAndKept) {
  int32_t n = -1;
  testing::internal::CaptureStderr();
  hmi_language* all = HMI_EnumLanguages(project().c_str(), &n, -1);
  const std::string shown = testing::internal::GetCapturedStderr();
  ASSERT_EQ(n, 3) << shown;
  ASSERT_NE(all, nullptr);
  // Byte order of the names, not of the directories.
  EXPECT_STREQ(all[0].name, "Deutsch");
  EXPECT_STREQ(all[0].directory, "de");
  EXPECT_EQ(all[0].id, qe_get_lang_id("de"));
  EXPECT_EQ(all[0].flag_icon_size, 766);
  ASSERT_NE(all[0].flag_icon, nullptr);
  EXPECT_EQ(Bytes(static_cast<unsigned char*>(all[0].flag_icon), static_cast<unsigned char*>(all[0].flag_icon) + 766),
            flag_icon());
  EXPECT_STREQ(all[0].months[0], "Deutsch-1");
  EXPECT_STREQ(all[1].name, "English");
  EXPECT_STREQ(all[1].directory, "EN");
  EXPECT_NE(all[1].flag_icon, nullptr);  // from the installation too
  EXPECT_STREQ(all[2].name, "Italiano");
  EXPECT_EQ(all[2].flag_icon, nullptr);
  EXPECT_TRUE(shown.find("Missing " + dir_.path() + "/fr/language.cfg") != std::string::npos) << shown;
  EXPECT_TRUE(shown.find("Missing " + dir_.file("fr/Plant.txt")) != std::string::npos) << shown;
  EXPECT_TRUE(shown.find("Missing " + dir_.path() + "/it/Flag.ico") != std::string::npos) << shown;
  EXPECT_EQ(shown.find("notes"), std::string::npos) << shown;

  // The caller's copies are its own.
  all[0].name[0] = 'X';
  static_cast<unsigned char*>(all[0].flag_icon)[0] = 0xAA;
  hmi::free_languages(all, n);

  // Later calls copy what the first one found: the files are not read again.
  std::filesystem::remove_all(dir_.file("de"));
  hmi_language* de = HMI_EnumLanguages(project().c_str(), &n, qe_get_lang_id("de"));
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(de[0].name, "Deutsch");
  EXPECT_EQ(static_cast<unsigned char*>(de[0].flag_icon)[0], 0);
  hmi::free_languages(de, n);
  EXPECT_EQ(HMI_EnumLanguages(project().c_str(), &n, qe_get_lang_id("fr")), nullptr);
  EXPECT_EQ(n, 0);

  // Another project's folder has languages of its own.
  TempDir other;
  std::filesystem::create_directories(other.file("fr"));
  ASSERT_TRUE(write_file(other.file("fr/Plant.txt"), std::string("x")));
  ASSERT_TRUE(write_file(other.file("fr/language.cfg"), utf8_file(cfg("Fran\xC3\xA7" "ais"), false)));
  hmi_language* fr = HMI_EnumLanguages(other.file("Plant.xml").c_str(), &n, -1);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(fr[0].name, "Fran\xC3\xA7" "ais");
  hmi::free_languages(fr, n);
}

TEST_F(LanguageDirectories, FilesOpenInFourPlaces) {
  const struct {
    const char* code;
    const char* file;
    bool found;
  } cases[] = {
      {"de", "language.cfg", true},   // as given
      {"DE", "language.cfg", true},   // swapped
      {"EN", "language.cfg", true},   // the installation, swapped
      {"en", "Flag.ico", true},       // the installation, as given
      {"fr", "language.cfg", false},
      {"abcdefghijklmnopqrst", "language.cfg", false},  // 20 characters: no code
      {"..", "de/language.cfg", false},
      {"de/..", "de/language.cfg", false},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int fd = hmi_open_language_file((dir_.path() + "/").c_str(), c.code, c.file);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fd >= 0, c.found) << c.code << " " << c.file;
    if (fd >= 0) qe_close(fd);
  }
}

}  // namespace
}  // namespace qe::test
