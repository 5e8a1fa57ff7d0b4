#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "library/files/dirs.h"
#include "library/connection/display_name.h"
#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/text/text.h"
#include "tests/support/fixtures.h"

using qe::test::TempDir;
using qe::test::write_file;

namespace {

std::u16string W(const std::string& utf8) { return qe::wide_from_native(utf8).value(); }
std::string N(const qe_wchar* text) { return qe::text8(text); }

time_t local_time(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void set_mtime(const std::string& path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets an environment variable for the scope (nullopt removes it).
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class DisplayName {
 public:
  explicit DisplayName(const char* name) : old_(qe::display_name()) { qe::set_display_name(name); }
  ~DisplayName() { qe::set_display_name(old_.c_str()); }

 private:
  std::string old_;
};

constexpr int32_t kDate = 2020 * 65536 + 5 * 256 + 6;  // 2020-05-06
constexpr int32_t kTime = 7 * 256 + 8;                  // 07:08

// sub1/inner/, sub2/, a.txt at exactly 2020-05-06 07:08, b.TXT a minute
// later, c.log a minute earlier, run.sh executable, ro.dat read-only.
class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.file("sub1").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("sub1/inner").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("sub2").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(dir.file("sub2/only-a-file"), "x"));
    const struct {
      const char* name;
      int minute;
    } files[] = {{"a.txt", 8}, {"b.TXT", 9}, {"c.log", 7}, {"run.sh", 0}, {"ro.dat", 0}};
    for (const auto& f : files) {
      ASSERT_TRUE(write_file(dir.file(f.name), std::string(f.minute + 1, 'x')));
      set_mtime(dir.file(f.name), local_time(2020, 5, 6, 7, f.minute));
    }
    ASSERT_EQ(::chmod(dir.file("run.sh").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("ro.dat").c_str(), 0444), 0);
  }

  struct Listing {
    int result = 0;
    std::vector<std::string> dirs, files;
    std::vector<file_list_entry> dir_entries, file_entries;
  };

  Listing list(std::vector<std::u16string> patterns, int date, int time, int subdir_check = -1) {
    std::vector<const qe_wchar*> p;
    for (const auto& s : patterns) p.push_back(s.c_str());
    file_list_entry *d = nullptr, *f = nullptr;
    int dn = -1, fn = -1;
    Listing out;
    out.result = qe_get_file_listW(W(dir.path()).c_str(), p.data(), static_cast<int>(p.size()), date, time, &d, &f,
                                   &dn, &fn, subdir_check);
    for (int i = 0; i < dn; ++i) out.dirs.push_back(N(d[i].name)), out.dir_entries.push_back(d[i]);
    for (int i = 0; i < fn; ++i) out.files.push_back(N(f[i].name)), out.file_entries.push_back(f[i]);
    std::sort(out.dirs.begin(), out.dirs.end());
    std::sort(out.files.begin(), out.files.end());
    for (auto& e : out.dir_entries) e.name = nullptr;  // freed below
    for (auto& e : out.file_entries) e.name = nullptr;
    qe_free_file_list(d, dn);
    qe_free_file_list(f, fn);
    return out;
  }

  TempDir dir;
};

TEST_F(FileList, PatternsAndDateFilter) {
  using V = std::vector<std::string>;
  const int32_t kNotLater = static_cast<int32_t>(0x80000000u | kDate);
  const struct Case {
    const char* what;
    std::vector<std::u16string> patterns;
    int date, time;
    V files;
  } cases[] = {
      {"no patterns: directories only", {}, -1, -1, {}},
      {"patterns ignore case", {u"*.txt"}, -1, -1, {"a.txt", "b.TXT"}},
      {"upper-case pattern", {u"*.TXT"}, -1, -1, {"a.txt", "b.TXT"}},
      {"several patterns", {u"?.log", u"run.*"}, -1, -1, {"c.log", "run.sh"}},
      {"an empty pattern matches nothing", {u""}, -1, -1, {}},
      {"everything", {u"*"}, -1, -1, {"a.txt", "b.TXT", "c.log", "ro.dat", "run.sh"}},
      {"not earlier: the exact minute is kept", {u"?.*"}, kDate, kTime, {"a.txt", "b.TXT"}},
      {"not later: the exact minute is kept", {u"?.*"}, kNotLater, kTime, {"a.txt", "c.log"}},
      {"time -1: no filter", {u"?.*"}, kDate, -1, {"a.txt", "b.TXT", "c.log"}},
      {"a later day drops all", {u"*"}, kDate + 1, 0, {}},
  };
  for (const auto& c : cases) {
    const Listing l = list(c.patterns, c.date, c.time);
    EXPECT_EQ(l.result, 1) << c.what;
    EXPECT_EQ(l.dirs, (V{"sub1", "sub2"})) << c.what;
    EXPECT_EQ(l.files, c.files) << c.what;
  }
}

TEST_F(FileList, EntryFields) {
  const Listing l = list({u"*"}, -1, -1, 0);
  ASSERT_EQ(l.result, 1);
  for (const auto& e : l.dir_entries) {
    EXPECT_EQ(e.kind, QE_LIST_DIRECTORY);
    EXPECT_EQ(e.mode & ~QE_FILE_HAS_SUBDIRS, QE_FILE_DIRECTORY | QE_FILE_READ | QE_FILE_WRITE);
  }
  // Only sub1 holds a directory (sub2 only a file).
  ASSERT_EQ(l.dir_entries.size(), 2u);
  int with_subdirs = 0;
  for (const auto& e : l.dir_entries) with_subdirs += (e.mode & QE_FILE_HAS_SUBDIRS) != 0;
  EXPECT_EQ(with_subdirs, 1);
  const Listing unchecked = list({}, -1, -1, -1);
  for (const auto& e : unchecked.dir_entries) EXPECT_EQ(e.mode & QE_FILE_HAS_SUBDIRS, 0);

  for (size_t i = 0; i < l.file_entries.size(); ++i) {
    const file_list_entry& e = l.file_entries[i];
    EXPECT_EQ(e.kind, QE_LIST_FILE);
    EXPECT_EQ(e.date, kDate);
    EXPECT_EQ(e.second, nullptr);
  }
  // The entries are in directory order: find them by their time and mode.
  auto has = [&](int32_t mode, int32_t time, int32_t size) {
    return std::any_of(l.file_entries.begin(), l.file_entries.end(),
                       [&](const file_list_entry& e) { return e.mode == mode && e.time == time && e.size == size; });
  };
  EXPECT_TRUE(has(QE_FILE_READ | QE_FILE_WRITE, kTime, 9));                    // a.txt
  EXPECT_TRUE(has(QE_FILE_READ | QE_FILE_WRITE | QE_FILE_EXECUTE, 7 * 256, 1));  // run.sh
  EXPECT_TRUE(has(QE_FILE_READ, 7 * 256, 1));                                   // ro.dat
}

TEST_F(FileList, EightBitFormAndUnwantedLists) {
  const char* patterns[] = {"*.log"};
  file_list_entryA *d = nullptr, *f = nullptr;
  int dn = 0, fn = 0;
  ASSERT_EQ(qe_get_file_listA(dir.path().c_str(), patterns, 1, -1, -1, &d, &f, &dn, &fn, -1), 1);
  ASSERT_EQ(fn, 1);
  EXPECT_STREQ(f[0].name, "c.log");
  EXPECT_EQ(dn, 2);
  qe_free_file_list(d, dn);
  qe_free_file_list(f, fn);

  // Only the directory count is wanted.
  dn = 0;
  ASSERT_EQ(qe_get_file_listA(dir.path().c_str(), patterns, 1, -1, -1, nullptr, nullptr, &dn, nullptr, -1), 1);
  EXPECT_EQ(dn, 2);
}

TEST_F(FileList, UnreadableDirectoryClearsOutputs) {
  file_list_entry *d = reinterpret_cast<file_list_entry*>(1), *f = reinterpret_cast<file_list_entry*>(1);
  int dn = 7, fn = 7;
  EXPECT_EQ(qe_get_file_listW(W(dir.file("missing")).c_str(), nullptr, 0, -1, -1, &d, &f, &dn, &fn, 0), -1);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(dn, 0);
  EXPECT_EQ(fn, 0);
  const qe_wchar* bad[] = {nullptr};
  EXPECT_EQ(qe_get_file_listW(W(dir.path()).c_str(), bad, 1, -1, -1, &d, &f, &dn, &fn, 0), -1);
  EXPECT_EQ(qe_get_file_listW(nullptr, nullptr, 0, -1, -1, &d, &f, &dn, &fn, 0), -1);
  qe_free_file_list(nullptr, 3);
}

TEST(FindStr, Cases) {
  const struct {
    int start;
    const char* text;
    const char* pattern;
    int expected;
  } cases[] = {
      {1, "abcabc", "ca", 3},   {4, "abcabc", "ab", 4},  {5, "abcabc", "ab", 0},   {1, "abcabc", "", 0},
      {0, "abcabc", "a", 0},    {6, "abcabc", "c", 6},   {7, "abcabc", "c", 0},    {99, "abcabc", "c", 0},
      {1, "abc", "abcd", 0},    {1, nullptr, "a", 0},    {1, "abc", nullptr, 0},   {1, "", "a", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qe_findstrA(c.start, c.text, c.pattern), c.expected) << c.text << " / " << c.pattern << " @" << c.start;
    if (c.text && c.pattern) {
      EXPECT_EQ(qe_findstrW(c.start, W(c.text).c_str(), W(c.pattern).c_str()), c.expected) << c.text;
    }
  }
}

TEST(BinarySearchSize, SmallestPowerOfTwoAbove) {
  const int cases[][2] = {{0, 2}, {1, 2}, {3, 4}, {4, 8}, {-5, 2}, {1000, 1024}, {0x7fffffff, 0x40000000}};
  for (const auto& c : cases) EXPECT_EQ(qe_calculate_binary_search_size(c[0]), c[1]) << c[0];
}

TEST(SmallHelpers, LowerCaseAndByteSwaps) {
  EXPECT_EQ(tolowerW('A'), 'a');
  EXPECT_EQ(tolowerW('z'), 'z');
  EXPECT_EQ(tolowerW(0x100), 0x100);  // beyond the C library's table
  EXPECT_EQ(tolowerW(0x410), 0x410);
  EXPECT_EQ(tolowerW(-3), -3);

  uint16_t shorts[] = {0x1234, 0xABCD, 0x0001};
  qe_swap_short(shorts, 2);
  EXPECT_EQ(shorts[0], 0x3412);
  EXPECT_EQ(shorts[1], 0xCDAB);
  EXPECT_EQ(shorts[2], 0x0001);
  uint32_t longs[] = {0x11223344, 0xA0B0C0D0};
  qe_swap_long(longs, 2);
  EXPECT_EQ(longs[0], 0x44332211u);
  EXPECT_EQ(longs[1], 0xD0C0B0A0u);
  qe_swap_long(nullptr, 4);
  qe_swap_short(longs, -1);
}

int compare_ints(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

struct Record {
  int key;
  char text[9];
};
int compare_records(const void* a, const void* b) {
  return compare_ints(&static_cast<const Record*>(a)->key, &static_cast<const Record*>(b)->key);
}

TEST(Sort, SortsWordsAndRecords) {
  std::mt19937 random(7);
  for (int count : {0, 1, 2, 3, 7, 16, 17, 100, 1000}) {
    std::vector<int> values(static_cast<size_t>(count));
    for (auto& v : values) v = static_cast<int>(random() % 50);  // with repeats
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(qe_sort(values.data(), count, sizeof(int), compare_ints), 0) << count;
    EXPECT_EQ(values, expected) << count;

    std::vector<Record> records(static_cast<size_t>(count));
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].key = static_cast<int>(random() % 1000);
      std::snprintf(records[i].text, sizeof records[i].text, "%d", records[i].key);
    }
    qe_sort(records.data(), count, sizeof(Record), compare_records);
    for (size_t i = 0; i < records.size(); ++i) {
      if (i > 0) {
        EXPECT_LE(records[i - 1].key, records[i].key);
      }
      EXPECT_EQ(std::to_string(records[i].key), records[i].text);  // moved whole
    }
  }
  EXPECT_EQ(qe_sort(nullptr, 5, 4, compare_ints), 0);
}

// ---- The user directory ----

TEST(UserDirectory, Rules) {
  TempDir base;
  EnvVar user_path("USER_PATH", base.path() + "/");
  char buffer[QE_USER_PATH_BUFFER];
  {
    DisplayName display("");
    const int n = qe_get_sarvint9_user_pathA(buffer);
    EXPECT_EQ(std::string(buffer), base.path() + "/USER");  // no trailing '/'
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
    EXPECT_TRUE(is_directory(buffer));
  }
  {
    DisplayName display("panel-7:0.x_y");
    EXPECT_GT(qe_get_sarvint9_user_pathA(buffer), 0);
    EXPECT_EQ(std::string(buffer), base.path() + "/USER/panel70x_y");
    EXPECT_TRUE(is_directory(buffer));
    qe_wchar wide[QE_USER_PATH_BUFFER];
    EXPECT_EQ(qe_get_sarvint9_user_pathW(wide), static_cast<int>(std::string(buffer).size()));
    EXPECT_EQ(N(wide), buffer);
  }
}

TEST(UserDirectory, DefaultsWithoutUserPath) {
  TempDir base;
  DisplayName display("dflt");
  char buffer[QE_USER_PATH_BUFFER];
  {
    EnvVar user_path("USER_PATH", std::nullopt);
    EnvVar xdg("XDG_CONFIG_HOME", base.path());
    ASSERT_GT(qe_get_sarvint9_user_pathA(buffer), 0);
    EXPECT_EQ(std::string(buffer), base.path() + "/sarvint9/USER/dflt");
  }
  DisplayName other("other");  // a new display name is not served from the cache
  {
    EnvVar user_path("USER_PATH", std::nullopt);
    EnvVar xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvVar home("HOME", std::nullopt);
    std::snprintf(buffer, sizeof buffer, "SARVINT9:%s/given", base.path().c_str());
    ASSERT_GT(qe_get_sarvint9_user_pathA(buffer), 0);
    EXPECT_EQ(std::string(buffer), base.path() + "/given/USER/other");
  }
}

TEST(UserDirectory, TooLongOrUnmakable) {
  TempDir base;
  ASSERT_TRUE(write_file(base.file("file"), "x"));
  DisplayName display("");
  char buffer[QE_USER_PATH_BUFFER];
  {
    EnvVar user_path("USER_PATH", base.file("file"));  // a file is in the way
    EXPECT_EQ(qe_get_sarvint9_user_pathA(buffer), -1);
    EXPECT_EQ(buffer[0], 0);
  }
  {
    EnvVar user_path("USER_PATH", base.path() + "/" + std::string(1000, 'd'));
    EXPECT_EQ(qe_get_sarvint9_user_pathA(buffer), -1);
  }
  EXPECT_EQ(qe_get_sarvint9_user_pathA(nullptr), -1);
}

// ---- Devices ----

TEST(Devices, InformationOfAPath) {
  TempDir dir;
  qe_wchar volume[101] = {u'?', 0};
  int32_t capacity = 0, free_kb = 0;
  const int word = qe_get_device_infoW(W(dir.path()).c_str(), volume, &capacity, &free_kb);
  EXPECT_TRUE(word == QE_FS_NTFS || word == QE_FS_FAT || word == QE_FS_OTHER) << word;
  EXPECT_GT(capacity, 0);
  EXPECT_GE(free_kb, 0);
  EXPECT_LE(free_kb, capacity);
  EXPECT_LE(unicode_len(volume), 100);

  char narrow[101];
  EXPECT_EQ(qe_get_device_infoA(dir.path().c_str(), narrow, nullptr, nullptr), word);

  EXPECT_EQ(qe_get_device_infoW(W(dir.file("missing")).c_str(), volume, &capacity, &free_kb), -1);
  EXPECT_EQ(capacity, 1000000);
  EXPECT_EQ(free_kb, 1000000);
  EXPECT_EQ(qe_get_device_infoW(nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(Devices, TableAndVolumeRoots) {
  int count = -1;
  qe_device_entry* table = qe_get_device_tableW(0, &count);
  ASSERT_NE(table, nullptr);
  ASSERT_GT(count, 0);
  ASSERT_LE(count, QE_DEVICE_MAX);
  EXPECT_EQ(table[count].path, nullptr);
  bool has_root = false;
  for (int i = 0; i < count; ++i) {
    const std::string path = N(table[i].path);
    EXPECT_EQ(path.back(), '/') << path;
    EXPECT_LE(unicode_len(table[i].path), QE_DEVICE_PATH_MAX);
    EXPECT_LE(unicode_len(table[i].volume), QE_DEVICE_VOLUME_MAX);
    EXPECT_LE(unicode_len(table[i].fs_name), QE_DEVICE_FS_MAX);
    EXPECT_GT(unicode_len(table[i].fs_name), 0);
    EXPECT_LE(table[i].free_kb, table[i].capacity_kb);
    has_root = has_root || path == "/";
  }
  EXPECT_TRUE(has_root);
  EXPECT_EQ(qe_free(table), 0);

  EXPECT_EQ(N(GetVolumeRootNameW(u"/")), "/");
  TempDir dir;
  char* real = ::realpath(dir.path().c_str(), nullptr);
  const std::string root = GetVolumeRootNameA(dir.path().c_str());
  ASSERT_FALSE(root.empty());
  EXPECT_EQ((std::string(real) + "/").compare(0, root.size(), root), 0) << root;
  std::free(real);
  EXPECT_STREQ(GetVolumeRootNameA(dir.file("missing").c_str()), "");
}

}  // namespace
